/*
 * Advances a frame counter from elapsed time: play resets the flags and sets the span to the
 * blend-in frames, update converts dt into frames, derives the percent of the span, wraps the
 * frame and then calls updateHandler for the subclass to act on.
 */
#include "studio/LKProcessBase.h"

#include <cmath>

namespace lark::extension {

LKProcessBase::LKProcessBase() = default;

// bodyFrames and loop are not used here.
void LKProcessBase::play(int blendInFrames, int, int, int easing)
{
    m_bIsComplete = false;
    m_bIsPause = false;
    m_bIsPlaying = true;
    m_fCurrentFrame = 0.0f;
    m_iSpanFrames = blendInFrames;
    m_eTweenEasing = easing;
}

void LKProcessBase::pause()
{
    m_bIsPause = true;
    m_bIsPlaying = false;
}

void LKProcessBase::resume()
{
    m_bIsPause = false;
    m_bIsPlaying = true;
}

void LKProcessBase::stop()
{
    m_bIsComplete = true;
    m_bIsPlaying = false;
}

void LKProcessBase::update(float dt)
{
    // A stalled frame of more than a second is dropped, as is anything not finite.
    if (m_bIsComplete || m_bIsPause || m_iRawDuration <= 0 || !(dt <= 1.0f))
        return;

    // With no span to play through, the percent jumps straight to the end.
    if (m_iSpanFrames <= 0) {
        m_fCurrentPercent = 1.0f;
        m_fCurrentFrame = 0.0f;
    } else {
        // With dt = 1/60 and scale 1 the frame grows by 1; at span 10 a frame of 12 gives percent
        // 1.2 and wraps to 2, so the percent can pass 1 and signal the end.
        m_fCurrentFrame += m_fProcessScale * (dt / m_fAnimationInternal);
        m_fCurrentPercent = m_fCurrentFrame / m_iSpanFrames;
        m_fCurrentFrame = std::fmod(m_fCurrentFrame, static_cast<float>(m_iSpanFrames));
    }
    updateHandler();
}

void LKProcessBase::gotoFrame(int frameIndex)
{
    // Jumping skips the blend-in phase: the lead-in loop type becomes the looping one and no-loop
    // becomes ANIMATION_MAX, with the span set to the body length.
    if (m_eLoopType == ANIMATION_TO_LOOP_FRONT)
        m_eLoopType = ANIMATION_LOOP_FRONT;
    else if (m_eLoopType == ANIMATION_NO_LOOP)
        m_eLoopType = ANIMATION_MAX;
    m_iCurFrameIndex = frameIndex;
    m_iSpanFrames = m_iTweenDuration;
}

int LKProcessBase::getCurrentFrameIndex()
{
    // With raw duration 11 and percent 0.5 the index is 10 × 0.5 = 5.
    float index = (m_iRawDuration - 1) * m_fCurrentPercent;
    // Never convert a value outside int's range (or not finite) to int.
    m_iCurFrameIndex = std::isfinite(index) && std::fabs(index) < 2.0e9f ? static_cast<int>(index) : 0;
    return m_iCurFrameIndex;
}

} // namespace lark::extension
