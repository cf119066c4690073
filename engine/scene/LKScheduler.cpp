/*
 * Drives per-frame callbacks from three sources. Update callbacks sit in three doubly linked lists
 * by priority (negative, zero, positive) and are found by target through a hash; selector timers
 * are grouped per target in a second hash; script timers sit in an array. Each update call runs
 * the lists in that order, then every unpaused target's timers, then the script entries, and
 * finally frees update entries marked for deletion. Callbacks may unschedule anything mid-pass, so
 * m_bUpdateHashLocked turns update removal into marking, and m_pCurrentTarget with the salvage
 * flags keeps the running timer and its entry alive until the step returns. Both hashes retain
 * their targets until the entry is freed.
 */
#include "scene/LKScheduler.h"

#include "base/ArrayStorage.h"
#include "base/LKArray.h"
#include "scene/LKDirector.h"
#include "scene/LKScriptSupport.h"

#include <cstdio>
#include <cstdlib>
#include <uthash.h>
#include <utlist.h>

namespace lark {

// A utlist list node for one target's update callback. In these lists the head's prev points at
// the tail, which priorityIn relies on.
struct _listEntry {
    _listEntry* prev;
    _listEntry* next;
    LKObject* target;
    int priority;
    bool paused;
    bool markedForDeletion;
};

// Maps a target to its list entry and to the list holding it, so removal needs no search across
// the three lists.
struct _hashUpdateEntry {
    _listEntry** list;
    _listEntry* entry;
    LKObject* target;
    UT_hash_handle hh;
};

// One target's selector timers plus the state of the loop stepping them. Unscheduling adjusts
// timerIndex and currentTimer while that loop runs.
struct _hashSelectorEntry {
    lkArray* timers;
    LKObject* target;
    unsigned int timerIndex;
    LKTimer* currentTimer;
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

// calloc leaves every field zero, null or false, which these structs and uthash's handle take as
// their starting state. Running out of memory ends the process.
template <typename T> T* allocZeroed()
{
    void* block = calloc(1, sizeof(T));
    if (!block) {
        fprintf(stderr, "Lark: out of memory in the scheduler\n");
        exit(-1);
    }
    return static_cast<T*>(block);
}

LKScriptEngineProtocol* scriptEngine()
{
    return LKScriptEngineManager::sharedManager()->getScriptEngine();
}

} // namespace

// LKTimer

LKTimer::LKTimer()
    : m_pTarget(nullptr)
    , m_fElapsed(-1)
    , m_bRunForever(false)
    , m_bUseDelay(false)
    , m_uTimesExecuted(0)
    , m_uRepeat(0)
    , m_fDelay(0)
    , m_fInterval(0)
    , m_pfnSelector(nullptr)
    , m_nScriptHandler(0)
    , m_pScheduler(nullptr)
{
}

// An m_fElapsed of -1 marks the clock as not started. A positive delay makes the first firing wait
// for the delay instead of the interval.
bool LKTimer::initWithTarget(
    LKObject* target, SEL_SCHEDULE selector, float seconds, unsigned int repeat, float delay)
{
    m_pTarget = target;
    m_pfnSelector = selector;
    m_fElapsed = -1;
    m_fInterval = seconds;
    m_fDelay = delay;
    m_bUseDelay = delay > 0.0f;
    m_uRepeat = repeat;
    m_bRunForever = repeat == kLKRepeatForever;
    return true;
}

// Script timers keep repeat 0 and run-forever false.
bool LKTimer::initWithScriptHandler(int handler, float seconds)
{
    m_nScriptHandler = handler;
    m_fElapsed = -1;
    m_fInterval = seconds;
    return true;
}

// When a timer has both a selector and a script handler, both run. Each receives the time
// accumulated since the last firing, not the frame's dt.
void LKTimer::fire()
{
    if (m_pTarget && m_pfnSelector)
        (m_pTarget->*m_pfnSelector)(m_fElapsed);
    if (m_nScriptHandler) {
        if (LKScriptEngineProtocol* engine = scriptEngine())
            engine->executeSchedule(m_nScriptHandler, m_fElapsed, nullptr);
    }
}

void LKTimer::update(float dt)
{
    if (m_fElapsed == -1) {
        // The first frame only starts the clock.
        m_fElapsed = 0;
        m_uTimesExecuted = 0;
        return;
    }

    m_fElapsed += dt;
    // Example: interval 0.5 with frames of 0.3. The first frame starts the clock at 0 and the next
    // reaches 0.3. The third reaches 0.6, fires with 0.6 and resets to 0, so the 0.1 overshoot is
    // dropped.
    if (m_bRunForever && !m_bUseDelay) {
        if (m_fElapsed >= m_fInterval) {
            fire();
            m_fElapsed = 0;
        }
        return;
    }

    if (m_bUseDelay) {
        if (m_fElapsed >= m_fDelay) {
            fire();
            // Unlike the interval path, this one keeps the overshoot: with delay 1, elapsed 1.2
            // fires and leaves 0.2 toward the first interval.
            m_fElapsed -= m_fDelay;
            ++m_uTimesExecuted;
            m_bUseDelay = false;
        }
    } else if (m_fElapsed >= m_fInterval) {
        fire();
        m_fElapsed = 0;
        ++m_uTimesExecuted;
    }

    // Script timers have no selector and never end this way.
    if (!m_bRunForever && m_uTimesExecuted > m_uRepeat && m_pTarget && m_pfnSelector) {
        // A timer made outside a scheduler belongs to the director's.
        LKScheduler* scheduler = m_pScheduler ? m_pScheduler : LKDirector::sharedDirector()->getScheduler();
        if (scheduler)
            scheduler->unscheduleSelector(m_pfnSelector, m_pTarget);
    }
}

// Script entries

unsigned int LKScriptListenerHandle::s_nextHandleId = 0;

// Handle ids start at 1 and rise by one with each handle made.
LKScriptListenerHandle::LKScriptListenerHandle(int handler)
    : m_nHandler(handler)
    , m_uEntryId(++s_nextHandleId)
{
}

// Dropping the handle also removes its handler from the script engine, when an engine exists.
LKScriptListenerHandle::~LKScriptListenerHandle()
{
    if (LKScriptEngineProtocol* engine = scriptEngine())
        engine->removeScriptHandler(m_nHandler);
}

// The handle owns the timer made with new and releases it in its destructor.
LKSchedulerScriptHandle::LKSchedulerScriptHandle(int handler, float interval, bool paused)
    : LKScriptListenerHandle(handler)
    , m_pTimer(new LKTimer())
    , m_bPaused(paused)
    , m_bMarkedForDeletion(false)
{
    m_pTimer->initWithScriptHandler(handler, interval);
}

LKSchedulerScriptHandle::~LKSchedulerScriptHandle()
{
    m_pTimer->release();
}

LKSchedulerScriptHandle* LKSchedulerScriptHandle::create(int handler, float interval, bool paused)
{
    LKSchedulerScriptHandle* entry = new LKSchedulerScriptHandle(handler, interval, paused);
    entry->autorelease();
    return entry;
}

// LKScheduler

LKScheduler::LKScheduler()
    : m_fTimeScale(1.0f)
    , m_pUpdatesNegList(nullptr)
    , m_pUpdates0List(nullptr)
    , m_pUpdatesPosList(nullptr)
    , m_pHashForUpdates(nullptr)
    , m_pHashForTimers(nullptr)
    , m_pCurrentTarget(nullptr)
    , m_bCurrentTargetSalvaged(false)
    , m_bUpdateHashLocked(false)
    , m_pScriptHandlerEntries(nullptr)
{
}

LKScheduler::~LKScheduler()
{
    // Removes every timer and update entry, releasing their targets, before the script array goes.
    unscheduleAll();
    if (m_pScriptHandlerEntries)
        m_pScriptHandlerEntries->release();
}

void LKScheduler::removeHashElement(_hashSelectorEntry* element)
{
    // Unlinked first, so that whatever the releases below set off cannot find it again.
    HASH_DEL(m_pHashForTimers, element);
    // Fields are copied out before the entry is freed, and the target is released last.
    lkArray* timers = element->timers;
    LKObject* target = element->target;
    free(element);
    lkArrayFree(timers);
    target->release();
}

void LKScheduler::scheduleSelector(SEL_SCHEDULE selector, LKObject* target, float interval, bool paused)
{
    scheduleSelector(selector, target, interval, kLKRepeatForever, 0.0f, paused);
}

void LKScheduler::scheduleSelector(
    SEL_SCHEDULE selector, LKObject* target, float interval, unsigned int repeat, float delay, bool paused)
{
    if (!selector || !target)
        return;

    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    // For the first timer of a target, the new entry retains the target and takes the paused state
    // given. For an existing entry the paused argument is ignored.
    if (!element) {
        element = allocZeroed<_hashSelectorEntry>();
        element->target = target;
        target->retain();
        element->paused = paused;
        element->timers = lkArrayNew(10);
        HASH_ADD_PTR(m_pHashForTimers, target, element);
    } else {
        lkArray* timers = element->timers;
        for (unsigned int i = 0; i < timers->num; ++i) {
            LKTimer* timer = static_cast<LKTimer*>(timers->arr[i]);
            // A selector already scheduled for this target only gets the new interval; its repeat,
            // delay and paused state stay as they were.
            if (timer->getSelector() == selector) {
                timer->setInterval(interval);
                return;
            }
        }
    }

    LKTimer* timer = new LKTimer();
    timer->initWithTarget(target, selector, interval, repeat, delay);
    // Lets the timer unschedule itself through this scheduler rather than the director's.
    timer->m_pScheduler = this;
    lkArrayAppendObjectWithResize(element->timers, timer);
    timer->release();
}

void LKScheduler::unscheduleSelector(SEL_SCHEDULE selector, LKObject* target)
{
    if (!selector || !target)
        return;

    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    if (!element)
        return;

    lkArray* timers = element->timers;
    for (unsigned int i = 0; i < timers->num; ++i) {
        LKTimer* timer = static_cast<LKTimer*>(timers->arr[i]);
        if (timer->getSelector() != selector)
            continue;

        // A timer running its own step stays alive until the step returns.
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            timer->retain();
            element->currentTimerSalvaged = true;
        }
        // Example for the index shift below: stepping index 2 and removing index 1 leaves
        // timerIndex at 1, and the loop's increment brings it to 2, the timer formerly at 3.
        // Removing index 0 while at 0 wraps to the largest value, and the increment brings it back
        // to 0.
        lkArrayRemoveObjectAtIndex(timers, i, false);
        timer->release();

        // Keeps the running loop on the timer that moved into this position (wraps from 0 on purpose).
        if (element->timerIndex >= i)
            element->timerIndex--;

        // Losing the last timer frees the target's entry, unless the frame loop is stepping this
        // entry; update then frees it after the loop.
        if (timers->num == 0) {
            if (m_pCurrentTarget == element)
                m_bCurrentTargetSalvaged = true;
            else
                removeHashElement(element);
        }
        return;
    }
}

