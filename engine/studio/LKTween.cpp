/*
 * Tweens one bone through the key frames of a movement. play sets the from pose and the difference
 * to the target (m_pFrom and m_pBetween, owned here) for the blend-in; each update then calls
 * updateHandler, which handles the end of a span by loop type and either eases the blend-in with a
 * sine or picks the key frame pair through updateFrameData. tweenNodeTo writes from plus percent
 * times between into the bone's tween data and marks the bone's transform dirty. Every setBetween
 * also arrives at its from frame, which switches the bone's display, z order, blend and child
 * armature movement.
 */
#include "studio/LKTween.h"

#include "base/LKArray.h"
#include "base/LKNumberValue.h"
#include "studio/LKArmature.h"
#include "studio/LKArmatureAnimation.h"
#include "studio/LKBone.h"
#include "studio/LKDatas.h"
#include "studio/LKDisplayManager.h"
#include "studio/LKTransformHelp.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lark::extension {

namespace {

// π/2, for the sine easing of the blend-in.
constexpr double kTweenHalfPi = 1.57079632679489661923;

// The engine's clamped conversion; not finite gives 0, and never INT_MIN, so that taking 1 from a
// duration stays defined.
int tweenToInt(float value)
{
    return std::isfinite(value) ? std::max(clampToInt(value), -INT_MAX) : 0;
}

} // namespace

LKTween* LKTween::create(LKBone* bone)
{
    return lkCreateAutoreleased<LKTween>([bone](LKTween* tween) { return tween->init(bone); });
}

LKTween::LKTween() = default;

LKTween::~LKTween()
{
    // The two frames are created in init and owned here.
    if (m_pFrom)
        m_pFrom->release();
    if (m_pBetween)
        m_pBetween->release();
}

bool LKTween::init(LKBone* bone)
{
    // init can run more than once; the frames of an earlier call are released first.
    if (m_pFrom)
        m_pFrom->release();
    if (m_pBetween)
        m_pBetween->release();
    m_pFrom = new LKFrameData();
    m_pBetween = new LKFrameData();
    m_pBone = bone;
    m_pTweenData = bone ? bone->getTweenData() : nullptr;
    // A negative display index is the case setBetween treats as a from pose with no display.
    if (m_pTweenData)
        m_pTweenData->displayIndex = -1;
    m_pAnimation = bone && bone->getArmature() ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void LKTween::play(LKMovementBoneData* movementBoneData, int blendInFrames, int bodyFrames, int loop,
                   int tweenEasing)
{
    // An empty track or a missing tween data leaves the current state untouched.
    if (!movementBoneData || movementBoneData->getFrameCount() == 0 || !m_pTweenData)
        return;
    LKProcessBase::play(blendInFrames, bodyFrames, loop, tweenEasing);
    // Looping starts in the lead-in phase so the first end of a span switches to looping;
    // otherwise the no-loop phase runs the blend-in and then the body.
    m_eLoopType = loop ? ANIMATION_TO_LOOP_FRONT : ANIMATION_NO_LOOP;

    m_iTotalDuration = 0;
    m_iBetweenDuration = 0;
    m_iFromIndex = m_iToIndex = 0;

    // Replaying the same movement is not blended from the current pose.
    const bool difMovement = movementBoneData != m_pMovementBoneData;
    m_pMovementBoneData = movementBoneData;
    m_iRawDuration = tweenToInt(m_pMovementBoneData->duration);

    LKFrameData* nextKeyFrame = m_pMovementBoneData->getFrameData(0);
    m_pTweenData->displayIndex = nextKeyFrame->displayIndex;

    // From data version 0.3 the pose is made relative to the bone's setup pose; nodeSub subtracts
    // scales as well, so 1 is added back: scales of 1 and 1 give 0, then 1.
    if (m_pBone && m_pBone->getArmature() && m_pBone->getArmature()->getArmatureData()
        && m_pBone->getArmature()->getArmatureData()->version >= 0.3f - 1e-6f) {
        LKTransformHelp::nodeSub(*m_pTweenData, *m_pBone->getBoneData());
        m_pTweenData->scaleX += 1.0f;
        m_pTweenData->scaleY += 1.0f;
    }

    // A track of no length or one frame is played as a single frame: with no blend-in frames it
    // jumps to the frame, otherwise it blends from the current pose.
    if (m_iRawDuration == 0 || m_pMovementBoneData->getFrameCount() == 1) {
        m_eLoopType = SINGLE_FRAME;
        if (blendInFrames == 0)
            setBetween(nextKeyFrame, nextKeyFrame);
        else
            setBetween(m_pTweenData, nextKeyFrame);
        m_eFrameTweenEasing = Linear;
    } else if (m_pMovementBoneData->getFrameCount() > 1) {
        // The body length is bodyFrames times the movement's scale, clamped to int.
        m_iTweenDuration = tweenToInt(bodyFrames * m_pMovementBoneData->scale);
        if (loop && m_pMovementBoneData->delay != 0.0f) {
            // Starting part of the way into the track: blend to the pose at that point.
            float percent = updateFrameData(1.0f - m_pMovementBoneData->delay);
            tweenNodeTo(percent, m_pBetween);
            LKFrameData* target = new LKFrameData();
            target->copy(m_pBetween);
            setBetween(m_pTweenData, target);
            // setBetween copied the values, so the temporary frame is no longer needed.
            target->release();
        } else if (!difMovement || blendInFrames == 0) {
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(m_pTweenData, nextKeyFrame);
        }
    }
    // Puts the bone at the from pose straight away.
    tweenNodeTo(0.0f);
}

void LKTween::gotoAndPlay(int frameIndex)
{
    LKProcessBase::gotoFrame(frameIndex);
    // Zeroed durations make the next updateFrameData search for the key frame pair again.
    m_iTotalDuration = 0;
    m_iBetweenDuration = 0;
    m_iFromIndex = m_iToIndex = 0;
    m_bIsPlaying = true;
    m_bIsComplete = m_bIsPause = false;
    // Raw duration 11 and frame 5 give percent 0.5; one frame or fewer gives 0 instead of dividing
    // by zero.
    m_fCurrentPercent = m_iRawDuration > 1 ? static_cast<float>(frameIndex) / (m_iRawDuration - 1) : 0.0f;
    m_fCurrentFrame = m_iSpanFrames * m_fCurrentPercent;
}

void LKTween::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    // Sets position and phase as gotoAndPlay does, then leaves it paused.
    pause();
}

