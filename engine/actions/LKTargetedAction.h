#pragma once
// Runs an inner action on a fixed node rather than on the node it is run on, so that one sequence
// can animate several nodes in turn.

#include "actions/LKActionInterval.h"

namespace lark {

class LKTargetedAction : public LKActionInterval {
public:
    LKTargetedAction();
    ~LKTargetedAction() override;

    // The node may be given later, before the action starts; null for a null action.
    static LKTargetedAction* create(LKNode* target, LKFiniteTimeAction* action);
    bool initWithTarget(LKNode* target, LKFiniteTimeAction* action);

    LKObject* copyWithZone(LKZone* zone) override;
    // Without a forced target the inner action is not started and the run changes nothing.
    void startWithTarget(LKNode* target) override;
    // Stops the inner action only; this action's own target stays set.
    void stop() override;
    void update(float t) override;

    virtual LKNode* getForcedTarget();
    virtual void setForcedTarget(LKNode* forcedTarget);

protected:
    LKNode* m_pForcedTarget;
    LKFiniteTimeAction* m_pAction;
    // Whether the inner action was started by the current run, so that it is only updated then.
    bool m_bInnerStarted;
};

} // namespace lark
