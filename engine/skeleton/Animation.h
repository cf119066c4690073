/*
 * Declares the animation controller for an armature, the per-clip animation states and the
 * per-bone timeline states. Animation keeps the clip data list and clip names, groups
 * AnimationState pointers by layer, and records the state started last; gotoAndPlay selects a clip
 * by name and returns its state. Each AnimationState maps bone names to TimelineState objects and
 * tracks fading, looping, time scale and per-bone mixing types. Both state classes come from
 * static pools. Armature::advanceTime calls Animation::advanceTime before it updates bones and
 * slots.
 */
#pragma once
// The animation controller of an armature, its pooled animation states (layered, fading, looping)
// and the pooled per-bone timeline states that walk key frames.

#include "skeleton/SkeletonData.h"

#include <map>
#include <string>
#include <vector>

namespace boneKit {

// These forward declarations let the classes hold pointers to one another; TimelineState refers to
// AnimationState before that class is defined further down.
class AnimationState;
class Armature;
class Bone;

class Animation {
public:
    // These are the names accepted as gotoAndPlay's fadeOutMode; SAME_LAYER_AND_GROUP is its
    // default.
    static const char* const NONE;
    static const char* const SAME_LAYER;
    static const char* const SAME_GROUP;
    static const char* const SAME_LAYER_AND_GROUP;
    static const char* const ALL;

    explicit Animation(Armature* armature);
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    void dispose();
    void setAnimationDataList(const std::vector<AnimationData*>& list);
    const std::vector<std::string>& getAnimationList() const { return m_animationList; }
    const std::vector<AnimationData*>& getAnimationDataList() const { return m_animationDataList; }
    AnimationData* getAnimationData(const std::string& name) const;
    bool hasAnimation(const std::string& name) const;
    AnimationState* getLastAnimationState() const { return m_lastAnimationState; }
    std::string getLastAnimationName() const;
    // Playing needs both the play flag and the active flag; stop clears only the play flag.
    bool getIsPlaying() const { return m_isPlaying && m_isActive; }
    bool getIsComplete() const;
    float getTimeScale() const { return m_timeScale; }
    // A negative scale is clamped, so -0.5 is stored as 0. Armature::advanceTime multiplies the
    // time it passes to nested armatures by this value, so a scale of 0 passes them 0.
    void setTimeScale(float value) { m_timeScale = value < 0.f ? 0.f : value; }
    // Returns the state for the named clip; the defaults for fade time, duration and loop are
    // handled inside the method, not by the caller.
    AnimationState* gotoAndPlay(const std::string& animationName, float fadeInTime = -1.f, float duration = -1.f,
        float loop = NaN, unsigned layer = 0, const std::string& group = std::string(),
        const std::string& fadeOutMode = SAME_LAYER_AND_GROUP, bool displayControl = true, bool pauseFadeOut = true,
        bool pauseFadeIn = true);
    void play();
    void stop() { m_isPlaying = false; }
    AnimationState* getState(const std::string& name, unsigned layer = 0) const;
    unsigned addLayer(unsigned layer);
    void addState(AnimationState* state);
    void removeState(AnimationState* state);
    void setActive(AnimationState* state, bool active);
    void advanceTime(float passedTime);

private:
    // Each inner vector holds the AnimationState pointers of one layer.
    std::vector<std::vector<AnimationState*>> m_layers;
    Armature* m_armature;
    bool m_isActive = false;
    // Slot::updateChildArmatureAnimation reads this state's name so that a nested armature can
    // start its own animation of the same name.
    AnimationState* m_lastAnimationState = nullptr;
    std::vector<std::string> m_animationList;
    bool m_isPlaying = false;
    std::vector<AnimationData*> m_animationDataList;
    float m_timeScale = 1.f;
};

class TimelineState {
public:
    float transform[6] = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f}; // x, y, skewX, skewY, scaleX, scaleY
    float pivot[2] = {0.f, 0.f};
    bool isActive = false;

    // borrowObject and returnObject share one static pool per class; its free list is threaded
    // through m_nextPooled.
    static TimelineState* borrowObject();
    static void returnObject(TimelineState* state);
    static void clear();
    static float getEaseValue(float t, float easing);

    void fadeIn(Bone* bone, AnimationState* animationState, TransformTimeline* timeline);
    void fadeOut();
    void update(float progress);

    TimelineState() = default;
    ~TimelineState();

private:
    void reset();
    void sendColor(const ColorTransform* color, bool changed);

