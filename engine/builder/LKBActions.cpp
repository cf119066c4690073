/*
 * Extra actions for scene-builder timelines: setting a sprite frame, playing a sound, turning on
 * one axis and jumping to an eased action's end. Each factory allocates the action, sets its
 * fields and autoreleases it. Each copyWithZone goes through copyActionWithZone with a lambda that
 * copies this action's own fields onto the new copy.
 */
#include "builder/LKBActions.h"

#include "actions/LKActionCopy.h"
#include "audio/SimpleAudioEngine.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrame.h"
#include "scene/LKNode.h"

namespace lark::extension {

LKBSetSpriteFrame::~LKBSetSpriteFrame()
{
    if (m_pSpriteFrame)
        m_pSpriteFrame->release();
}

LKBSetSpriteFrame* LKBSetSpriteFrame::create(LKSpriteFrame* frame)
{
    LKBSetSpriteFrame* action = new LKBSetSpriteFrame();
    if (frame)
        frame->retain();
    action->m_pSpriteFrame = frame;
    action->autorelease();
    return action;
}

LKObject* LKBSetSpriteFrame::copyWithZone(LKZone* zone)
{
    // The source frame is retained before the copy's old frame is released, so a copy already
    // holding the same frame never drops it to zero in between.
    return copyActionWithZone<LKBSetSpriteFrame, LKActionInstant>(this, zone, [this](LKBSetSpriteFrame* copy) {
        if (m_pSpriteFrame)
            m_pSpriteFrame->retain();
        if (copy->m_pSpriteFrame)
            copy->m_pSpriteFrame->release();
        copy->m_pSpriteFrame = m_pSpriteFrame;
    });
}

void LKBSetSpriteFrame::update(float)
{
    // Targets that are not sprites, or a null frame, leave the action doing nothing.
    if (LKSprite* sprite = dynamic_cast<LKSprite*>(m_pTarget); sprite && m_pSpriteFrame)
        sprite->setDisplayFrame(m_pSpriteFrame);
}

LKBSoundEffect* LKBSoundEffect::actionWithSoundFile(const std::string& file, float pitch, float pan, float gain)
{
    LKBSoundEffect* action = new LKBSoundEffect();
    action->m_sSoundFile = file;
    action->m_fPitch = pitch;
    action->m_fPan = pan;
    action->m_fGain = gain;
    action->autorelease();
    return action;
}

LKObject* LKBSoundEffect::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKBSoundEffect, LKActionInstant>(this, zone, [this](LKBSoundEffect* copy) {
        copy->m_sSoundFile = m_sSoundFile;
        copy->m_fPitch = m_fPitch;
        copy->m_fPan = m_fPan;
        copy->m_fGain = m_fGain;
    });
}

void LKBSoundEffect::update(float)
{
    // Only the file name reaches the audio engine, and it is played once without looping.
    LarkSound::SimpleAudioEngine::sharedEngine()->playEffect(m_sSoundFile.c_str(), false);
}

LKBRotateTo* LKBRotateTo::create(float duration, float angle, Axis axis)
{
    LKBRotateTo* action = new LKBRotateTo();
    action->initWithDuration(duration);
    action->m_fDstAngle = angle;
    action->m_axis = axis;
    action->autorelease();
    return action;
}

LKObject* LKBRotateTo::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKBRotateTo, LKActionInterval>(this, zone, [this](LKBRotateTo* copy) {
        copy->initWithDuration(m_fDuration);
        copy->m_fDstAngle = m_fDstAngle;
        copy->m_axis = m_axis;
    });
}

void LKBRotateTo::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The start angle is read when the action starts, not when it is created, so a copy run later
    // begins from the node's angle at that time.
    m_fStartAngle = m_axis == kRotationX ? target->getRotationX()
        : m_axis == kRotationY           ? target->getRotationY()
                                         : target->getRotation();
}

void LKBRotateTo::update(float time)
{
    if (!m_pTarget)
        return;
    // A plain linear blend: from 350 to 10 at time 0.5 gives 180, passing back through most of the
    // circle.
    const float angle = m_fStartAngle + time * (m_fDstAngle - m_fStartAngle);
    if (m_axis == kRotationX)
        m_pTarget->setRotationX(angle);
    else if (m_axis == kRotationY)
        m_pTarget->setRotationY(angle);
    else
        m_pTarget->setRotation(angle);
}

LKBEaseInstant* LKBEaseInstant::create(LKActionInterval* action)
{
    LKBEaseInstant* ease = new LKBEaseInstant();
    if (!ease->initWithAction(action)) {
        delete ease;
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

LKObject* LKBEaseInstant::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKBEaseInstant, LKActionEase>(this, zone, [](LKBEaseInstant*) {});
}

void LKBEaseInstant::update(float time)
{
    // Negative times give the start; any other time, including 0, gives the inner action's end
    // value.
    m_pInner->update(time < 0 ? 0 : 1);
}

} // namespace lark::extension
