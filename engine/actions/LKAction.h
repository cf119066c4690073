#pragma once
// The root of all actions, the base of actions with a duration, and the speed wrapper.
//
// Contract: startWithTarget once, then step every frame until isDone, then stop. Composite actions
// drive inner actions through update with a normalised time (0 at the start, 1 at the end).

#include "base/LKObject.h"

namespace lark {

class LKActionInterval;
class LKNode;

// The tag of an action nobody looks for.
constexpr int kLKActionTagInvalid = -1;

class LKAction : public LKObject {
public:
    LKAction();
    ~LKAction() override;

    // Copies carry the tag but no target.
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    virtual bool isDone();
    virtual void startWithTarget(LKNode* target);
    // Clears the target; the start target stays.
    virtual void stop();
    virtual void step(float dt);

    LKNode* getTarget() const { return m_pTarget; }
    void setTarget(LKNode* target) { m_pTarget = target; }
    // The node the action was last started on; the action manager finds the action through it.
    LKNode* getStartTarget() const { return m_pStartTarget; }
    void setStartTarget(LKNode* startTarget) { m_pStartTarget = startTarget; }
    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }

protected:
    // Neither target is retained: the action manager holds the target while it has actions.
    LKNode* m_pStartTarget;
    LKNode* m_pTarget;
    int m_nTag;
};

class LKFiniteTimeAction : public LKAction {
public:
    LKFiniteTimeAction();

    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }

    // A new autoreleased action that plays this one backwards, or null when there is none.
    virtual LKFiniteTimeAction* reverse();

protected:
    float m_fDuration;
};

// Steps its inner interval action with each frame's delta time multiplied by a factor. Works only
// where it is stepped, that is directly under the action manager.
class LKSpeed : public LKAction {
public:
    LKSpeed();
    ~LKSpeed() override;

    // Null for a null action.
    static LKSpeed* create(LKActionInterval* action, float speed);
    bool initWithAction(LKActionInterval* action, float speed);

    float getSpeed() const { return m_fSpeed; }
    void setSpeed(float speed) { m_fSpeed = speed; }

    LKObject* copyWithZone(LKZone* zone) override;
    bool isDone() override;
    void startWithTarget(LKNode* target) override;
    void stop() override;
    void step(float dt) override;
    // Null when the inner action has no reverse.
    virtual LKSpeed* reverse();

protected:
    float m_fSpeed;
    LKActionInterval* m_pInnerAction;
};

} // namespace lark