void LKScheduler::addUpdateRecord(_listEntry** list, _listEntry* entry)
{
    _hashUpdateEntry* record = allocZeroed<_hashUpdateEntry>();
    record->target = entry->target;
    // Each record holds a reference on its target until removeUpdateFromHash releases it. The hash
    // is keyed by the target's address.
    entry->target->retain();
    record->list = list;
    record->entry = entry;
    HASH_ADD_PTR(m_pHashForUpdates, target, record);
}

void LKScheduler::priorityIn(_listEntry** list, LKObject* target, int priority, bool paused)
{
    _listEntry* entry = allocZeroed<_listEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Equal priorities keep the order of scheduling; the tail test makes that common case O(1).
    _listEntry* head = *list;
    // Example: list priorities 1, 3, 5 and a new 3. The tail's 5 is above 3, so the walk passes 1
    // and 3 and stops at 5, giving 1, 3, new 3, 5. The walk always stops because the tail exceeds
    // the new priority.
    if (!head || head->prev->priority <= priority) {
        DL_APPEND(*list, entry);
    } else {
        _listEntry* element = head;
        while (element->priority <= priority)
            element = element->next;
        DL_PREPEND_ELEM(*list, element, entry);
    }
    addUpdateRecord(list, entry);
}

void LKScheduler::appendIn(_listEntry** list, LKObject* target, bool paused)
{
    // The zero-priority list is kept in plain scheduling order.
    _listEntry* entry = allocZeroed<_listEntry>();
    entry->target = target;
    entry->paused = paused;
    DL_APPEND(*list, entry);
    addUpdateRecord(list, entry);
}

