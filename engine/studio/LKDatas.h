/*
 * Records nest by ownership. An armature's dictionary holds bone records, and each bone holds an
 * array of display records of sprite, armature or particle kind. An animation's dictionary holds
 * movements, each movement holds one track per bone name, and each track holds key frames in an
 * array. Bones and key frames share the transform-and-colour base, so code that tweens between
 * them can copy and subtract either one the same way. Texture records carry the anchor and contour
 * polygons that the display factory reads when it builds a skin.
 */
#pragma once
// The records that armature exports are read into: bones and their displays, armatures, key frames,
// bone tracks, movements, animations, contours and texture layouts. Filled once by a reader, then
// read-only (apart from a track's duration, which starting a movement sets).

#include "base/LKObject.h"
#include "base/LKTypes.h"
#include "render/LKTextureProtocol.h"
#include "studio/LKTweenFunction.h"

#include <string>
#include <vector>

namespace lark {
class LKArray;
class LKDictionary;
class LKPoint;
} // namespace lark

namespace lark::extension {

// LK_DISPLAY_MAX also serves as "no known kind". The display manager falls back to it when a
// record's kind does not match its node, and the factory's switches skip it.
enum DisplayType { LK_DISPLAY_SPRITE = 0, LK_DISPLAY_ARMATURE, LK_DISPLAY_PARTICLE, LK_DISPLAY_MAX };

// The transform and colour of a bone or key frame. Skews (which carry rotation) are radians.
class LKBaseData : public LKObject {
public:
    static LKBaseData* create();

    virtual void copy(const LKBaseData* other);
    // This record becomes `to` minus `from`; with `limit` skews take the shorter way round.
    virtual void subtract(LKBaseData* from, LKBaseData* to, bool limit);
    virtual void setColor(const lkColor4B& color);
    virtual lkColor4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotationTurns = 0.0f;
    // Set only when a colour was given. The channels default to opaque white, 255 each.
    bool hasColor = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

class LKDisplayData : public LKObject {
public:
    static LKDisplayData* create();
    virtual void copy(LKDisplayData* other);

    // A plain display record starts with no known kind. Each subclass constructor sets its own
    // kind, which the factory switches on.
    int displayType = LK_DISPLAY_MAX;
    std::string name;
};

class LKSpriteDisplayData : public LKDisplayData {
public:
    LKSpriteDisplayData() { displayType = LK_DISPLAY_SPRITE; }
    static LKSpriteDisplayData* create();
    void copy(LKDisplayData* other) override;

    // The sprite's own transform. The factory applies this to the skin when the armature data
    // version is 0.3 or later; otherwise it applies the bone record itself.
    LKBaseData skin;
};

class LKArmatureDisplayData : public LKDisplayData {
public:
    LKArmatureDisplayData() { displayType = LK_DISPLAY_ARMATURE; }
    static LKArmatureDisplayData* create();
};

class LKParticleDisplayData : public LKDisplayData {
public:
    LKParticleDisplayData() { displayType = LK_DISPLAY_PARTICLE; }
    static LKParticleDisplayData* create();
};

class LKBoneData : public LKBaseData {
public:
    LKBoneData();
    ~LKBoneData() override;
    static LKBoneData* create();
    virtual bool init();
    void addDisplayData(LKDisplayData* displayData);
    LKDisplayData* getDisplayData(int index);

    std::string name;
    std::string parent;
    // Display records in index order. The display manager makes one decorative display per entry,
    // so index i here is display index i there.
    LKArray* displays = nullptr;
};

class LKArmatureData : public LKObject {
public:
    LKArmatureData();
    ~LKArmatureData() override;
    static LKArmatureData* create();
    virtual bool init();
    void addBoneData(LKBoneData* boneData);
    LKBoneData* getBoneData(const char* boneName);

    std::string name;
    // Bone name to LKBoneData, in the order the bones were added.
    LKDictionary* bones = nullptr;
    // The factory compares this with 0.3 to choose whether a sprite takes its own skin transform
    // or the bone's.
    float version = 0.1f;
};

class LKFrameData : public LKBaseData {
public:
    static LKFrameData* create();
    void copy(const LKBaseData* other) override;
    void setEasingParams(const float* params, int count);
    // Returns null rather than a pointer into an empty vector, so callers read through it only
    // when the count is positive.
    const float* getEasingParams() const { return easingParams.empty() ? nullptr : easingParams.data(); }
    int getEasingParamCount() const { return static_cast<int>(easingParams.size()); }

    int startFrame = 0;
    int duration = 1;
    LKTweenType easing = Linear;
    std::vector<float> easingParams;
    bool tweened = true;
    int displayIndex = 0;
    lkBlendFunc blendFunc = { 1, 771 };
    std::string event;
    std::string movement;
    std::string sound;
    std::string soundEffect;
};

// One bone's track in one movement.
class LKMovementBoneData : public LKObject {
public:
    LKMovementBoneData();
    ~LKMovementBoneData() override;
    static LKMovementBoneData* create();
    virtual bool init();
    void addFrameData(LKFrameData* frameData);
    LKFrameData* getFrameData(int index);
    unsigned int getFrameCount() const;

    float delay = 0.0f;
    float scale = 1.0f;
    float duration = 0.0f;
    std::string name;
    LKArray* frames = nullptr;
};

class LKMovementData : public LKObject {
public:
    LKMovementData();
    ~LKMovementData() override;
    static LKMovementData* create();
    void addMovementBoneData(LKMovementBoneData* movementBoneData);
    LKMovementBoneData* getMovementBoneData(const char* boneName);

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int blendInFrames = 0;
    int tweenFrames = 0;
    bool loop = true;
    LKTweenType easing = Linear;
    // Bone name to that bone's track in this movement, read by getMovementBoneData.
    LKDictionary* boneTracks = nullptr;
};

class LKAnimationData : public LKObject {
public:
    LKAnimationData();
    ~LKAnimationData() override;
    static LKAnimationData* create();
    void addMovement(LKMovementData* movementData);
    LKMovementData* getMovement(const char* movementName);
    int getMovementCount();

    std::string name;
    LKDictionary* movements = nullptr;
    std::vector<std::string> movementOrder;
};

class LKContourVertex2 : public LKObject {
public:
    LKContourVertex2(float x_ = 0.0f, float y_ = 0.0f) : x(x_), y(y_) {}
    float x;
    float y;
};

// One collision polygon in its texture's space.
class LKContourData : public LKObject {
public:
    LKContourData();
    ~LKContourData() override;
    static LKContourData* create();
    virtual bool init();
    virtual void addVertex(LKPoint* vertex);

    LKArray* vertices = nullptr;
};

class LKTextureData : public LKObject {
public:
    LKTextureData();
    ~LKTextureData() override;
    static LKTextureData* create();
    virtual bool init();
    void addContourData(LKContourData* contourData);
    LKContourData* getContourData(int index);

    float height = 0.0f;
    float width = 0.0f;
    // Anchor as fractions of the size, centred by default. The factory copies it onto each skin
    // built from this texture.
    float anchorX = 0.5f;
    float anchorY = 0.5f;
    std::string name;
    // initSpriteDisplay calls count() on this without a null check, so it must be set before any
    // skin is built from the texture.
    LKArray* contours = nullptr;
};

} // namespace lark::extension
