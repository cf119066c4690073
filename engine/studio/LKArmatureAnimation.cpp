/*
 * Drives one armature's movements. play resolves a movement's default counts, rebuilds the list of
 * tweens for the bones that have a track in it, and pushes the process scale down to each bone and
 * child armature. Each update advances the base process and every listed tween, then delivers the
 * events that frameEvent and movementEvent queued. updateHandler moves a movement from blend-in to
 * body, wraps loops and completes it; on completion updateMovementList starts the next name of a
 * list set by playWithNames. init must run before play, update or gotoAndPlay, because they use
 * the tween list it creates.
 */
#include "studio/LKArmatureAnimation.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "platform/LKCommon.h"
#include "studio/LKArmature.h"
#include "studio/LKBone.h"
#include "studio/LKDatas.h"
#include "studio/LKTween.h"

#include <cmath>

namespace lark::extension {

LKArmatureAnimation* LKArmatureAnimation::create(LKArmature* armature)
{
    // init binds the new player to the armature and builds its tween list; its result goes back to
    // the creation helper as the success flag.
    return lkCreateAutoreleased<LKArmatureAnimation>(
        [armature](LKArmatureAnimation* animation) { return animation->init(armature); });
}

LKArmatureAnimation::LKArmatureAnimation() = default;

// The armature and the listener targets are held unretained, so only the four retained objects are
// released here.
LKArmatureAnimation::~LKArmatureAnimation()
{
    if (m_pTweenList)
        m_pTweenList->release();
    if (m_pAnimationData)
        m_pAnimationData->release();
    if (m_pUserObject)
        m_pUserObject->release();
    if (m_pScriptObjectDict)
        m_pScriptObjectDict->release();
}

bool LKArmatureAnimation::init(LKArmature* armature)
{
    m_pArmature = armature;
    // Releasing the old list first lets init run again without leaking the array made by the
    // previous call.
    if (m_pTweenList)
        m_pTweenList->release();
    // The array comes from new, so this player owns that reference until the destructor or the
    // next init.
    m_pTweenList = new LKArray();
    m_pTweenList->initWithCapacity(8);
    m_frameEventQueue.reserve(4);
    m_movementEventQueue.reserve(4);
    return true;
}

void LKArmatureAnimation::setAnimationScale(float animationScale) { setSpeedScale(animationScale); }

float LKArmatureAnimation::getAnimationScale() const { return getSpeedScale(); }

float LKArmatureAnimation::getSpeedScale() const { return m_fSpeedScale; }

// The process scale is the speed scale times the current movement's own scale: speed 2 on a
// movement of scale 0.5 gives 1. Before any movement is played it is just the speed scale.
void LKArmatureAnimation::setSpeedScale(float speedScale)
{
    // An unchanged value skips the walk over every bone below.
    if (speedScale == m_fSpeedScale)
        return;
    m_fSpeedScale = speedScale;
    m_fProcessScale = m_pMovementData ? m_fSpeedScale * m_pMovementData->scale : m_fSpeedScale;
    if (!m_pArmature)
        return;
    LKDictionary* bones = m_pArmature->getBoneDic();
    LKDictElement* element = nullptr;
    // Every bone gets the scale, not only those in the tween list, and nested armatures get it
    // through their own players.
    LKDICT_FOREACH(bones, element)
    {
        auto* bone = static_cast<LKBone*>(element->getObject());
        bone->getTween()->setProcessScale(m_fProcessScale);
        if (LKArmature* child = bone->getChildArmature())
            child->getAnimation()->setProcessScale(m_fProcessScale);
    }
}

void LKArmatureAnimation::pause()
{
    for (unsigned int i = 0; m_pTweenList && i < m_pTweenList->count(); ++i)
        static_cast<LKTween*>(m_pTweenList->objectAtIndex(i))->pause();
    LKProcessBase::pause();
}

void LKArmatureAnimation::resume()
{
    for (unsigned int i = 0; m_pTweenList && i < m_pTweenList->count(); ++i)
        static_cast<LKTween*>(m_pTweenList->objectAtIndex(i))->resume();
    LKProcessBase::resume();
}

void LKArmatureAnimation::stop()
{
    // Emptying the list after stopping means later updates drive no tween until the next play
    // rebuilds it.
    for (unsigned int i = 0; m_pTweenList && i < m_pTweenList->count(); ++i)
        static_cast<LKTween*>(m_pTweenList->objectAtIndex(i))->stop();
    if (m_pTweenList)
        m_pTweenList->removeAllObjects();
    LKProcessBase::stop();
}

void LKArmatureAnimation::play(const char* animationName, int blendInFrames, int bodyFrames, int loop,
                               int tweenEasing)
{
    // Failing lookups return before any state is touched, so the current movement keeps playing.
    if (!m_pAnimationData || !animationName)
        return;
    LKMovementData* movement = m_pAnimationData->getMovement(animationName);
    if (!movement) {
        LKLog("LKArmatureAnimation: no movement named \"%s\"", animationName);
        return;
    }
    m_pMovementData = movement;

    m_iRawDuration = movement->duration;
    m_strMovementID = animationName;
    m_fProcessScale = m_fSpeedScale * movement->scale;

    // Defaults are resolved in order. bodyFrames of -1 takes the movement's tween frames, and a
    // result of 0 then takes the full duration: tweenFrames 0 with duration 30 gives 30. A
    // negative loop becomes 1 or 0 from the movement's loop flag.
    blendInFrames = blendInFrames == -1 ? movement->blendInFrames : blendInFrames;
    bodyFrames = bodyFrames == -1 ? movement->tweenFrames : bodyFrames;
    bodyFrames = bodyFrames == 0 ? movement->duration : bodyFrames;
    tweenEasing = tweenEasing == TWEEN_EASING_MAX ? movement->easing : tweenEasing;
    loop = loop < 0 ? (movement->loop ? 1 : 0) : loop;

    // Any direct play leaves a movement list. updateMovementList sets the flag back after its own
    // play, so the list survives the movements it starts.
    m_bOnMovementList = false;
    LKProcessBase::play(blendInFrames, bodyFrames, loop, tweenEasing);

    // A movement with no frames only completes. Otherwise the body phase after blend-in runs for
    // bodyFrames, and looping ones wrap through updateHandler.
    if (m_iRawDuration == 0) {
        m_eLoopType = SINGLE_FRAME;
    } else {
        m_eLoopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;
        m_iTweenDuration = bodyFrames;
    }

    m_pTweenList->removeAllObjects();
    if (m_pArmature) {
        LKDictionary* bones = m_pArmature->getBoneDic();
        LKDictElement* element = nullptr;
        LKDICT_FOREACH(bones, element)
        {
            auto* bone = static_cast<LKBone*>(element->getObject());
            LKMovementBoneData* track = movement->getMovementBoneData(bone->getName().c_str());
            LKTween* tween = bone->getTween();
            // Only bones with a non-empty track join the tween list. Each track's duration is
            // overwritten with the movement's, and the new process scale is pushed so that
            // blend-in already runs at the right speed.
            if (track && track->getFrameCount() > 0) {
                m_pTweenList->addObject(tween);
                track->duration = static_cast<float>(movement->duration);
                tween->play(track, blendInFrames, bodyFrames, loop, tweenEasing);
                tween->setProcessScale(m_fProcessScale);
                if (LKArmature* child = bone->getChildArmature())
                    child->getAnimation()->setProcessScale(m_fProcessScale);
            } else if (!bone->getIgnoreMovementBoneData()) {
                bone->changeDisplayWithIndex(-1, false);
                tween->stop();
            }
        }
        // A zero-time update applies the new pose at once instead of on the next frame.
        m_pArmature->update(0.0f);
    }
}

bool LKArmatureAnimation::playByIndex(int animationIndex, int blendInFrames, int bodyFrames, int loop,
                                      int tweenEasing)
{
    return playWithIndex(animationIndex, blendInFrames, bodyFrames, loop, tweenEasing);
}

bool LKArmatureAnimation::playWithIndex(int animationIndex, int blendInFrames, int bodyFrames, int loop,
                                        int tweenEasing)
{
    // The index is checked against movementOrder, so an empty or missing animation rejects every
    // index.
    if (!m_pAnimationData || animationIndex < 0
        || static_cast<size_t>(animationIndex) >= m_pAnimationData->movementOrder.size()) {
        LKLog("LKArmatureAnimation: movement index %d is out of range", animationIndex);
        return false;
    }
    std::string name = m_pAnimationData->movementOrder[animationIndex];
    play(name.c_str(), blendInFrames, bodyFrames, loop, tweenEasing);
    return true;
}

void LKArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int blendInFrames, bool loop)
{
    // Starting the list resets its position to 0, and updateMovementList plays the first name at
    // once.
    m_movementList = movementNames;
    m_bMovementListLoop = loop;
    m_iMovementListDurationTo = blendInFrames;
    m_bOnMovementList = true;
    m_uMovementIndex = 0;
    updateMovementList();
}

