/*
 * Keeps one record per target in a uthash table keyed by the target's address. Each record retains
 * its target and holds the target's actions in start order, a pause flag and the state of the loop
 * that is stepping them. addAction makes a record on first use and starts the action; update walks
 * the records, steps every action of each unpaused target, and stops and removes those that are
 * done. Removal while stepping relies on two flags: the action being stepped is retained until its
 * step returns, and the record being stepped is deleted only once update has finished with it.
 */
#include "actions/LKActionManager.h"

#include "actions/LKAction.h"
#include "base/ArrayStorage.h"
#include "base/LKSet.h"
#include "scene/LKNode.h"

#include <cstdio>
#include <cstdlib>
#include <uthash.h>

namespace lark {

// actionIndex and currentAction are update's loop position and the action it is stepping;
// currentActionSalvaged records that this action was removed and retained meanwhile, so update
// owes it one release.
struct _hashElement {
    lkArray* actions;
    LKObject* target;
    unsigned int actionIndex;
    LKAction* currentAction;
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

LKActionManager::LKActionManager()
    : m_pTargets(nullptr)
    , m_pCurrentTarget(nullptr)
    , m_bCurrentTargetSalvaged(false)
{
}

LKActionManager::~LKActionManager()
{
    removeAllActions();
}

void LKActionManager::deleteHashElement(_hashElement* element)
{
    // Unlinked first, so that whatever the releases below set off cannot find it again.
    HASH_DEL(m_pTargets, element);
    lkArray* actions = element->actions;
    LKObject* target = element->target;
    // The record came from calloc in addAction, so it goes back with free; the target is released
    // last, balancing the retain addAction took.
    free(element);
    lkArrayFree(actions);
    target->release();
}

void LKActionManager::actionAllocWithHashElement(_hashElement* element)
{
    // Capacity starts at 4 and doubles when the array is full (4, 8, 16), so there is always room
    // for the append that follows.
    if (!element->actions)
        element->actions = lkArrayNew(4);
    else if (element->actions->num == element->actions->max)
        lkArrayDoubleCapacity(element->actions);
}

void LKActionManager::removeActionAtIndex(unsigned int index, _hashElement* element)
{
    LKAction* action = static_cast<LKAction*>(element->actions->arr[index]);

    // An action removed during its own step stays alive until the step returns.
    if (action == element->currentAction && !element->currentActionSalvaged) {
        action->retain();
        element->currentActionSalvaged = true;
    }

    lkArrayRemoveObjectAtIndex(element->actions, index, false);
    action->release();

    // Keeps the running loop on the action that moved into this position (wraps from 0 on purpose).
    if (element->actionIndex >= index)
        element->actionIndex--;

    // An emptied record that update is still walking is only marked; update deletes it after its
    // actions have run, if it is still empty then.
    if (element->actions->num == 0) {
        if (m_pCurrentTarget == element)
            m_bCurrentTargetSalvaged = true;
        else
            deleteHashElement(element);
    }
}

void LKActionManager::pauseTarget(LKObject* target)
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (element)
        element->paused = true;
}

void LKActionManager::resumeTarget(LKObject* target)
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (element)
        element->paused = false;
}

LKSet* LKActionManager::pauseAllRunningActions()
{
    // Only targets not already paused are collected, so resumeTargets later leaves alone the ones
    // that were paused before this call.
    LKSet* paused = LKSet::create();
    for (_hashElement* element = m_pTargets; element != nullptr;
         element = static_cast<_hashElement*>(element->hh.next)) {
        if (!element->paused) {
            element->paused = true;
            paused->addObject(element->target);
        }
    }
    return paused;
}

void LKActionManager::resumeTargets(LKSet* targets)
{
    // A null set is ignored, and resumeTarget ignores targets in it that no longer have a record.
    if (!targets)
        return;
    for (LKSetIterator it = targets->begin(); it != targets->end(); ++it)
        resumeTarget(*it);
}

void LKActionManager::addAction(LKAction* action, LKNode* target, bool paused)
{
    if (!action || !target)
        return;

    // Records are keyed by the object's address, the one the other operations are given.
    LKObject* key = target;
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &key, element);
    // The list is not searched for the action: adding the same action twice appends it again and
    // starts it again.
    if (!element) {
        element = static_cast<_hashElement*>(calloc(1, sizeof(_hashElement)));
        if (!element) {
            fprintf(stderr, "Lark: out of memory in the action manager\n");
            exit(-1);
        }
        element->paused = paused;
        key->retain();
        element->target = key;
        // The table key is the record's target field, the same address the lookups pass as
        // &target.
        HASH_ADD_PTR(m_pTargets, target, element);
    }

    actionAllocWithHashElement(element);
    lkArrayAppendObject(element->actions, action);
    action->startWithTarget(target);
}