void LKScheduler::scheduleUpdateForTarget(LKObject* target, int priority, bool paused)
{
    if (!target)
        return;

    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &target, record);
    // A target already scheduled keeps its list and priority. Only paused is replaced and any
    // deletion mark is cleared, so rescheduling during a frame pass keeps the entry.
    if (record) {
        record->entry->paused = paused;
        record->entry->markedForDeletion = false;
        return;
    }

    if (priority == 0)
        appendIn(&m_pUpdates0List, target, paused);
    else if (priority < 0)
        priorityIn(&m_pUpdatesNegList, target, priority, paused);
    else
        priorityIn(&m_pUpdatesPosList, target, priority, paused);
}

void LKScheduler::removeUpdateFromHash(_listEntry* entry)
{
    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &entry->target, record);
    if (!record)
        return;

    // The record's list pointer says which of the three lists to unlink from. Entry and record are
    // freed before the target's release, so nothing that release sets off can reach them.
    DL_DELETE(*record->list, record->entry);
    free(record->entry);
    HASH_DEL(m_pHashForUpdates, record);
    LKObject* target = record->target;
    free(record);
    target->release();
}

void LKScheduler::unscheduleUpdateForTarget(const LKObject* target)
{
    if (!target)
        return;

    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &target, record);
    if (!record)
        return;

    // The frame pass walks the lists without copying them, so it only marks while it runs.
    if (m_bUpdateHashLocked)
        record->entry->markedForDeletion = true;
    else
        removeUpdateFromHash(record->entry);
}