bool LKArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int blendInFrames, bool loop)
{
    std::vector<std::string> names;
    const size_t count = m_pAnimationData ? m_pAnimationData->movementOrder.size() : 0;
    // One bad index rejects the whole call before anything plays. An empty vector passes and
    // starts an empty list.
    for (int index : movementIndexes) {
        if (index < 0 || static_cast<size_t>(index) >= count) {
            LKLog("LKArmatureAnimation: movement index %d is out of range", index);
            return false;
        }
        names.push_back(m_pAnimationData->movementOrder[index]);
    }
    playWithNames(names, blendInFrames, loop);
    return true;
}

void LKArmatureAnimation::playWithArray(LKArray* movementNames, int blendInFrames, bool loop)
{
    std::vector<std::string> names;
    for (unsigned int i = 0; movementNames && i < movementNames->count(); ++i) {
        // Entries that are not LKString objects are skipped without a log.
        if (auto* name = dynamic_cast<LKString*>(movementNames->objectAtIndex(i)))
            names.push_back(name->getCString());
    }
    playWithNames(names, blendInFrames, loop);
}

bool LKArmatureAnimation::playWithIndexArray(LKArray* movementIndexes, int blendInFrames, bool loop)
{
    std::vector<int> indexes;
    for (unsigned int i = 0; movementIndexes && i < movementIndexes->count(); ++i) {
        // Entries that are not LKInteger objects are dropped, and only the remaining ones go
        // through the range check.
        if (auto* index = dynamic_cast<LKInteger*>(movementIndexes->objectAtIndex(i)))
            indexes.push_back(index->getValue());
    }
    return playWithIndexes(indexes, blendInFrames, loop);
}