void LKTween::updateHandler()
{
    if (m_fCurrentPercent >= 1.0f) {
        switch (m_eLoopType) {
        case SINGLE_FRAME:
            m_fCurrentPercent = 1.0f;
            m_bIsPlaying = false;
            break;
        // End of the blend-in without looping: the overshoot is carried into the body, so with a
        // span of 10, a body of 40 and percent 1.2 the new percent is 0.2 × 10 / 40 = 0.05 and the
        // frame 2; ANIMATION_MAX makes the next end final.
        case ANIMATION_NO_LOOP: {
            m_eLoopType = ANIMATION_MAX;
            if (m_iTweenDuration < 1) {
                m_fCurrentPercent = 1.0f;
            } else {
                m_fCurrentPercent = (m_fCurrentPercent - 1.0f) * m_iSpanFrames / m_iTweenDuration;
            }
            if (m_iTweenDuration < 1 || m_fCurrentPercent >= 1.0f) {
                m_fCurrentPercent = 1.0f;
                m_bIsComplete = true;
                m_bIsPlaying = false;
                break;
            }
            m_iSpanFrames = m_iTweenDuration;
            m_fCurrentFrame = m_fCurrentPercent * m_iSpanFrames;
            m_iTotalDuration = 0;
            m_iBetweenDuration = 0;
            m_iFromIndex = m_iToIndex = 0;
            break;
        }
        case ANIMATION_MAX:
            m_fCurrentPercent = 1.0f;
            m_bIsComplete = true;
            m_bIsPlaying = false;
            break;
        // End of the lead-in: looping begins with the body as its span (at least 1), starting at 1
        // − delay of the way when there is a delay.
        case ANIMATION_TO_LOOP_FRONT: {
            m_eLoopType = ANIMATION_LOOP_FRONT;
            m_iSpanFrames = m_iTweenDuration > 0 ? m_iTweenDuration : 1;
            const float delay = m_pMovementBoneData ? m_pMovementBoneData->delay : 0.0f;
            if (delay != 0.0f) {
                m_fCurrentFrame = (1.0f - delay) * m_iSpanFrames;
                m_fCurrentPercent = m_fCurrentFrame / m_iSpanFrames;
            } else {
                m_fCurrentPercent = 0.0f;
                m_fCurrentFrame = 0.0f;
            }
            m_iTotalDuration = 0;
            m_iBetweenDuration = 0;
            m_iFromIndex = m_iToIndex = 0;
            break;
        }
        // Looping phases wrap the frame and zero the durations to force a new key frame search;
        // update recomputes the percent next time.
        default:
            if (m_iSpanFrames > 0)
                m_fCurrentFrame = std::fmod(m_fCurrentFrame, static_cast<float>(m_iSpanFrames));
            m_iTotalDuration = 0;
            m_iBetweenDuration = 0;
            break;
        }
    }

    float percent = m_fCurrentPercent;
    // The lead-in phases are eased with sin(percent·π/2), so 0.5 becomes about 0.707; the looping
    // and finished phases take their percent from the key frames.
    if (m_fCurrentPercent < 1.0f && m_eLoopType < ANIMATION_TO_LOOP_BACK) {
        percent = static_cast<float>(std::sin(m_fCurrentPercent * kTweenHalfPi));
        m_fCurrentPercent = percent;
    } else if (m_eLoopType >= ANIMATION_LOOP_FRONT) {
        percent = updateFrameData(m_fCurrentPercent);
    }
    // An easing of TWEEN_EASING_MAX on the current frame holds the pose without interpolating.
    if (m_eFrameTweenEasing != TWEEN_EASING_MAX)
        tweenNodeTo(percent);
}

