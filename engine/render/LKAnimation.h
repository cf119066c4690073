#pragma once
// A sequence of sprite frames, each shown for a number of time units, with optional user information.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

namespace lark {

class LKArray;
class LKDictionary;
class LKSpriteFrame;
class LKTexture2D;

class LKAnimationFrame : public LKObject {
public:
    LKAnimationFrame();
    ~LKAnimationFrame() override;

    bool initWithSpriteFrame(LKSpriteFrame* spriteFrame, float delayUnits, LKDictionary* userInfo);

    virtual LKSpriteFrame* getSpriteFrame() { return m_pSpriteFrame; }
    virtual void setSpriteFrame(LKSpriteFrame* spriteFrame);
    virtual float getDelayUnits() { return m_fDelayUnits; }
    virtual void setDelayUnits(float delayUnits) { m_fDelayUnits = delayUnits; }
    virtual LKDictionary* getUserInfo() { return m_pUserInfo; }
    virtual void setUserInfo(LKDictionary* userInfo);

    // Copies the sprite frame and the user info.
    LKObject* copyWithZone(LKZone* zone) override;

    LKAnimationFrame(const LKAnimationFrame&) = delete;
    LKAnimationFrame& operator=(const LKAnimationFrame&) = delete;

protected:
    LKSpriteFrame* m_pSpriteFrame;
    float m_fDelayUnits;
    LKDictionary* m_pUserInfo;
};

class LKAnimation : public LKObject {
public:
    LKAnimation();
    ~LKAnimation() override;

    // Empty, delay per unit 0, one loop.
    static LKAnimation* create();
    // One animation frame of 1 delay unit for each sprite frame.
    static LKAnimation* createWithSpriteFrames(LKArray* spriteFrames, float delayPerUnit = 0.0f);
    // The same animation frames, not copies.
    static LKAnimation* create(LKArray* animationFrames, float delayPerUnit, unsigned int loops);

    bool init();
    bool initWithSpriteFrames(LKArray* spriteFrames, float delayPerUnit = 0.0f);
    bool initWithAnimationFrames(LKArray* animationFrames, float delayPerUnit, unsigned int loops);

    void addSpriteFrame(LKSpriteFrame* spriteFrame);
    // The rect in points.
    void addSpriteFrameWithTexture(LKTexture2D* texture, const LKRect& rect);
    // The whole image; nothing when it does not load.
    void addSpriteFrameWithFileName(const char* fileName);

    virtual float getTotalDelayUnits() { return m_fTotalDelayUnits; }
    virtual float getDelayPerUnit() { return m_fDelayPerUnit; }
    virtual void setDelayPerUnit(float delayPerUnit) { m_fDelayPerUnit = delayPerUnit; }
    // Seconds: total delay units x delay per unit.
    virtual float getDuration();
    virtual LKArray* getFrames() { return m_pFrames; }
    virtual void setFrames(LKArray* frames);
    virtual bool getRestoreOriginalFrame() { return m_bRestoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool restoreOriginalFrame)
    {
        m_bRestoreOriginalFrame = restoreOriginalFrame;
    }
    virtual unsigned int getLoops() { return m_uLoops; }
    virtual void setLoops(unsigned int loops) { m_uLoops = loops; }

    // Shares the animation frames.
    LKObject* copyWithZone(LKZone* zone) override;

    LKAnimation(const LKAnimation&) = delete;
    LKAnimation& operator=(const LKAnimation&) = delete;

protected:
    float m_fTotalDelayUnits;
    float m_fDelayPerUnit;
    LKArray* m_pFrames;
    bool m_bRestoreOriginalFrame;
    unsigned int m_uLoops;
};

} // namespace lark
