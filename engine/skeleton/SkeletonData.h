/*
 * Declares the loaded data as a tree: a SkeletonData holds armatures; each armature holds its
 * bones, skins (with slots and their displays) and animations; each animation holds one transform
 * timeline per bone name. All of these are held by raw pointer and freed by the parent's dispose.
 * Only SkeletonData is counted, by retain and release. Frames and bones carry both the file's
 * global pose and the relative transform that DBDataUtil derives from it, while HIDE_TIMELINE
 * fills the map slots of bones an animation does not move.
 */
#pragma once
// The records that skeleton and texture-atlas files load into, their value types, and the pose
// arithmetic that turns the file's absolute poses into the relative values playback uses.

#include <map>
#include <string>
#include <vector>

namespace boneKit {

// Marks a float that was not given: all bits set.
extern const float NaN;
// True only for NaN, which never equals itself.
bool isNaN(float value);
// The float of the integer truncation of value + 0.5.
float round(float value);
// Truncates towards zero, 0 for NaN and the nearest limit beyond the range of int: no non-finite
// value is ever converted directly.
int toInt(double value);
// 0 for NaN and for values at or below zero, UINT_MAX at or above it, otherwise truncated.
unsigned toUnsigned(double value);

struct BoneKit {
    static const char* const DATA_VERSION;
    static const char* const VERSION;
};

struct Point {
    float x = 0.f;
    float y = 0.f;
};

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// skewX turns the local y axis and skewY the x axis, so equal skews are a plain rotation;
// getRotation reports skewX only.
class DBTransform {
public:
    float x = 0.f;
    float y = 0.f;
    float skewX = 0.f;
    float skewY = 0.f;
    float scaleX = 1.f;
    float scaleY = 1.f;

    DBTransform() = default;
    DBTransform(const DBTransform&) = default;
    DBTransform& operator=(const DBTransform&) = default;
    float getRotation() const { return skewX; }
    void setRotation(float value) { skewX = skewY = value; }
    std::string toString() const { return std::string(); }
};

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty); the defaults are the identity.
struct Matrix {
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f, tx = 0.f, ty = 0.f;
};

// The defaults leave colors unchanged.
struct ColorTransform {
    float alphaMultiplier = 1.f, alphaOffset = 0.f;
    float blueMultiplier = 1.f, blueOffset = 0.f;
    float greenMultiplier = 1.f, greenOffset = 0.f;
    float redMultiplier = 1.f, redOffset = 0.f;
};

class Frame {
public:
    // A frame covers [position, position + duration) in the units of the playback position passed
    // to getTimelineTransform.
    float position = 0.f;
    float duration = 0.f;
    std::string action;
    std::string event;
    std::string sound;

    virtual ~Frame() = default;
    virtual void dispose() {}
};

class TransformFrame : public Frame {
public:
    // NaN when not given, which makes the frame hold its pose instead of tweening to the next.
    float tweenEasing;
    // Extra turns for the rotation toward the next frame; 0 takes the shorter way, and the sign
    // gives the direction.
    int tweenRotate = 0;
    int displayIndex = 0;
    bool visible = true;
    // NaN when not given; after transformAnimationData it is relative to the zOrder of the bone's
    // slot.
    float zOrder;
    DBTransform global;
    // Derived from global by transformAnimationData: relative to the parent, the bone's rest
    // transform and the timeline's first frame.
    DBTransform transform;
    Point pivot;
    // Owned by the frame and freed in dispose; null when the frame has no color change.
    ColorTransform* color = nullptr;

    TransformFrame();
    ~TransformFrame() override;
    void dispose() override;
};

class Timeline {
public:
    // Owned: dispose deletes every frame.
    std::vector<Frame*> frameList;
    float duration = 0.f;
    float scale = 1.f;

    Timeline() = default;
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;
    virtual ~Timeline();
    virtual void dispose();
    void addFrame(Frame* frame) { frameList.push_back(frame); }
};

class TransformTimeline : public Timeline {
public:
    static TransformTimeline HIDE_TIMELINE;

    // Set once transformAnimationData has processed the timeline, so its one-time zOrder and pivot
    // shifts are not repeated.
    bool transformed = false;
    // The first frame's pose and pivot, which every frame is made relative to.
    DBTransform originTransform;
    Point originPivot;
    float offset = 0.f;