void LKArmatureAnimation::gotoAndPlay(int frameIndex)
{
    // An out-of-range frame returns silently and leaves the current state unchanged.
    if (!m_pMovementData || frameIndex < 0 || frameIndex >= m_pMovementData->duration)
        return;

    // The caller's ignore flag is saved, the flag is raised for the jump, and the saved value is
    // restored at the end.
    bool ignoreFrameEvent = m_bIgnoreFrameEvent;
    m_bIgnoreFrameEvent = true;
    m_bIsPlaying = true;
    m_bIsComplete = m_bIsPause = false;

    LKProcessBase::gotoFrame(frameIndex);
    // A movement of one frame has nowhere to go but its start.
    const int last = m_pMovementData->duration - 1;
    // The percent is the frame over the last frame index: with duration 31, frame 15 gives 0.5. It
    // is then scaled into the current span.
    m_fCurrentPercent = last > 0 ? static_cast<float>(frameIndex) / last : 0.0f;
    m_fCurrentFrame = m_iSpanFrames * m_fCurrentPercent;

    // The tweens jump to the same frame, then a zero-time armature update shows the pose.
    for (unsigned int i = 0; i < m_pTweenList->count(); ++i)
        static_cast<LKTween*>(m_pTweenList->objectAtIndex(i))->gotoAndPlay(frameIndex);
    if (m_pArmature)
        m_pArmature->update(0.0f);
    m_bIgnoreFrameEvent = ignoreFrameEvent;
}

void LKArmatureAnimation::gotoAndPause(int frameIndex)
{
    // pause runs after the jump so that the tweens the jump restarted are paused as well.
    gotoAndPlay(frameIndex);
    pause();
}

