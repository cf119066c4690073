#pragma once
// Plays one bone's track of the current movement: finds the key frames around the current time,
// eases between them and writes the pose into the bone's tween data.

#include "studio/LKProcessBase.h"

namespace lark::extension {

class LKArmatureAnimation;
class LKBone;
class LKFrameData;
class LKMovementBoneData;

class LKTween : public LKProcessBase {
public:
    static LKTween* create(LKBone* bone);

    LKTween();
    ~LKTween() override;

    virtual bool init(LKBone* bone);
    virtual void play(LKMovementBoneData* movementBoneData, int blendInFrames, int bodyFrames, int loop,
                      int tweenEasing);
    using LKProcessBase::play;
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual float updateFrameData(float currentPercent);
    virtual void setBetween(LKFrameData* from, LKFrameData* to, bool limit = true);
    virtual LKFrameData* tweenNodeTo(float percent, LKFrameData* node = nullptr);
    virtual void tweenColorTo(float percent, LKFrameData* node);
    virtual void arriveKeyFrame(LKFrameData* keyFrameData);
    virtual LKMovementBoneData* getMovementBoneData() const { return m_pMovementBoneData; }
    virtual void setMovementBoneData(LKMovementBoneData* data) { m_pMovementBoneData = data; }

    void updateHandler() override;

    LKArmatureAnimation* getAnimation() const { return m_pAnimation; }
    void setAnimation(LKArmatureAnimation* animation) { m_pAnimation = animation; }

    LKFrameData* getFromFrame() const { return m_pFrom; }
    LKFrameData* getBetweenFrame() const { return m_pBetween; }
    int getFrameEasing() const { return m_eFrameTweenEasing; }

    // The player the tween reports to; plain pointer, set by init and by the bone's armature.
    LKArmatureAnimation* m_pAnimation = nullptr;

protected:
    LKMovementBoneData* m_pMovementBoneData = nullptr;
    LKFrameData* m_pTweenData = nullptr;
    LKFrameData* m_pFrom = nullptr;
    LKFrameData* m_pTo = nullptr;
    LKFrameData* m_pBetween = nullptr;
    LKBone* m_pBone = nullptr;
    int m_eFrameTweenEasing = Linear;
    int m_iBetweenDuration = 0;
    int m_iTotalDuration = 0;
    int m_iFromIndex = 0;
    int m_iToIndex = 0;
    bool m_bPassLastFrame = false;
};

} // namespace lark::extension