void LKTween::setBetween(LKFrameData* from, LKFrameData* to, bool limit)
{
    if (!from || !to)
        return;
    // When only to has a display the pose jumps to it (between is zero); when only from has one it
    // holds at from; otherwise between is to minus from.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        m_pFrom->copy(to);
        m_pBetween->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        m_pFrom->copy(from);
        m_pBetween->subtract(to, to, limit);
    } else {
        m_pFrom->copy(from);
        m_pBetween->subtract(from, to, limit);
    }
    // A from frame whose tweened flag is false is copied whole into the tween data, which is then
    // marked tweened.
    if (!from->tweened && m_pTweenData) {
        m_pTweenData->copy(from);
        m_pTweenData->tweened = true;
    }
    arriveKeyFrame(from);
}

void LKTween::arriveKeyFrame(LKFrameData* keyFrameData)
{
    if (!keyFrameData || !m_pBone)
        return;
    LKDisplayManager* displayManager = m_pBone->getDisplayManager();
    // The force-change flag stops key frames from switching the display.
    if (displayManager && !displayManager->getForceChangeDisplay())
        displayManager->changeDisplayWithIndex(keyFrameData->displayIndex, false);

    if (m_pTweenData)
        m_pTweenData->zOrder = keyFrameData->zOrder;
    m_pBone->updateZOrder();
    m_pBone->setBlendFunc(keyFrameData->blendFunc);

    LKArmature* childArmature = m_pBone->getChildArmature();
    // A key frame naming a movement starts it on the child armature.
    if (childArmature && !keyFrameData->movement.empty())
        childArmature->getAnimation()->play(keyFrameData->movement.c_str(), -1, -1, -1, TWEEN_EASING_MAX);
}

LKFrameData* LKTween::tweenNodeTo(float percent, LKFrameData* node)
{
    node = node ? node : m_pTweenData;
    if (!node)
        return nullptr;
    // A from frame that is not tweened holds its pose at every percent.
    if (!m_pFrom->tweened)
        percent = 0.0f;

    node->x = m_pFrom->x + percent * m_pBetween->x;
    node->y = m_pFrom->y + percent * m_pBetween->y;
    node->scaleX = m_pFrom->scaleX + percent * m_pBetween->scaleX;
    node->scaleY = m_pFrom->scaleY + percent * m_pBetween->scaleY;
    node->skewX = m_pFrom->skewX + percent * m_pBetween->skewX;
    node->skewY = m_pFrom->skewY + percent * m_pBetween->skewY;

    // The bone recomputes its transform from the new values.
    if (m_pBone)
        m_pBone->setTransformDirty(true);

    // Colours are only tweened when the difference carries colour.
    if (m_pBetween->hasColor)
        tweenColorTo(percent, node);
    return node;
}