int LKArmatureAnimation::getMovementCount() const
{
    return m_pAnimationData ? m_pAnimationData->getMovementCount() : 0;
}

std::string LKArmatureAnimation::getCurrentMovementID() const
{
    // A finished movement reports an empty ID, though m_strMovementID still holds its name.
    return m_bIsComplete ? std::string() : m_strMovementID;
}

void LKArmatureAnimation::update(float dt)
{
    LKProcessBase::update(dt);

    // Tweens may be dropped from the list by a listener's play: walk a retained snapshot by index.
    for (unsigned int i = 0; i < m_pTweenList->count(); ++i)
        static_cast<LKTween*>(m_pTweenList->objectAtIndex(i))->update(dt);

    // Listeners may queue more events or release this player's armature; hold on while delivering.
    retain();
    // The queue is swapped into a local vector, so frame events raised by a listener wait in the
    // member queue for the next update. The ignore flag is raised around each callback.
    if (!m_frameEventQueue.empty()) {
        std::vector<LKFrameEvent> events;
        events.swap(m_frameEventQueue);
        for (const LKFrameEvent& event : events) {
            m_bIgnoreFrameEvent = true;
            if (m_sFrameEventTarget && m_sFrameEventCallFunc)
                (m_sFrameEventTarget->*m_sFrameEventCallFunc)(event.bone, event.frameEventName.c_str(),
                                                              event.originFrameIndex, event.currentFrameIndex);
            m_bIgnoreFrameEvent = false;
        }
        // Keep the storage for the next frame.
        events.clear();
        // The emptied vector goes back only if no new event arrived, which reuses its capacity and
        // keeps newly queued events in place.
        if (m_frameEventQueue.empty())
            m_frameEventQueue.swap(events);
    }
    // Events raised while delivering join this drain.
    for (size_t i = 0; i < m_movementEventQueue.size(); ++i) {
        // Each event is copied because a listener's push_back can reallocate the vector, and the
        // size is re-read on every pass.
        LKMovementEvent event = m_movementEventQueue[i];
        if (m_sMovementEventTarget && m_sMovementEventCallFunc)
            (m_sMovementEventTarget->*m_sMovementEventCallFunc)(event.armature, event.movementType,
                                                                event.movementID.c_str());
    }
    m_movementEventQueue.clear();
    release();
}

void LKArmatureAnimation::updateHandler()
{
    // Each branch below handles a phase ending, so nothing happens until the percent reaches 1.
    if (m_fCurrentPercent < 1.0f)
        return;

    switch (m_eLoopType) {
    // Blend-in has ended and the body begins. Frames past the end carry over: percent 1.2 over a
    // 10-frame span leaves frame 2, which is 2/30 of a 30-frame body. If the carry already fills
    // the body, the percent stays at or above 1 and the ANIMATION_MAX branch completes it the next
    // time this handler runs.
    case ANIMATION_NO_LOOP: {
        m_eLoopType = ANIMATION_MAX;
        m_fCurrentFrame = (m_fCurrentPercent - 1.0f) * m_iSpanFrames;
        m_fCurrentPercent = m_iTweenDuration > 0 ? m_fCurrentFrame / m_iTweenDuration : 1.0f;
        if (m_fCurrentPercent < 1.0f) {
            m_iSpanFrames = m_iTweenDuration;
            movementEvent(m_pArmature, START, m_strMovementID.c_str());
        }
        break;
    }
    case ANIMATION_MAX:
    // Completion clamps the percent, queues COMPLETE and then advances any movement list, which
    // may start another movement through play.
    case SINGLE_FRAME: {
        m_fCurrentPercent = 1.0f;
        m_bIsComplete = true;
        m_bIsPlaying = false;
        movementEvent(m_pArmature, COMPLETE, m_strMovementID.c_str());
        updateMovementList();
        break;
    }
    // The first wrap after blend-in, for example from percent 1.25 to 0.25. The span becomes the
    // body length, at least 1 so that later wraps never take fmod by zero.
    case ANIMATION_TO_LOOP_FRONT: {
        m_eLoopType = ANIMATION_LOOP_FRONT;
        m_fCurrentPercent = std::fmod(m_fCurrentPercent, 1.0f);
        m_fCurrentFrame = m_iSpanFrames > 0 ? std::fmod(m_fCurrentFrame, static_cast<float>(m_iSpanFrames)) : 0.0f;
        m_iSpanFrames = m_iTweenDuration > 0 ? m_iTweenDuration : 1;
        movementEvent(m_pArmature, START, m_strMovementID.c_str());
        break;
    }
    default: {
        // Every later loop wraps the frame into the span and queues LOOP_COMPLETE.
        if (m_iSpanFrames > 0)
            m_fCurrentFrame = std::fmod(m_fCurrentFrame, static_cast<float>(m_iSpanFrames));
        movementEvent(m_pArmature, LOOP_COMPLETE, m_strMovementID.c_str());
        break;
    }
    }
}