    int m_updateMode = 0;
    AnimationState* m_animationState = nullptr;
    Bone* m_bone = nullptr;
    TransformTimeline* m_timeline = nullptr;
    TransformFrame* m_currentFrame = nullptr;
    size_t m_currentIndex = 0;
    float m_currentFramePosition = 0.f;
    float m_currentFrameDuration = 0.f;
    float m_durationTransform[6] = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    float m_durationPivot[2] = {0.f, 0.f};
    ColorTransform m_durationColor;
    float m_originTransform[6] = {0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    float m_originPivot[2] = {0.f, 0.f};
    float m_tweenEasing = 0.f;
    bool m_tweenTransform = false;
    bool m_tweenColor = false;
    float m_totalTime = 0.f;
    // The pool's list runs through its free states.
    bool m_pooled = false;
    // This link is only meaningful while the object sits in the pool.
    TimelineState* m_nextPooled = nullptr;
};

class AnimationState {
public:
    std::string group;
    float weight = 1.f;
    // The map is keyed by bone name, the same key that addTimelineState and removeTimelineState
    // take.
    std::map<std::string, TimelineState*> timelineStates;
    float fadeWeight = 0.f;

    static AnimationState* borrowObject();
    static void returnObject(AnimationState* state);
    static void clear();

    AnimationState() = default;
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void clearAll();
    AnimationData* getClip() const { return m_clip; }
    int getLoopCount() const { return m_currentLoop; }
    int getLoop() const { return m_loop; }
    unsigned getLayer() const { return m_layer; }
    // A completed state reports not playing even while its play flag is still set.
    bool getIsPlaying() const { return m_isPlaying && !m_isComplete; }
    bool getIsComplete() const { return m_isComplete; }
    float getFadeInTime() const { return m_fadeInTime; }
    float getTotalTime() const { return m_totalTime; }
    float getCurrentTime() const { return m_currentTime; }
    // A negative or NaN time is stored as 0; for example, -1.5 is stored as 0, while 2.5 is kept
    // as 2.5.
    void setCurrentTime(float value) { m_currentTime = (value < 0.f || isNaN(value)) ? 0.f : value; }
    float getTimeScale() const { return m_timeScale; }
    void setTimeScale(float value);
    const std::string& getName() const { return m_name; }
    bool getDisplayControl() const { return m_displayControl; }

    void fadeIn(Armature* armature, AnimationData* clip, float fadeInTime, float timeScale, int loop, unsigned layer,
        bool displayControl, bool pauseBeforeFadeInComplete);
    void fadeOut(float fadeOutTime, bool pause = false);
    void play() { m_isPlaying = true; }
    void stop() { m_isPlaying = false; }
    bool advanceTime(float passedTime);
    // Bone::arriveAtFrame lets a key frame change a slot's display only when this returns -1 or 2.
    int getMixingTransform(const std::string& boneName) const;
    // Type 2 is the default, and it is one of the two values that leave display control to the
    // frame.
    void addMixingTransform(const std::string& boneName, int type = 2, bool recursive = true);
    void removeMixingTransform(const std::string& boneName = std::string(), bool recursive = true);
    void updateTimelineStates();
    void addTimelineState(const std::string& boneName);
    void removeTimelineState(const std::string& boneName);

private:
    void queueAnimationEvent(const char* type);

    Armature* m_armature = nullptr;
    Frame* m_currentFrame = nullptr;
    size_t m_currentFrameIndex = 0;
    // Maps a bone name to its mixing type, which getMixingTransform returns.
    std::map<std::string, int> m_mixingTransforms;
    int m_fadeState = 0;
    float m_fadeInTime = 0.f;
    float m_fadeOutTime = 0.f;
    float m_fadeOutBeginTime = 0.f;
    float m_fadeOutWeight = -1.f;
    bool m_fadeInEventPending = false;
    bool m_fadeOutEventPending = false;
    int m_pauseBeforeFadeIn = 1;
    std::string m_name;
    AnimationData* m_clip = nullptr;
    int m_currentLoop = -1;
    int m_loop = 0;
    unsigned m_layer = 0;
    bool m_isPlaying = false;
    bool m_isComplete = false;
    float m_totalTime = 0.f;
    float m_currentTime = 0.f;
    float m_timeScale = 1.f;
    bool m_displayControl = false;
    // The pool's list runs through its free states.
    bool m_pooled = false;
    AnimationState* m_nextPooled = nullptr;
};

} // namespace boneKit