void LKTween::tweenColorTo(float percent, LKFrameData* node)
{
    if (!node)
        return;
    // Each channel is from plus percent times difference, converted with tweenToInt.
    node->a = tweenToInt(m_pFrom->a + percent * m_pBetween->a);
    node->r = tweenToInt(m_pFrom->r + percent * m_pBetween->r);
    node->g = tweenToInt(m_pFrom->g + percent * m_pBetween->g);
    node->b = tweenToInt(m_pFrom->b + percent * m_pBetween->b);
    if (m_pBone)
        m_pBone->updateColor();
}

float LKTween::updateFrameData(float currentPercent)
{
    // With a delay, a percent past 1 wraps: 1.25 becomes 0.25.
    if (currentPercent > 1.0f && m_pMovementBoneData->delay != 0.0f)
        currentPercent = std::fmod(currentPercent, 1.0f);

    // Percent 0.5 of an 11-frame track is played time 5.
    const float playedTime = currentPercent * (m_iRawDuration - 1);

    LKArray* frames = m_pMovementBoneData->frames;
    const int length = static_cast<int>(frames->count());
    if (length == 0)
        return currentPercent;

    // The cached pair is reused while the played time stays in [start, start + length); zeroed
    // durations make this range empty and force a search.
    if (playedTime < m_iTotalDuration || playedTime >= m_iTotalDuration + m_iBetweenDuration) {
        LKFrameData* from = nullptr;
        LKFrameData* to = nullptr;
        auto frameAt = [frames](int i) { return static_cast<LKFrameData*>(frames->objectAtIndex(i)); };

        // Before the first key frame the pose holds at that frame.
        if (playedTime < frameAt(0)->startFrame) {
            from = to = frameAt(0);
            setBetween(from, to);
            return m_fCurrentPercent;
        }
        // The first time the last frame is reached it falls through to the walk; after that the
        // last frame is held.
        if (playedTime >= frameAt(length - 1)->startFrame) {
            if (m_bPassLastFrame) {
                from = to = frameAt(length - 1);
                setBetween(from, to);
                return m_fCurrentPercent;
            }
            m_bPassLastFrame = true;
        } else {
            m_bPassLastFrame = false;
        }

        // Frames out of order could make the walk go round for ever: one pass at most.
        int steps = 0;
        // The walk starts from the previous to frame and moves forward, wrapping at the end: with
        // frames at 0, 10 and 20, played time 12 and a previous to index of 1, from is 10 and to
        // is 20, and it stops. Each from frame passed fires its event.
        do {
            m_iFromIndex = m_iToIndex;
            if (m_iFromIndex < 0 || m_iFromIndex >= length)
                m_iFromIndex = 0;
            from = frameAt(m_iFromIndex);
            m_iTotalDuration = from->startFrame;
            m_iToIndex = m_iFromIndex + 1;
            if (m_iToIndex >= length)
                m_iToIndex = 0;
            to = frameAt(m_iToIndex);

            if (!from->event.empty() && m_pAnimation && !m_pAnimation->isIgnoreFrameEvent())
                m_pAnimation->frameEvent(m_pBone, from->event.c_str(), from->startFrame, tweenToInt(playedTime));

            // An exact hit on a frame start, or the last frame once passed, ends the walk at once.
            if (playedTime == from->startFrame || (m_bPassLastFrame && m_iFromIndex == length - 1))
                break;
        } while (!(playedTime >= from->startFrame && playedTime < to->startFrame) && ++steps < length);

        // For frames at 10 and 20 the pair spans 10 frames.
        m_iBetweenDuration = to->startFrame - from->startFrame;
        m_eFrameTweenEasing = from->easing;
        setBetween(from, to, false);
    }

    // Played time 12 in that pair gives (12 − 10) / 10 = 0.2; a pair of zero length gives 0.
    float percent = m_iBetweenDuration != 0 ? (playedTime - m_iTotalDuration) / m_iBetweenDuration : 0.0f;

    // The frame's easing wins over the movement's unless it is Linear, and no curve is applied
    // once the last frame has been passed.
    int tweenType = m_eFrameTweenEasing != Linear ? m_eFrameTweenEasing : m_eTweenEasing;
    if (tweenType != TWEEN_EASING_MAX && tweenType != Linear && !m_bPassLastFrame) {
        percent = LKTweenFunction::tweenTo(percent, static_cast<LKTweenType>(tweenType),
                                           m_pFrom->getEasingParams(), m_pFrom->getEasingParamCount());
    }
    return percent;
}

} // namespace lark::extension
