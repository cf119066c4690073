/*
 * Implements the skeleton data records, their ownership and lookup, and the pose arithmetic run
 * after loading. Each container deletes what it holds when disposed, with
 * TransformTimeline::HIDE_TIMELINE as a shared static that is never deleted or emptied.
 * transformArmatureData turns each non-root bone's global pose into one relative to its parent.
 * transformAnimationData then makes each bone timeline's frames relative to the parent's pose at
 * that time, to the bone's rest transform and to the timeline's first frame, and unwraps rotations
 * by tweenRotate. It relies on the bone transforms being filled in first. Both pose conversions
 * share one scratch matrix.
 */
#include "skeleton/SkeletonData.h"

#include "base/LKNumberValue.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace boneKit {

namespace {

// memcpy reinterprets the bytes without breaking aliasing rules; the resulting float compares
// unequal to itself, which is what isNaN tests.
float allBitsSet()
{
    unsigned bits = 0xFFFFFFFFu;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Works from a copy because every new entry needs the old ones; k is one over the determinant of
// the linear part. Example: a=2, d=4, b=c=0, tx=6, ty=8 becomes a=0.5, d=0.25, tx=-3, ty=-2.
void invert(Matrix& m)
{
    const float k = 1.f / (m.a * m.d - m.c * m.b);
    const Matrix o = m;
    m.a = o.d * k;
    m.b = -o.b * k;
    m.c = -o.c * k;
    m.d = o.a * k;
    m.tx = k * (o.c * o.ty - o.d * o.tx);
    m.ty = k * (o.b * o.tx - o.a * o.ty);
}

// Scratch of the pose conversion, as one process-wide matrix.
Matrix s_helpMatrix;

// An empty parent name marks a root bone and never reaches the lookup; a name with no matching
// bone also gives null.
const BoneData* findBone(const ArmatureData* armature, const std::string& name)
{
    return name.empty() ? nullptr : armature->getBoneData(name);
}

} // namespace

const float NaN = allBitsSet();
const char* const BoneKit::DATA_VERSION = "2.3";
const char* const BoneKit::VERSION = "2.4.1";
const char* const DisplayData::ARMATURE = "armature";
const char* const DisplayData::IMAGE = "image";
const float TransformUtil::PI = 3.1415927f;
const float TransformUtil::HALF_PI = 1.5707964f;
// One instance shared by many animations' timeline maps; its dispose does nothing, and owners skip
// deleting it.
TransformTimeline TransformTimeline::HIDE_TIMELINE;

bool isNaN(float value)
{
    return value != value;
}

// Example: 2.5 gives 3 and 2.4 gives 2.
float round(float value)
{
    return static_cast<float>(toInt(static_cast<double>(value) + 0.5));
}

int toInt(double value)
{
    return lark::clampToInt(value);
}

unsigned toUnsigned(double value)
{
    // value != value holds only for NaN. Example: 3.9 gives 3, -1 gives 0.
    if (value != value || value <= 0.0)
        return 0;
    if (value >= static_cast<double>(UINT_MAX))
        return UINT_MAX;
    return static_cast<unsigned>(value);
}

// Starting as NaN lets readers tell an unset value from a given one; getTimelineTransform treats a
// NaN easing as no tween.
TransformFrame::TransformFrame()
    : tweenEasing(NaN)
    , zOrder(NaN)
{
}

TransformFrame::~TransformFrame()
{
    dispose();
}

void TransformFrame::dispose()
{
    // Nulling the pointer matters because dispose runs twice per frame: once from
    // Timeline::dispose and again from the destructor that delete then calls.
    delete color;
    color = nullptr;
}

Timeline::~Timeline()
{
    // In a destructor the call reaches this class's version anyway; the qualified name makes that
    // explicit.
    Timeline::dispose();
}

void Timeline::dispose()
{
    for (Frame* frame : frameList) {
        frame->dispose();
        delete frame;
    }
    frameList.clear();
}

void TransformTimeline::dispose()
{
    if (this != &HIDE_TIMELINE)
        Timeline::dispose();
}

AnimationData::AnimationData()
    : tweenEasing(NaN)
{
}

AnimationData::~AnimationData()
{
    AnimationData::dispose();
}

void AnimationData::dispose()
{
    // The animation's own frames go first, then each bone timeline it owns; null entries and the
    // shared HIDE_TIMELINE are skipped.
    Timeline::dispose();
    for (auto& entry : timelines) {
        if (entry.second && entry.second != &TransformTimeline::HIDE_TIMELINE) {
            entry.second->dispose();
            delete entry.second;
        }
    }
    timelines.clear();
}

TransformTimeline* AnimationData::getTimeline(const std::string& boneName) const
{
    auto found = timelines.find(boneName);
    return found == timelines.end() ? nullptr : found->second;
}

void AnimationData::addTimeline(TransformTimeline* timeline, const std::string& boneName)
{
    // Replaces any timeline already stored under boneName.
    timelines[boneName] = timeline;
}

void SlotData::dispose()
{
    for (DisplayData* display : displayDataList)
        delete display;
    displayDataList.clear();
}

void SkinData::dispose()
{
    for (SlotData* slot : slotDataList)
        delete slot;
    slotDataList.clear();
}

SlotData* SkinData::getSlotData(const std::string& slotName) const
{
    // A linear search; with duplicate names the first in list order wins, as in the other lookups
    // by name.
    for (SlotData* slot : slotDataList)
        if (slot->name == slotName)
            return slot;
    return nullptr;
}

void ArmatureData::dispose()
{
    for (BoneData* bone : boneDataList)
        delete bone;
    boneDataList.clear();
    for (SkinData* skin : skinDataList)
        delete skin;
    skinDataList.clear();
    for (AnimationData* animation : animationDataList)
        delete animation;
    animationDataList.clear();
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) const
{
    for (BoneData* bone : boneDataList)
        if (bone->name == boneName)
            return bone;
    return nullptr;
}

SkinData* ArmatureData::getSkinData(const std::string& skinName) const
{
    if (skinName.empty())
        return skinDataList.empty() ? nullptr : skinDataList.front();
    for (SkinData* skin : skinDataList)
        if (skin->name == skinName)
            return skin;
    return nullptr;
}

// Orders bones so every parent comes before its children. The depth counts bones from this one up
// to its root, so a root has 1 and its child 2. A bone whose parent name matches no bone counts as
// a root. Example: C (parent B), A (root), B (parent A) give depths 3, 1, 2 and the order A, B, C;
// stable_sort keeps file order among equal depths.
void ArmatureData::sortBoneDataList()
{
    std::vector<std::pair<int, BoneData*>> depths;
    depths.reserve(boneDataList.size());
    for (BoneData* bone : boneDataList) {
        int depth = 0;
        // A chain is never longer than the list: that bound keeps a loop from walking for ever.
        for (const BoneData* walk = bone; walk && depth <= static_cast<int>(boneDataList.size());
             walk = findBone(this, walk->parent))
            ++depth;
        depths.emplace_back(depth, bone);
    }
    std::stable_sort(depths.begin(), depths.end(),
        [](const std::pair<int, BoneData*>& a, const std::pair<int, BoneData*>& b) { return a.first < b.first; });
    for (size_t i = 0; i < depths.size(); ++i)
        boneDataList[i] = depths[i].second;
}

void SkeletonData::dispose()
{
    for (ArmatureData* armature : armatureDataList)
        delete armature;
    armatureDataList.clear();
    // Pivots go along with the armatures, so a disposed record is empty.
    subTexturePivots.clear();
}

ArmatureData* SkeletonData::getArmatureData(const std::string& armatureName) const
{
    for (ArmatureData* armature : armatureDataList)
        if (armature->name == armatureName)
            return armature;
    return nullptr;
}

Point SkeletonData::addSubTexturePivot(float x, float y, const std::string& textureName)
{
    Point& pivot = subTexturePivots[textureName];
    pivot.x = x;
    pivot.y = y;
    return pivot;
}

void SkeletonData::release()
{
    // m_holders starts at 1 for the creator, so a release with no matching retain deletes the
    // data; it must therefore live on the heap.
    if (--m_holders == 0)
        delete this;
}

float TransformUtil::formatRadian(float radian)
{
    // fmod keeps the sign of the input; the checks after it fold values beyond PI on either side
    // back between -PI and PI. Example: 4 becomes about -2.283.
    double value = std::fmod(static_cast<double>(radian), static_cast<double>(PI * 2.f));
    if (value > PI)
        value -= 6.2831855f;
    if (value < -PI)
        value += 6.2831855f;
    return static_cast<float>(value);
}

void TransformUtil::transformToMatrix(const DBTransform& t, Matrix& m)
{
    // skewY turns the x axis and skewX the y axis, so equal skews give a plain rotation. Example:
    // zero skews, scales 2 and 3, x=5, y=7 give a=2, d=3, b=c=0, tx=5, ty=7.
    m.a = t.scaleX * std::cos(t.skewY);
    m.b = t.scaleX * std::sin(t.skewY);
    m.c = -t.scaleY * std::sin(t.skewX);
    m.d = t.scaleY * std::cos(t.skewX);
    m.tx = t.x;
    m.ty = t.y;
}

void TransformUtil::transformPointWithParent(DBTransform& transform, const DBTransform& parent)
{
    // Maps the point through the inverse of the parent's matrix, puts it in the parent's space,
    // and makes the skews relative; scale is left as it stands. Example: a parent at x=10, y=0
    // with no skew or scale turns x=15, y=5 into 5, 5.
    transformToMatrix(parent, s_helpMatrix);
    invert(s_helpMatrix);
    const float x = transform.x;
    const float y = transform.y;
    transform.x = s_helpMatrix.a * x + s_helpMatrix.c * y + s_helpMatrix.tx;
    transform.y = s_helpMatrix.b * x + s_helpMatrix.d * y + s_helpMatrix.ty;
    transform.skewX = formatRadian(transform.skewX - parent.skewX);
    transform.skewY = formatRadian(transform.skewY - parent.skewY);
}

void DBDataUtil::transformArmatureData(ArmatureData* armatureData)
{
    auto& bones = armatureData->boneDataList;
    // Reads only global poses and writes only transform, so the order of bones does not matter;
    // root bones keep the transform they already have.
    for (size_t i = bones.size(); i-- > 0;) {
        BoneData* bone = bones[i];
        const BoneData* parent = findBone(armatureData, bone->parent);
        if (parent) {
            bone->transform = bone->global;
            TransformUtil::transformPointWithParent(bone->transform, parent->global);
        }
    }
}

void DBDataUtil::addHideTimeline(AnimationData* animationData, ArmatureData* armatureData)
{
    auto& bones = armatureData->boneDataList;
    for (size_t i = bones.size(); i-- > 0;) {
        // operator[] inserts a null entry for a bone without a timeline, which is then filled with
        // the shared HIDE_TIMELINE; bones that have a timeline keep it.
        TransformTimeline*& entry = animationData->timelines[bones[i]->name];
        if (!entry)
            entry = &TransformTimeline::HIDE_TIMELINE;
    }
}

void DBDataUtil::getTimelineTransform(const TransformTimeline* timeline, float position, DBTransform& out)
{
    const auto& frames = timeline->frameList;
    // Searches from the last frame for the one whose span [position, position + duration) holds
    // position; when none does, out is left unchanged, which callers use to keep a default pose.
    for (size_t i = frames.size(); i-- > 0;) {
        const auto* frame = static_cast<const TransformFrame*>(frames[i]);
        if (!(frame->position <= position && position < frame->position + frame->duration))
            continue;
        // Tweens toward the next frame only when there is one, the easing is given, and position
        // is past the frame's start; otherwise the frame's global pose is copied.
        if (i + 1 < frames.size() && !isNaN(frame->tweenEasing) && position != frame->position) {
            const auto* next = static_cast<const TransformFrame*>(frames[i + 1]);
            // p is the fraction through the frame: position 15 in a frame starting at 10 and
            // lasting 20 gives 0.25.
            float p = (position - frame->position) / frame->duration;
            if (frame->tweenEasing != 0.f) {
                // The easing curve of the timeline states, repeated here to keep the data free of them.
                const float e = frame->tweenEasing;
                // The easing blends p toward a curve: above 1 an ease-in-out, between 0 and 1 an
                // ease-out, below 0 an ease-in. Example: e=1 and p=0.5 give sin(PI/4), about
                // 0.707.
                if (e > 1.f)
                    p = p + (0.5f * (1.f - std::cos(p * TransformUtil::PI)) - p) * (e - 1.f);
                else if (e > 0.f)
                    p = p + (std::sin(p * TransformUtil::HALF_PI) - p) * e;
                else
                    p = p + (1.f - std::cos(p * TransformUtil::HALF_PI) - p) * -e;
            }
            const DBTransform& a = frame->global;
            const DBTransform& b = next->global;
            out.x = a.x + p * (b.x - a.x);
            out.y = a.y + p * (b.y - a.y);
            // Skews are interpolated linearly and then folded, so the direction of turn comes from
            // the frame values themselves, which transformAnimationData has already unwrapped.
            out.skewX = TransformUtil::formatRadian(a.skewX + p * (b.skewX - a.skewX));
            out.skewY = TransformUtil::formatRadian(a.skewY + p * (b.skewY - a.skewY));
            out.scaleX = a.scaleX + p * (b.scaleX - a.scaleX);
            out.scaleY = a.scaleY + p * (b.scaleY - a.scaleY);
        } else {
            out = frame->global;
        }
        return;
    }
}

void DBDataUtil::transformAnimationData(AnimationData* animationData, ArmatureData* armatureData)
{
    // The default skin is the first one; a bone's slot is that skin's first slot whose parent is
    // the bone.
    const SkinData* skin = armatureData->getSkinData(std::string());
    auto& bones = armatureData->boneDataList;
    const float twoPi = 2.f * TransformUtil::PI;
    for (size_t i = bones.size(); i-- > 0;) {
        const BoneData* bone = bones[i];
        TransformTimeline* timeline = animationData->getTimeline(bone->name);
        if (!timeline)
            continue;
        const SlotData* slot = nullptr;
        if (skin)
            for (const SlotData* candidate : skin->slotDataList)
                if (candidate->parent == bone->name) {
                    slot = candidate;
                    break;
                }
        const BoneData* parentBone = findBone(armatureData, bone->parent);
        const TransformTimeline* parentTimeline
            = bone->parent.empty() ? nullptr : animationData->getTimeline(bone->parent);

        TransformFrame* prev = nullptr;
        const auto& frames = timeline->frameList;
        for (size_t f = 0; f < frames.size(); ++f) {
            auto* frame = static_cast<TransformFrame*>(frames[f]);
            // Starts from the frame's global pose, made relative to the parent's pose at the
            // frame's time when the parent has a timeline.
            frame->transform = frame->global;
            if (parentTimeline) {
                // Where the parent's timeline has no pose here, the parent's rest pose stands in.
                DBTransform parentPose = parentBone ? parentBone->global : DBTransform();
                getTimelineTransform(parentTimeline, frame->position, parentPose);
                TransformUtil::transformPointWithParent(frame->transform, parentPose);
            }
            DBTransform& t = frame->transform;
            // Subtracting the bone's rest transform, scale included, leaves deltas: a frame scaled
            // like the rest transform ends with scale 0.
            t.x -= bone->transform.x;
            t.y -= bone->transform.y;
            t.skewX -= bone->transform.skewX;
            t.skewY -= bone->transform.skewY;
            t.scaleX -= bone->transform.scaleX;
            t.scaleY -= bone->transform.scaleY;
            // The zOrder and pivot shifts happen only on the first pass over a timeline, since
            // transformed is set once the pass ends.
            if (!timeline->transformed && slot)
                frame->zOrder -= slot->zOrder;
            // The first frame becomes the timeline's origin, so the subtraction below leaves that
            // frame with zero offsets.
            if (f == 0) {
                timeline->originTransform = t;
                timeline->originTransform.skewX = TransformUtil::formatRadian(timeline->originTransform.skewX);
                timeline->originTransform.skewY = TransformUtil::formatRadian(timeline->originTransform.skewY);
                timeline->originPivot = frame->pivot;
            }
            const DBTransform& origin = timeline->originTransform;
            t.x -= origin.x;
            t.y -= origin.y;
            t.skewX = TransformUtil::formatRadian(t.skewX - origin.skewX);
            t.skewY = TransformUtil::formatRadian(t.skewY - origin.skewY);
            t.scaleX -= origin.scaleX;
            t.scaleY -= origin.scaleY;
            if (!timeline->transformed) {
                frame->pivot.x -= timeline->originPivot.x;
                frame->pivot.y -= timeline->originPivot.y;
            }
            // Skews are made continuous with the previous frame, with skewX alone choosing the
            // direction. With tweenRotate 0 the change is the shorter one; a positive n forces a
            // positive change plus n-1 extra full turns, a negative n a negative change plus the
            // same number of turns the other way. Example: a previous skewX of 3 and a new -3 with
            // n=1: -3-3 < 0, so it gains one turn and ends near 3.283.
            if (prev) {
                const int n = prev->tweenRotate;
                const float s0 = prev->transform.skewX;
                if (n == 0) {
                    t.skewX = s0 + TransformUtil::formatRadian(t.skewX - s0);
                    t.skewY = prev->transform.skewY + TransformUtil::formatRadian(t.skewY - prev->transform.skewY);
                } else if (n >= 1) {
                    if (t.skewX - s0 < 0.f) {
                        t.skewX += twoPi;
                        t.skewY += twoPi;
                    }
                    if (n > 1) {
                        t.skewX += twoPi * static_cast<float>(n - 1);
                        t.skewY += twoPi * static_cast<float>(n - 1);
                    }
                } else {
                    if (t.skewX - s0 > 0.f) {
                        t.skewX -= twoPi;
                        t.skewY -= twoPi;
                    }
                    t.skewX += twoPi * static_cast<float>(n + 1);
                    t.skewY += twoPi * static_cast<float>(n + 1);
                }
            }
            prev = frame;
        }
        timeline->transformed = true;
    }
}

} // namespace boneKit