void LKScheduler::unscheduleAllForTarget(LKObject* target)
{
    if (!target)
        return;

    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    if (element) {
        // Salvaged only if the running timer is still in the array; a timer already removed by
        // unscheduleSelector holds its salvage reference already.
        if (element->currentTimer && !element->currentTimerSalvaged
            && lkArrayContainsObject(element->timers, element->currentTimer)) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        // With the array empty, the frame loop's count test ends the step over this target.
        lkArrayRemoveAllObjects(element->timers);

        if (m_pCurrentTarget == element)
            m_bCurrentTargetSalvaged = true;
        else
            removeHashElement(element);
    }

    // Update callbacks go too; the removal is only a mark while a frame pass runs.
    unscheduleUpdateForTarget(target);
}

void LKScheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(kLKPrioritySystem);
}

void LKScheduler::unscheduleAllWithMinPriority(int minPriority)
{
    for (_hashSelectorEntry* element = m_pHashForTimers; element != nullptr;) {
        // The next entry is taken first because unscheduling may free this one.
        _hashSelectorEntry* next = static_cast<_hashSelectorEntry*>(element->hh.next);
        // Selector timers go for every target whatever minPriority is; only update entries are
        // filtered.
        unscheduleAllForTarget(element->target);
        element = next;
    }

    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;
    // Negative entries go only when minPriority is negative and they are at or above it. Zero
    // entries go when minPriority is at most 0, and positive entries whenever they reach
    // minPriority. With minPriority 0, every negative entry stays and the rest go.
    if (minPriority < 0) {
        DL_FOREACH_SAFE(m_pUpdatesNegList, entry, tmp)
        {
            if (entry->priority >= minPriority)
                unscheduleUpdateForTarget(entry->target);
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(m_pUpdates0List, entry, tmp)
        {
            unscheduleUpdateForTarget(entry->target);
        }
    }
    DL_FOREACH_SAFE(m_pUpdatesPosList, entry, tmp)
    {
        if (entry->priority >= minPriority)
            unscheduleUpdateForTarget(entry->target);
    }

    // Every script entry is dropped, with no priority check.
    if (m_pScriptHandlerEntries)
        m_pScriptHandlerEntries->removeAllObjects();
}

unsigned int LKScheduler::scheduleScriptFunc(unsigned int handler, float interval, bool paused)
{
    LKSchedulerScriptHandle* entry
        = LKSchedulerScriptHandle::create(static_cast<int>(handler), interval, paused);
    // The array is created on first use with room for 20 entries.
    if (!m_pScriptHandlerEntries)
        m_pScriptHandlerEntries = new LKArray(20);
    m_pScriptHandlerEntries->addObject(entry);
    // unscheduleScriptEntry matches against the handle returned here.
    return entry->getHandle();
}

void LKScheduler::unscheduleScriptEntry(unsigned int scheduleScriptEntryID)
{
    if (!m_pScriptHandlerEntries)
        return;

    for (unsigned int i = m_pScriptHandlerEntries->count(); i-- > 0;) {
        LKSchedulerScriptHandle* entry
            = static_cast<LKSchedulerScriptHandle*>(m_pScriptHandlerEntries->objectAtIndex(i));
        if (entry->getHandle() == scheduleScriptEntryID) {
            // Only marks the entry; update removes it on its next script pass, so unscheduling
            // from inside a script call leaves that loop undisturbed.
            entry->markedForDeletion();
            return;
        }
    }
}

void LKScheduler::pauseTarget(LKObject* target)
{
    if (!target)
        return;

    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    if (element)
        element->paused = true;

    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &target, record);
    if (record)
        record->entry->paused = true;
}

