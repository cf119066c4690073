/*
 * Declares the player, the selector types its listeners are called through, and the two event
 * records it queues. A listener is an object plus a member-function pointer, cast to the selector
 * type with the two macros. Events raised while a movement advances are stored as LKFrameEvent and
 * LKMovementEvent copies whose names are std::string. init binds the player to its armature. The
 * animation data, user object and script dictionary are held retained, while the armature and the
 * listener targets are held unretained.
 */
#pragma once
// The player of one armature: starts named movements on every bone's tween, runs the movement's
// loop and blend phases and movement lists, and delivers movement and frame events once per update.

#include "studio/LKProcessBase.h"

#include <string>
#include <vector>

namespace lark {
class LKArray;
class LKDictionary;
} // namespace lark

namespace lark::extension {

class LKAnimationData;
class LKArmature;
class LKBone;
class LKMovementData;
class LKTween;

// Sent as START when the body of a movement begins after blend-in, COMPLETE when a non-looping or
// single-frame movement ends, and LOOP_COMPLETE on each later wrap of a looping one.
enum MovementEventType { START = 0, COMPLETE = 1, LOOP_COMPLETE = 2 };

typedef void (LKObject::*SEL_MovementEventCallFunc)(LKArmature*, MovementEventType, const char*);
typedef void (LKObject::*SEL_FrameEventCallFunc)(LKBone*, const char*, int, int);
// These cast a member function of any LKObject subclass to the selector type that the setters
// take. The listener's parameters must match the typedef.
#define movementEvent_selector(_SELECTOR) (lark::extension::SEL_MovementEventCallFunc)(&_SELECTOR)
#define frameEvent_selector(_SELECTOR) (lark::extension::SEL_FrameEventCallFunc)(&_SELECTOR)

// A queued frame event, holding the bone that raised it and both frame indexes exactly as they
// were passed.
struct LKFrameEvent {
    LKBone* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

// A queued movement event; the armature is the one the player was bound to when the event was
// raised.
struct LKMovementEvent {
    LKArmature* armature;
    MovementEventType movementType;
    std::string movementID;
};

class LKArmatureAnimation : public LKProcessBase {
public:
    static LKArmatureAnimation* create(LKArmature* armature);

    LKArmatureAnimation();
    ~LKArmatureAnimation() override;

    virtual bool init(LKArmature* armature);
    virtual void setAnimationScale(float animationScale);
    virtual float getAnimationScale() const;
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const;
    // Takes no action.
    virtual void setAnimationInternal(float) { }

    // -1 for the three counts and 10000 for the easing take the movement's own values. An unknown
    // name (or no animation data) plays nothing and leaves the player as it was.
    virtual void play(const char* animationName, int blendInFrames = -1, int bodyFrames = -1, int loop = -1,
                      int tweenEasing = TWEEN_EASING_MAX);
    using LKProcessBase::play;
    // False, playing nothing, when the index is outside the movement list.
    virtual bool playByIndex(int animationIndex, int blendInFrames = -1, int bodyFrames = -1, int loop = -1,
                             int tweenEasing = TWEEN_EASING_MAX);
    // Same as playByIndex, which forwards here.
    virtual bool playWithIndex(int animationIndex, int blendInFrames = -1, int bodyFrames = -1, int loop = -1,
                               int tweenEasing = TWEEN_EASING_MAX);
    // Plays the names in order with the given blend frames. loop repeats the list, and it is on by
    // default.
    virtual void playWithNames(const std::vector<std::string>& movementNames, int blendInFrames = -1,
                               bool loop = true);
    // All-or-nothing: returns false, with nothing played, if any index is out of range.
    virtual bool playWithIndexes(const std::vector<int>& movementIndexes, int blendInFrames = -1, bool loop = true);
    virtual void playWithArray(LKArray* movementNames, int blendInFrames = -1, bool loop = true);
    virtual bool playWithIndexArray(LKArray* movementIndexes, int blendInFrames = -1, bool loop = true);
    // frameIndex must be inside the current movement's duration; otherwise nothing happens.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual LKObject* getUserObject() { return m_pUserObject; }
    virtual void setUserObject(LKObject* userObject);
    virtual LKAnimationData* getAnimationData() const { return m_pAnimationData; }
    virtual void setAnimationData(LKAnimationData* data);

    void update(float dt) override;
    void pause() override;
    void resume() override;
    void stop() override;
    void updateHandler() override;

    int getMovementCount() const;
    std::string getCurrentMovementID() const;
    LKMovementData* getCurrentMovement() const { return m_pMovementData; }

    void setMovementEventCallFunc(LKObject* target, SEL_MovementEventCallFunc callFunc);
    void setFrameEventCallFunc(LKObject* target, SEL_FrameEventCallFunc callFunc);

    LKDictionary* getScriptObjectDict() const { return m_pScriptObjectDict; }
    void setScriptObjectDict(LKDictionary* dictionary);

    // Queued when the listener of that kind is set; delivered by the next update.
    void movementEvent(LKArmature* armature, MovementEventType movementType, const char* movementID);
    void frameEvent(LKBone* bone, const char* frameEventName, int originFrameIndex, int currentFrameIndex);

    // Set by gotoAndPlay during the jump and by update while a frame event is being delivered.
    bool isIgnoreFrameEvent() const { return m_bIgnoreFrameEvent; }
    LKArmature* getArmature() const { return m_pArmature; }

protected:
    void updateMovementList();

    LKAnimationData* m_pAnimationData = nullptr;
    float m_fSpeedScale = 1.0f;
    LKMovementData* m_pMovementData = nullptr;
    LKArmature* m_pArmature = nullptr;
    std::string m_strMovementID;
    // The tweens of the bones that have a track in the current movement, rebuilt by each play.
    LKArray* m_pTweenList = nullptr;
    bool m_bIgnoreFrameEvent = false;
    // Filled by frameEvent and movementEvent, and drained by update.
    std::vector<LKFrameEvent> m_frameEventQueue;
    std::vector<LKMovementEvent> m_movementEventQueue;
    std::vector<std::string> m_movementList;
    // True while a list set by playWithNames is driving playback; a direct play clears it.
    bool m_bOnMovementList = false;
    bool m_bMovementListLoop = false;
    // The next list entry to play. Without looping it can reach one past the end.
    unsigned int m_uMovementIndex = 0;
    // The blend frames used for every movement the list starts.
    int m_iMovementListDurationTo = -1;
    LKObject* m_pUserObject = nullptr;
    LKObject* m_sMovementEventTarget = nullptr;
    SEL_MovementEventCallFunc m_sMovementEventCallFunc = nullptr;
    LKObject* m_sFrameEventTarget = nullptr;
    SEL_FrameEventCallFunc m_sFrameEventCallFunc = nullptr;
    LKDictionary* m_pScriptObjectDict = nullptr;
};

} // namespace lark::extension
