#pragma once
// Calls, once per frame: per-target updates in priority order, member-function timers with interval,
// repeat and delay, and timers that call script handlers.

#include "base/LKObject.h"

#include <climits>

namespace lark {

class LKArray;
class LKScheduler;
struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

// A repeat count that never ends the timer (one below the largest value).
constexpr unsigned int kLKRepeatForever = UINT_MAX - 1;
// The action manager's priority, below every other; also the bound that makes unscheduleAll complete.
constexpr int kLKPrioritySystem = INT_MIN;

class LKTimer : public LKObject {
public:
    LKTimer();

    // Elapsed starts unset, so the first update only starts the clock.
    bool initWithTarget(
        LKObject* target, SEL_SCHEDULE selector, float seconds, unsigned int repeat, float delay);
    bool initWithScriptHandler(int handler, float seconds);

    float getInterval() const { return m_fInterval; }
    void setInterval(float interval) { m_fInterval = interval; }
    SEL_SCHEDULE getSelector() const { return m_pfnSelector; }
    int getScriptHandler() const { return m_nScriptHandler; }

    void update(float dt) override;

private:
    void fire();

    LKObject* m_pTarget;
    float m_fElapsed;
    bool m_bRunForever;
    bool m_bUseDelay;
    unsigned int m_uTimesExecuted;
    unsigned int m_uRepeat;
    float m_fDelay;
    float m_fInterval;
    SEL_SCHEDULE m_pfnSelector;
    int m_nScriptHandler;
    // The scheduler holding this timer, which removes it once its repeats are spent.
    LKScheduler* m_pScheduler;

    friend class LKScheduler;
};

// A script handler id with an entry id of its own; gives the handler back to the script engine when
// destroyed.
class LKScriptListenerHandle : public LKObject {
public:
    explicit LKScriptListenerHandle(int handler);
    ~LKScriptListenerHandle() override;

    int getHandler() const { return m_nHandler; }
    // The entry id: 1 for the first handle of the process, then counting up.
    unsigned int getHandle() const { return m_uEntryId; }

protected:
    int m_nHandler;
    unsigned int m_uEntryId;

    static unsigned int s_nextHandleId;
};

class LKSchedulerScriptHandle : public LKScriptListenerHandle {
public:
    static LKSchedulerScriptHandle* create(int handler, float interval, bool paused);
    ~LKSchedulerScriptHandle() override;

    LKTimer* getTimer() const { return m_pTimer; }
    bool isPaused() const { return m_bPaused; }
    void markedForDeletion() { m_bMarkedForDeletion = true; }
    bool isMarkedForDeletion() const { return m_bMarkedForDeletion; }

private:
    LKSchedulerScriptHandle(int handler, float interval, bool paused);

    LKTimer* m_pTimer;
    bool m_bPaused;
    bool m_bMarkedForDeletion;
};

class LKScheduler : public LKObject {
public:
    LKScheduler();
    ~LKScheduler() override;

    float getTimeScale() const { return m_fTimeScale; }
    void setTimeScale(float timeScale) { m_fTimeScale = timeScale; }

    // One frame: updates by priority, then timers target by target, then script entries.
    void update(float dt) override;

    // Scheduling a selector the target already has only changes that timer's interval.
    void scheduleSelector(SEL_SCHEDULE selector, LKObject* target, float interval, unsigned int repeat,
        float delay, bool paused);
    void scheduleSelector(SEL_SCHEDULE selector, LKObject* target, float interval, bool paused);
    // Lower priorities run first; a target already scheduled keeps its priority.
    void scheduleUpdateForTarget(LKObject* target, int priority, bool paused);

    void unscheduleSelector(SEL_SCHEDULE selector, LKObject* target);
    void unscheduleUpdateForTarget(const LKObject* target);
    void unscheduleAllForTarget(LKObject* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    // Returns the entry id that unscheduleScriptEntry takes.
    unsigned int scheduleScriptFunc(unsigned int handler, float interval, bool paused);
    void unscheduleScriptEntry(unsigned int scheduleScriptEntryID);

    void pauseTarget(LKObject* target);
    void resumeTarget(LKObject* target);
    bool isTargetPaused(LKObject* target);

private:
    void removeHashElement(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** list, LKObject* target, int priority, bool paused);
    void appendIn(_listEntry** list, LKObject* target, bool paused);
    void addUpdateRecord(_listEntry** list, _listEntry* entry);

    float m_fTimeScale;
    _listEntry* m_pUpdatesNegList;
    _listEntry* m_pUpdates0List;
    _listEntry* m_pUpdatesPosList;
    _hashUpdateEntry* m_pHashForUpdates;
    _hashSelectorEntry* m_pHashForTimers;
    _hashSelectorEntry* m_pCurrentTarget;
    bool m_bCurrentTargetSalvaged;
    bool m_bUpdateHashLocked;
    LKArray* m_pScriptHandlerEntries;
};

} // namespace lark
