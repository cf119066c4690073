#pragma once
// Plays a frame animation on a sprite: each frame shows for its share of the time, for the
// animation's number of loops, and the sprite's earlier frame comes back when the animation asks.

#include "actions/LKActionInterval.h"

#include <vector>

namespace lark {

class LKAnimation;
class LKSpriteFrame;

class LKAnimate : public LKActionInterval {
public:
    LKAnimate();
    ~LKAnimate() override;

    // Null for a null animation.
    static LKAnimate* create(LKAnimation* animation);
    bool initWithAnimation(LKAnimation* animation);

    LKObject* copyWithZone(LKZone* zone) override;
    // The target must be a sprite; any other node is left alone.
    void startWithTarget(LKNode* target) override;
    void stop() override;
    void update(float t) override;
    LKActionInterval* reverse() override;

    virtual LKAnimation* getAnimation();
    // A null animation is ignored. The frames must not change after creation.
    virtual void setAnimation(LKAnimation* animation);

protected:
    LKAnimation* m_pAnimation;
    // Entry i is the normalised time within one loop at which frame i begins.
    std::vector<float> m_splitTimes;
    int m_nNextFrame;
    LKSpriteFrame* m_pOrigFrame;
    unsigned int m_uExecutedLoops;
};

} // namespace lark