    void dispose() override;
};

class AnimationData : public Timeline {
public:
    unsigned frameRate = 0;
    std::string name;
    int loop = 0;
    float tweenEasing;
    // Owned, except entries pointing at HIDE_TIMELINE, which dispose skips.
    std::map<std::string, TransformTimeline*> timelines;
    float fadeInTime = 0.f;

    AnimationData();
    ~AnimationData() override;
    void dispose() override;
    // A NaN fade-in time counts as 0.
    void setFadeInTime(float value) { fadeInTime = isNaN(value) ? 0.f : value; }
    TransformTimeline* getTimeline(const std::string& boneName) const;
    void addTimeline(TransformTimeline* timeline, const std::string& boneName);
};

class DisplayData {
public:
    static const char* const ARMATURE;
    static const char* const IMAGE;

    std::string name;
    std::string type;
    DBTransform transform;
    Point pivot;
};

class SlotData {
public:
    std::string name;
    std::string parent;
    // Subtracted from the frame zOrders of the bone this slot hangs under.
    float zOrder = 0.f;
    std::string blendMode = "normal";
    std::vector<DisplayData*> displayDataList;

    ~SlotData() { dispose(); }
    void dispose();
    void addDisplayData(DisplayData* data) { displayDataList.push_back(data); }
};

class SkinData {
public:
    std::string name;
    std::vector<SlotData*> slotDataList;

    ~SkinData() { dispose(); }
    void dispose();
    void addSlotData(SlotData* data) { slotDataList.push_back(data); }
    SlotData* getSlotData(const std::string& slotName) const;
};

class BoneData {
public:
    std::string name;
    std::string parent;
    float length = 0.f;
    DBTransform global;
    // Relative to the parent bone; transformArmatureData fills it only for bones whose parent
    // exists.
    DBTransform transform;
    int scaleMode = 1;
    bool fixedRotation = false;
};

class ArmatureData {
public:
    std::string name;
    std::vector<BoneData*> boneDataList;
    std::vector<SkinData*> skinDataList;
    std::vector<AnimationData*> animationDataList;

    ~ArmatureData() { dispose(); }
    void dispose();
    void addBoneData(BoneData* data) { boneDataList.push_back(data); }
    void addSkinData(SkinData* data) { skinDataList.push_back(data); }
    void addAnimationData(AnimationData* data) { animationDataList.push_back(data); }
    BoneData* getBoneData(const std::string& boneName) const;
    // The first skin for an empty name.
    SkinData* getSkinData(const std::string& skinName) const;
    void sortBoneDataList();
};

// Shared by the factory and every armature built from it: freed when the last holder lets go.
class SkeletonData {
public:
    std::string name;
    // Pivot per sub-texture name; adding one for an existing name overwrites it.
    std::map<std::string, Point> subTexturePivots;
    std::vector<ArmatureData*> armatureDataList;

    SkeletonData() = default;
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;
    ~SkeletonData() { dispose(); }
    void dispose();
    void addArmatureData(ArmatureData* data) { armatureDataList.push_back(data); }
    ArmatureData* getArmatureData(const std::string& armatureName) const;
    Point addSubTexturePivot(float x, float y, const std::string& textureName);

    void retain() { ++m_holders; }
    // Deletes the data when the last holder lets go.
    void release();

private:
    int m_holders = 1;
};

class TextureAtlasData {
public:
    std::string imagePath;
    std::string name;
    // Sub-texture rectangles by name within the image at imagePath.
    std::map<std::string, Rectangle> rects;
};

struct TransformUtil {
    static const float PI;
    static const float HALF_PI;
    static float formatRadian(float radian);
    static void transformToMatrix(const DBTransform& transform, Matrix& matrix);
    static void transformPointWithParent(DBTransform& transform, const DBTransform& parent);
};

struct DBDataUtil {
    static void transformArmatureData(ArmatureData* armatureData);
    static void addHideTimeline(AnimationData* animationData, ArmatureData* armatureData);
    static void getTimelineTransform(const TransformTimeline* timeline, float position, DBTransform& out);
    static void transformAnimationData(AnimationData* animationData, ArmatureData* armatureData);
};

} // namespace boneKit
