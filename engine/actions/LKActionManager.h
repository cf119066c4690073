#pragma once
// Runs every action: keeps each target's actions, starts them when added, steps them once per frame
// and stops and drops them when done. Actions may add and remove actions, their own included, while
// they are being stepped.

#include "base/LKObject.h"

namespace lark {

class LKAction;
class LKNode;
class LKSet;
struct _hashElement;

class LKActionManager : public LKObject {
public:
    LKActionManager();
    ~LKActionManager() override;

    // Starts the action on the target. `paused` counts only for a target without actions yet.
    void addAction(LKAction* action, LKNode* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(LKObject* target);
    // Removes the action from the list of the target it was started on.
    void removeAction(LKAction* action);
    void removeActionByTag(unsigned int tag, LKObject* target);
    LKAction* getActionByTag(unsigned int tag, LKObject* target);
    unsigned int numberOfRunningActionsInTarget(LKObject* target);

    void pauseTarget(LKObject* target);
    void resumeTarget(LKObject* target);
    // Pauses every running target and returns them (autoreleased) for resumeTargets.
    LKSet* pauseAllRunningActions();
    void resumeTargets(LKSet* targets);

    // The frame step, called by the scheduler.
    void update(float dt) override;

private:
    void removeActionAtIndex(unsigned int index, _hashElement* element);
    void deleteHashElement(_hashElement* element);
    void actionAllocWithHashElement(_hashElement* element);

    _hashElement* m_pTargets;
    _hashElement* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
};

} // namespace lark