void LKArmatureAnimation::updateMovementList()
{
    if (!m_bOnMovementList)
        return;
    if (m_bMovementListLoop) {
        // In loop mode the index wraps to the front, so the list repeats. Each entry plays once,
        // with the list's blend frames and the movement's own body frames and easing.
        if (!m_movementList.empty()) {
            if (m_uMovementIndex >= m_movementList.size())
                m_uMovementIndex = 0;
            std::string name = m_movementList[m_uMovementIndex];
            play(name.c_str(), m_iMovementListDurationTo, -1, 0, TWEEN_EASING_MAX);
            m_uMovementIndex = (m_uMovementIndex + 1) % m_movementList.size();
        }
    } else {
        // Without looping, the index stops one past the end, and once past it a completion plays
        // nothing more.
        if (m_uMovementIndex < m_movementList.size()) {
            std::string name = m_movementList[m_uMovementIndex];
            play(name.c_str(), m_iMovementListDurationTo, -1, 0, TWEEN_EASING_MAX);
        }
        if (m_uMovementIndex <= m_movementList.size())
            ++m_uMovementIndex;
    }
    m_bOnMovementList = true;
}

void LKArmatureAnimation::setMovementEventCallFunc(LKObject* target, SEL_MovementEventCallFunc callFunc)
{
    // The target is stored without being retained. Events raised before a listener is set are
    // never queued.
    m_sMovementEventTarget = target;
    m_sMovementEventCallFunc = callFunc;
}

void LKArmatureAnimation::setFrameEventCallFunc(LKObject* target, SEL_FrameEventCallFunc callFunc)
{
    m_sFrameEventTarget = target;
    m_sFrameEventCallFunc = callFunc;
}

void LKArmatureAnimation::setUserObject(LKObject* userObject)
{
    // Retaining the new object before releasing the old one keeps an object that is set twice
    // alive.
    if (userObject)
        userObject->retain();
    if (m_pUserObject)
        m_pUserObject->release();
    m_pUserObject = userObject;
}

void LKArmatureAnimation::setScriptObjectDict(LKDictionary* dictionary)
{
    if (dictionary)
        dictionary->retain();
    if (m_pScriptObjectDict)
        m_pScriptObjectDict->release();
    m_pScriptObjectDict = dictionary;
}

void LKArmatureAnimation::setAnimationData(LKAnimationData* data)
{
    // Setting the same data again returns before the retain and release.
    if (data == m_pAnimationData)
        return;
    if (data)
        data->retain();
    if (m_pAnimationData)
        m_pAnimationData->release();
    m_pAnimationData = data;
}

void LKArmatureAnimation::movementEvent(LKArmature* armature, MovementEventType movementType,
                                        const char* movementID)
{
    // A null ID becomes an empty string. The ID is copied into the event, so the caller's buffer
    // need not outlive the call.
    if (m_sMovementEventTarget && m_sMovementEventCallFunc)
        m_movementEventQueue.push_back(LKMovementEvent { armature, movementType, movementID ? movementID : "" });
}

void LKArmatureAnimation::frameEvent(LKBone* bone, const char* frameEventName, int originFrameIndex,
                                     int currentFrameIndex)
{
    if (m_sFrameEventTarget && m_sFrameEventCallFunc)
        m_frameEventQueue.push_back(
            LKFrameEvent { bone, frameEventName ? frameEventName : "", originFrameIndex, currentFrameIndex });
}

} // namespace lark::extension
