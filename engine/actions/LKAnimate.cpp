/*
 * Plays an animation's frames on a sprite target. Init turns each frame's delay units into a start
 * time within one loop. Start remembers the sprite's frame when the animation asks for it to be
 * restored. Each update scales time by the loop count and shows every frame whose start time has
 * passed, and stop puts the remembered frame back. The action retains its animation and the
 * remembered frame, and releases them on destruction or replacement.
 */
#include "actions/LKAnimate.h"

#include "actions/LKActionCopy.h"
#include "base/LKArray.h"
#include "render/LKAnimation.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrame.h"

#include <cmath>

namespace lark {

namespace {

// Null for an entry that is not an animation frame; every caller stops walking at the first such
// entry.
LKAnimationFrame* frameAt(LKArray* frames, unsigned int index)
{
    return dynamic_cast<LKAnimationFrame*>(frames->objectAtIndex(index));
}

} // namespace

LKAnimate::LKAnimate()
    : m_pAnimation(nullptr)
    , m_nNextFrame(0)
    , m_pOrigFrame(nullptr)
    , m_uExecutedLoops(0)
{
}

LKAnimate::~LKAnimate()
{
    if (m_pAnimation)
        m_pAnimation->release();
    if (m_pOrigFrame)
        m_pOrigFrame->release();
}

LKAnimate* LKAnimate::create(LKAnimation* animation)
{
    auto* animate = new LKAnimate();
    return autoreleasedIfInit(animate, animate->initWithAnimation(animation));
}

bool LKAnimate::initWithAnimation(LKAnimation* animation)
{
    if (!animation)
        return false;
    const float singleDuration = animation->getDuration();
    // Covers all loops, so a 2-second animation with 3 loops runs for 6 seconds.
    LKActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    m_nNextFrame = 0;
    setAnimation(animation);
    if (m_pOrigFrame)
        m_pOrigFrame->release();
    m_pOrigFrame = nullptr;
    m_uExecutedLoops = 0;

    m_splitTimes.clear();
    LKArray* frames = animation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    m_splitTimes.reserve(count);
    const float totalUnits = animation->getTotalDelayUnits();
    // Without any time to share, every frame waits for the final update instead of dividing by zero.
    const bool timed = singleDuration > 0 && totalUnits > 0;
    const float unit = timed ? singleDuration / totalUnits : 0;
    float accumulated = 0;
    for (unsigned int i = 0; i < count; ++i) {
        LKAnimationFrame* frame = frameAt(frames, i);
        // Split times end at the first entry that is not a frame, so no later frame is ever shown.
        if (!frame)
            break;
        // Frame i starts at this fraction of one loop. Delay units 1, 2 and 1 over 2 seconds give
        // a unit of 0.5 and split times 0, 0.25 and 0.75.
        m_splitTimes.push_back(timed ? accumulated * unit / singleDuration : 1.0f);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

LKObject* LKAnimate::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKAnimate, LKActionInterval>(this, zone, [this](LKAnimate* copy) {
        if (!m_pAnimation)
            return;
        // The copy plays its own copy of the animation; initWithAnimation retains it, so the
        // reference from copy() is dropped here.
        auto* animation = static_cast<LKAnimation*>(m_pAnimation->copy());
        copy->initWithAnimation(animation);
        animation->release();
    });
}

void LKAnimate::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (m_pOrigFrame)
        m_pOrigFrame->release();
    m_pOrigFrame = nullptr;
    auto* sprite = dynamic_cast<LKSprite*>(target);
    // The shown frame is retained so it survives the frames the animation sets, and it is released
    // at the next start or on destruction.
    if (sprite && m_pAnimation->getRestoreOriginalFrame()) {
        m_pOrigFrame = sprite->displayFrame();
        if (m_pOrigFrame)
            m_pOrigFrame->retain();
    }
    // Resetting the frame index and loop count lets the same action run again from its first
    // frame.
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void LKAnimate::stop()
{
    // Puts back the frame remembered at start before the base class detaches the target.
    if (m_pAnimation->getRestoreOriginalFrame() && m_pTarget) {
        if (auto* sprite = dynamic_cast<LKSprite*>(m_pTarget))
            sprite->setDisplayFrame(m_pOrigFrame);
    }
    LKActionInterval::stop();
}

void LKAnimate::update(float t)
{
    auto* sprite = dynamic_cast<LKSprite*>(m_pTarget);
    if (!sprite)
        return;
    // At t 1 no scaling happens, so every remaining timed frame is shown and the sprite ends on
    // the last frame.
    if (t < 1.0f) {
        // With 3 loops, t 0.5 becomes 1.5, which gives loop index 1 and 0.5 within the loop.
        t *= static_cast<float>(m_pAnimation->getLoops());
        // One loop step per update, however many loops the frame time spans.
        const unsigned int loop = static_cast<unsigned int>(t);
        if (loop > m_uExecutedLoops) {
            // Each new loop starts again from the first frame.
            m_nNextFrame = 0;
            m_uExecutedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }

    LKArray* frames = m_pAnimation->getFrames();
    // Frames appended to the animation after creation have no split time and are not shown.
    const unsigned int count = frames ? frames->count() : 0;
    const unsigned int timed = static_cast<unsigned int>(m_splitTimes.size());
    // Resumes after the last frame shown. When several split times pass in one update, each frame
    // is set in turn and the last of them stays.
    for (unsigned int i = static_cast<unsigned int>(m_nNextFrame); i < count && i < timed; ++i) {
        if (m_splitTimes[i] > t)
            break;
        LKAnimationFrame* frame = frameAt(frames, i);
        if (!frame)
            break;
        sprite->setDisplayFrame(frame->getSpriteFrame());
        m_nNextFrame = static_cast<int>(i) + 1;
    }
}

LKActionInterval* LKAnimate::reverse()
{
    LKArray* frames = m_pAnimation->getFrames();
    LKArray* reversed = LKArray::createWithCapacity(frames ? frames->count() : 0);
    if (frames) {
        // Walks from the last frame to the first. The array retains each copy, so the reference
        // from copy() is dropped.
        for (unsigned int i = frames->count(); i-- > 0;) {
            LKAnimationFrame* frame = frameAt(frames, i);
            if (!frame)
                break;
            auto* frameCopy = static_cast<LKAnimationFrame*>(frame->copy());
            reversed->addObject(frameCopy);
            frameCopy->release();
        }
    }
    LKAnimation* animation
        = LKAnimation::create(reversed, m_pAnimation->getDelayPerUnit(), m_pAnimation->getLoops());
    // The delay per unit, the loop count and the restore flag carry over, so only the frame order
    // changes.
    animation->setRestoreOriginalFrame(m_pAnimation->getRestoreOriginalFrame());
    return LKAnimate::create(animation);
}

LKAnimation* LKAnimate::getAnimation()
{
    return m_pAnimation;
}

void LKAnimate::setAnimation(LKAnimation* animation)
{
    // The action cannot run without an animation, so null is refused.
    if (!animation || animation == m_pAnimation)
        return;
    // The new animation is retained before the old one is released.
    if (animation)
        animation->retain();
    if (m_pAnimation)
        m_pAnimation->release();
    m_pAnimation = animation;
}

} // namespace lark