void LKActionManager::removeAllActions()
{
    // The next record is read before the call, which may delete this one.
    for (_hashElement* element = m_pTargets; element != nullptr;) {
        _hashElement* next = static_cast<_hashElement*>(element->hh.next);
        removeAllActionsFromTarget(element->target);
        element = next;
    }
}

void LKActionManager::removeAllActionsFromTarget(LKObject* target)
{
    if (!target)
        return;

    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (!element)
        return;

    // The array is checked so the salvage applies only while the action being stepped is still
    // listed; once salvaged, update releases it after its step.
    if (element->currentAction && !element->currentActionSalvaged
        && lkArrayContainsObject(element->actions, element->currentAction)) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    lkArrayRemoveAllObjects(element->actions);

    if (m_pCurrentTarget == element)
        m_bCurrentTargetSalvaged = true;
    else
        deleteHashElement(element);
}

void LKActionManager::removeAction(LKAction* action)
{
    if (!action)
        return;

    LKObject* target = action->getStartTarget();
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (!element)
        return;

    unsigned int index = lkArrayGetIndexOfObject(element->actions, action);
    // UINT_MAX marks an action not in the target's list, and then nothing is removed.
    if (index != UINT_MAX)
        removeActionAtIndex(index, element);
}

void LKActionManager::removeActionByTag(unsigned int tag, LKObject* target)
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (!element)
        return;

    lkArray* actions = element->actions;
    for (unsigned int i = 0; i < actions->num; ++i) {
        LKAction* action = static_cast<LKAction*>(actions->arr[i]);
        // Only the first action with the tag that was started on this target is removed.
        if (action->getTag() == static_cast<int>(tag) && action->getStartTarget() == target) {
            removeActionAtIndex(i, element);
            return;
        }
    }
}

LKAction* LKActionManager::getActionByTag(unsigned int tag, LKObject* target)
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    if (!element)
        return nullptr;

    lkArray* actions = element->actions;
    for (unsigned int i = 0; i < actions->num; ++i) {
        LKAction* action = static_cast<LKAction*>(actions->arr[i]);
        // Returns the first action with the tag, whatever target it was started on.
        if (action->getTag() == static_cast<int>(tag))
            return action;
    }
    return nullptr;
}

unsigned int LKActionManager::numberOfRunningActionsInTarget(LKObject* target)
{
    _hashElement* element = nullptr;
    HASH_FIND_PTR(m_pTargets, &target, element);
    // Zero for a target with no record.
    return element ? element->actions->num : 0;
}

void LKActionManager::update(float dt)
{
    for (_hashElement* element = m_pTargets; element != nullptr;) {
        m_pCurrentTarget = element;
        m_bCurrentTargetSalvaged = false;

        if (!element->paused) {
            // The count is read again each time: actions may come and go during their own steps.
            for (element->actionIndex = 0; element->actionIndex < element->actions->num;
                 ++element->actionIndex) {
                element->currentAction = static_cast<LKAction*>(element->actions->arr[element->actionIndex]);
                if (!element->currentAction)
                    continue;

                element->currentActionSalvaged = false;
                element->currentAction->step(dt);

                if (element->currentActionSalvaged) {
                    // Removed during its own step: let go of the reference the removal kept.
                    element->currentAction->release();
                } else if (element->currentAction->isDone()) {
                    element->currentAction->stop();
                    LKAction* action = element->currentAction;
                    // Cleared first so that the removal does not salvage it.
                    element->currentAction = nullptr;
                    // Done actions are stopped before they leave the list; removeAction finds the
                    // record again through the action's start target.
                    removeAction(action);
                }
                element->currentAction = nullptr;
            }
        }

        // Read only now: records may have been added or deleted while the actions ran.
        _hashElement* next = static_cast<_hashElement*>(element->hh.next);
        if (m_bCurrentTargetSalvaged && element->actions->num == 0)
            deleteHashElement(element);
        element = next;
    }
    // Cleared so that removals made outside update delete emptied records at once.
    m_pCurrentTarget = nullptr;
}

} // namespace lark
