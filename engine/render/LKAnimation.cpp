/*
 * Builds animations from reference-counted frames. An LKAnimationFrame retains one sprite frame
 * and an optional user-info dictionary. An LKAnimation retains an array of such frames, the sum of
 * their delay units, the seconds per unit and a loop count. The init methods rebuild the array
 * from scratch, either wrapping bare sprite frames as 1-unit frames or adopting given animation
 * frames, and add up each frame's units as it goes in. Copying a frame copies its contents, while
 * copying an animation shares its frames.
 */
#include "render/LKAnimation.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "render/LKSpriteFrame.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"

namespace lark {

// Animation frames

LKAnimationFrame::LKAnimationFrame()
    : m_pSpriteFrame(nullptr)
    , m_fDelayUnits(0.0f)
    , m_pUserInfo(nullptr)
{
}

LKAnimationFrame::~LKAnimationFrame()
{
    if (m_pSpriteFrame)
        m_pSpriteFrame->release();
    if (m_pUserInfo)
        m_pUserInfo->release();
}

bool LKAnimationFrame::initWithSpriteFrame(
    LKSpriteFrame* spriteFrame, float delayUnits, LKDictionary* userInfo)
{
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

// Retains the new value before releasing the old, and returns early on the same pointer, so
// re-setting the held value cannot free it; setUserInfo and setFrames follow the same order.
void LKAnimationFrame::setSpriteFrame(LKSpriteFrame* spriteFrame)
{
    if (spriteFrame == m_pSpriteFrame)
        return;
    if (spriteFrame)
        spriteFrame->retain();
    if (m_pSpriteFrame)
        m_pSpriteFrame->release();
    m_pSpriteFrame = spriteFrame;
}

void LKAnimationFrame::setUserInfo(LKDictionary* userInfo)
{
    if (userInfo == m_pUserInfo)
        return;
    if (userInfo)
        userInfo->retain();
    if (m_pUserInfo)
        m_pUserInfo->release();
    m_pUserInfo = userInfo;
}

// The copies arrive with one reference each, and initWithSpriteFrame retains them again, so they
// are released here to leave the new frame as their holder.
LKObject* LKAnimationFrame::copyWithZone(LKZone*)
{
    auto* copy = new LKAnimationFrame();
    LKObject* spriteFrame = m_pSpriteFrame ? m_pSpriteFrame->copy() : nullptr;
    LKObject* userInfo = m_pUserInfo ? m_pUserInfo->copy() : nullptr;
    copy->initWithSpriteFrame(
        static_cast<LKSpriteFrame*>(spriteFrame), m_fDelayUnits, static_cast<LKDictionary*>(userInfo));
    if (spriteFrame)
        spriteFrame->release();
    if (userInfo)
        userInfo->release();
    return copy;
}

// Animations

LKAnimation::LKAnimation()
    : m_fTotalDelayUnits(0.0f)
    , m_fDelayPerUnit(0.0f)
    , m_pFrames(nullptr)
    , m_bRestoreOriginalFrame(false)
    , m_uLoops(0)
{
}

LKAnimation::~LKAnimation()
{
    if (m_pFrames)
        m_pFrames->release();
}

LKAnimation* LKAnimation::create()
{
    auto* animation = new LKAnimation();
    animation->init();
    animation->autorelease();
    return animation;
}

LKAnimation* LKAnimation::createWithSpriteFrames(LKArray* spriteFrames, float delayPerUnit)
{
    auto* animation = new LKAnimation();
    animation->initWithSpriteFrames(spriteFrames, delayPerUnit);
    animation->autorelease();
    return animation;
}

LKAnimation* LKAnimation::create(LKArray* animationFrames, float delayPerUnit, unsigned int loops)
{
    auto* animation = new LKAnimation();
    animation->initWithAnimationFrames(animationFrames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool LKAnimation::init()
{
    return initWithSpriteFrames(nullptr, 0.0f);
}

bool LKAnimation::initWithSpriteFrames(LKArray* spriteFrames, float delayPerUnit)
{
    // Starts at one loop and zero units; addSpriteFrame then adds 1 unit per frame, so three
    // sprite frames at 0.1 give 3 units and a duration of 0.3 s.
    m_uLoops = 1;
    m_fDelayPerUnit = delayPerUnit;
    m_fTotalDelayUnits = 0.0f;
    // The array is set before the loop because addSpriteFrame appends to m_pFrames; setFrames
    // retains it and the creation reference is dropped.
    LKArray* frames = new LKArray(spriteFrames ? spriteFrames->count() : 0);
    setFrames(frames);
    frames->release();
    if (spriteFrames) {
        LKObject* object = nullptr;
        LKARRAY_FOREACH(spriteFrames, object)
        {
            // Scripts may hand in arrays of anything: only sprite frames count.
            if (auto* spriteFrame = dynamic_cast<LKSpriteFrame*>(object))
                addSpriteFrame(spriteFrame);
        }
    }
    return true;
}

bool LKAnimation::initWithAnimationFrames(LKArray* animationFrames, float delayPerUnit, unsigned int loops)
{
    m_fDelayPerUnit = delayPerUnit;
    // The loop count is taken as given, so 0 is stored as 0.
    m_uLoops = loops;
    m_fTotalDelayUnits = 0.0f;
    LKArray* frames = new LKArray(animationFrames ? animationFrames->count() : 0);
    if (animationFrames) {
        LKObject* object = nullptr;
        LKARRAY_FOREACH(animationFrames, object)
        {
            // Objects that are not animation frames are skipped and add no units. The frames
            // themselves go into the new array uncopied, so it shares them with the source.
            if (auto* frame = dynamic_cast<LKAnimationFrame*>(object)) {
                frames->addObject(frame);
                m_fTotalDelayUnits += frame->getDelayUnits();
            }
        }
    }
    setFrames(frames);
    frames->release();
    return true;
}

void LKAnimation::addSpriteFrame(LKSpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return;
    // Only reached when no array was set; its creation reference becomes the one the destructor
    // releases.
    if (!m_pFrames) {
        m_pFrames = new LKArray(1);
    }
    auto* frame = new LKAnimationFrame();
    // Each sprite frame added this way counts as exactly 1 delay unit and has no user info.
    frame->initWithSpriteFrame(spriteFrame, 1.0f, nullptr);
    m_pFrames->addObject(frame);
    frame->release();
    m_fTotalDelayUnits += 1.0f;
}

void LKAnimation::addSpriteFrameWithTexture(LKTexture2D* texture, const LKRect& rect)
{
    if (!texture)
        return;
    addSpriteFrame(LKSpriteFrame::createWithTexture(texture, rect));
}

void LKAnimation::addSpriteFrameWithFileName(const char* fileName)
{
    if (!fileName)
        return;
    LKTexture2D* texture = LKTextureCache::sharedTextureCache()->addImage(fileName);
    if (!texture)
        return;
    // The whole texture becomes the frame: a 64x32 content size gives the rect (0, 0, 64, 32).
    const LKSize size = texture->getContentSize();
    addSpriteFrame(LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, size.width, size.height)));
}

float LKAnimation::getDuration()
{
    // For example, 4 units at 0.25 seconds per unit give 1.0 second.
    return m_fTotalDelayUnits * m_fDelayPerUnit;
}

void LKAnimation::setFrames(LKArray* frames)
{
    if (frames == m_pFrames)
        return;
    if (frames)
        frames->retain();
    if (m_pFrames)
        m_pFrames->release();
    // m_fTotalDelayUnits is left as it was, not recomputed from the new array.
    m_pFrames = frames;
}

LKObject* LKAnimation::copyWithZone(LKZone*)
{
    auto* copy = new LKAnimation();
    // The copy gets the same frame objects and recomputes its total from them;
    // restoreOriginalFrame is not an init argument, so it is set separately.
    copy->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    copy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return copy;
}

} // namespace lark