void LKScheduler::resumeTarget(LKObject* target)
{
    if (!target)
        return;

    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    if (element)
        element->paused = false;

    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &target, record);
    if (record)
        record->entry->paused = false;
}

bool LKScheduler::isTargetPaused(LKObject* target)
{
    if (!target)
        return false;

    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(m_pHashForTimers, &target, element);
    // For a target with both timers and an update entry, the timer entry's flag is returned.
    if (element)
        return element->paused;

    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(m_pHashForUpdates, &target, record);
    if (record)
        return record->entry->paused;

    return false;
}

void LKScheduler::update(float dt)
{
    m_bUpdateHashLocked = true;
    // Scaled once here, so update callbacks, timers and script timers all receive the same dt.
    if (m_fTimeScale != 1.0f)
        dt *= m_fTimeScale;

    _listEntry* entry = nullptr;
    _listEntry* tmp = nullptr;
    DL_FOREACH_SAFE(m_pUpdatesNegList, entry, tmp)
    {
        // Entries marked during this pass are skipped at once and freed at the end.
        if (!entry->paused && !entry->markedForDeletion)
            entry->target->update(dt);
    }
    DL_FOREACH_SAFE(m_pUpdates0List, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion)
            entry->target->update(dt);
    }
    DL_FOREACH_SAFE(m_pUpdatesPosList, entry, tmp)
    {
        if (!entry->paused && !entry->markedForDeletion)
            entry->target->update(dt);
    }

    for (_hashSelectorEntry* element = m_pHashForTimers; element != nullptr;) {
        m_pCurrentTarget = element;
        m_bCurrentTargetSalvaged = false;

        if (!element->paused) {
            // The count is read again each time: timers may come and go during their own pass.
            for (element->timerIndex = 0; element->timerIndex < element->timers->num; ++element->timerIndex) {
                element->currentTimer = static_cast<LKTimer*>(element->timers->arr[element->timerIndex]);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                // The salvage reference from unscheduleSelector or unscheduleAllForTarget is
                // dropped only now that the step has returned.
                if (element->currentTimerSalvaged)
                    element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }

        // Read before removeHashElement can free the entry.
        _hashSelectorEntry* next = static_cast<_hashSelectorEntry*>(element->hh.next);
        // An entry emptied during its own loop is freed here; one emptied at any other time was
        // freed then.
        if (m_bCurrentTargetSalvaged && element->timers->num == 0)
            removeHashElement(element);
        element = next;
    }
    m_pCurrentTarget = nullptr;

    if (m_pScriptHandlerEntries) {
        // Walked from the end, so removing index i leaves the entries still to visit in place.
        for (unsigned int i = m_pScriptHandlerEntries->count(); i-- > 0;) {
            // unscheduleAll from a script empties the array: nothing below that is left to call.
            if (i >= m_pScriptHandlerEntries->count())
                break;
            LKSchedulerScriptHandle* scriptEntry
                = static_cast<LKSchedulerScriptHandle*>(m_pScriptHandlerEntries->objectAtIndex(i));
            if (scriptEntry->isMarkedForDeletion()) {
                m_pScriptHandlerEntries->removeObjectAtIndex(i);
            } else if (!scriptEntry->isPaused()) {
                // Kept alive in case the script unschedules everything while its timer runs.
                scriptEntry->retain();
                scriptEntry->getTimer()->update(dt);
                scriptEntry->release();
            }
        }
    }

    // Marked entries are freed after all callbacks while the lock is still set, so any unschedule
    // their target releases set off only marks.
    DL_FOREACH_SAFE(m_pUpdatesNegList, entry, tmp)
    {
        if (entry->markedForDeletion)
            removeUpdateFromHash(entry);
    }
    DL_FOREACH_SAFE(m_pUpdates0List, entry, tmp)
    {
        if (entry->markedForDeletion)
            removeUpdateFromHash(entry);
    }
    DL_FOREACH_SAFE(m_pUpdatesPosList, entry, tmp)
    {
        if (entry->markedForDeletion)
            removeUpdateFromHash(entry);
    }

    m_bUpdateHashLocked = false;
}

} // namespace lark
