/*
 * Implements the time-spread actions and the composites built from them. LKActionInterval turns
 * the frame deltas passed to step into a progress t held in [0, 1] and hands it to update. The
 * composites (sequence, repeat, repeat forever, spawn, reverse time) hold retained inner actions
 * and drive them by calling their startWithTarget, update and stop directly. The variadic and
 * array factories pair actions from the left into nested two-action sequences or spawns, with
 * ExtraAction as a do-nothing partner for a lone action. Copies follow the zone protocol, each
 * level filling the one object in the zone, and inner actions are deep-copied.
 */
#include "actions/LKActionInterval.h"

#include "actions/LKActionInstant.h"
#include "base/LKArray.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>

namespace lark {

namespace {

// Pairs the actions from the left: ((a1, a2), a3) and so on; a single action gets an empty partner.
template <class Pair> Pair* pairFromTheLeft(LKFiniteTimeAction* first, va_list args)
{
    // A null first argument gives null; the remaining arguments are read until a null pointer, so
    // the list must end with one.
    if (!first)
        return nullptr;
    LKFiniteTimeAction* previous = first;
    Pair* result = nullptr;
    // Example: create(a, b, c, nullptr) builds Pair(Pair(a, b), c).
    while (LKFiniteTimeAction* next = va_arg(args, LKFiniteTimeAction*)) {
        result = Pair::createWithTwoActions(previous, next);
        previous = result;
    }
    if (!result)
        result = Pair::createWithTwoActions(first, ExtraAction::create());
    return result;
}

template <class Pair> Pair* pairFromTheLeft(LKArray* actions)
{
    // Null, empty, or any element that is not a finite-time action gives null, all checked before
    // anything is built.
    if (!actions || actions->count() == 0)
        return nullptr;
    const unsigned int count = actions->count();
    for (unsigned int i = 0; i < count; ++i) {
        if (!dynamic_cast<LKFiniteTimeAction*>(actions->objectAtIndex(i)))
            return nullptr;
    }
    auto* previous = static_cast<LKFiniteTimeAction*>(actions->objectAtIndex(0));
    if (count == 1)
        return Pair::createWithTwoActions(previous, ExtraAction::create());
    Pair* result = nullptr;
    // Same left pairing as the variadic form: [a, b, c] builds Pair(Pair(a, b), c).
    for (unsigned int i = 1; i < count; ++i) {
        result = Pair::createWithTwoActions(
            previous, static_cast<LKFiniteTimeAction*>(actions->objectAtIndex(i)));
        previous = result;
    }
    return result;
}

// Retains the new action before releasing the old one, so re-initialising with the same one is safe.
template <class Action> void replaceRetained(Action*& slot, Action* action)
{
    if (action)
        action->retain();
    if (slot)
        slot->release();
    slot = action;
}

// Shorter runs are sums of the stand-ins for a zero duration, not time.
constexpr float kShortestTimedRun = 1e-6f;

template <class Action> Action* copyOf(Action* action)
{
    // copy() returns an object the caller owns; callers here release it after the receiving init
    // has retained it.
    return static_cast<Action*>(action->copy());
}

} // namespace

// LKActionInterval

LKActionInterval::LKActionInterval()
    : m_elapsed(0)
    , m_bFirstTick(true)
{
}

bool LKActionInterval::initWithDuration(float d)
{
    // A zero duration becomes FLT_EPSILON, so a zero-length interval still reaches its end on its
    // first counted step.
    m_fDuration = d == 0 ? FLT_EPSILON : d;
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

void LKActionInterval::setAmplitudeRate(float) { }

LKObject* LKActionInterval::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKActionInterval* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKActionInterval*>(zone->m_pCopyObject);
    } else {
        copy = new LKActionInterval();
        zone = newZone = new LKZone(copy);
    }
    LKFiniteTimeAction::copyWithZone(zone);
    // initWithDuration also resets the copy's elapsed time and first-tick flag, so a copy starts
    // fresh whatever state the original is in.
    copy->initWithDuration(m_fDuration);
    delete newZone;
    return copy;
}

bool LKActionInterval::isDone()
{
    return m_elapsed >= m_fDuration;
}

void LKActionInterval::startWithTarget(LKNode* target)
{
    LKFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
    m_bFirstTick = true;
}

void LKActionInterval::step(float dt)
{
    // The first step after a start only starts the clock.
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    // Example: duration 2 and elapsed 0.5 give t = 0.25; elapsed 2.1 gives 1.05, which is then
    // held at 1.
    float t = m_elapsed / (m_fDuration > FLT_EPSILON ? m_fDuration : FLT_EPSILON);
    if (t <= 0)
        t = 0;
    else if (!(t < 1)) // also catches NaN
        t = 1;
    update(t);
}

LKActionInterval* LKActionInterval::reverse()
{
    // The base interval has no reverse; composites return null when an inner reverse is null.
    return nullptr;
}

// ExtraAction

ExtraAction* ExtraAction::create()
{
    ExtraAction* action = new ExtraAction();
    action->autorelease();
    return action;
}

LKObject* ExtraAction::copyWithZone(LKZone*)
{
    // Ignores the zone and is not autoreleased: the caller owns the new object.
    return new ExtraAction();
}

// Does nothing at any time; it fills the empty slot of a one-action pair.
void ExtraAction::update(float) { }

void ExtraAction::step(float) { }

ExtraAction* ExtraAction::reverse()
{
    return create();
}

// LKSequence

LKSequence::LKSequence()
    : m_pActions { nullptr, nullptr }
    , m_split(0)
    , m_last(-1)
{
}

LKSequence::~LKSequence()
{
    if (m_pActions[0])
        m_pActions[0]->release();
    if (m_pActions[1])
        m_pActions[1]->release();
}

LKSequence* LKSequence::createWithTwoActions(LKFiniteTimeAction* first, LKFiniteTimeAction* second)
{
    LKSequence* sequence = new LKSequence();
    // Fails when either action is null; the half-built object is released and null returned.
    if (!sequence->initWithTwoActions(first, second)) {
        sequence->release();
        return nullptr;
    }
    sequence->autorelease();
    return sequence;
}

LKSequence* LKSequence::create(LKFiniteTimeAction* first, ...)
{
    va_list args;
    va_start(args, first);
    LKSequence* result = pairFromTheLeft<LKSequence>(first, args);
    va_end(args);
    return result;
}

LKSequence* LKSequence::create(LKArray* actions)
{
    return pairFromTheLeft<LKSequence>(actions);
}

bool LKSequence::initWithTwoActions(LKFiniteTimeAction* first, LKFiniteTimeAction* second)
{
    if (!first || !second)
        return false;
    // Example: a 1 s action then a 3 s one give duration 4 and split 0.25. Two zero-length actions
    // give duration FLT_EPSILON and split 0, so every t falls to the second action.
    initWithDuration(first->getDuration() + second->getDuration());
    replaceRetained(m_pActions[0], first);
    replaceRetained(m_pActions[1], second);
    m_split = first->getDuration() / m_fDuration;
    m_last = -1;
    return true;
}

LKObject* LKSequence::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKSequence* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKSequence*>(zone->m_pCopyObject);
    } else {
        copy = new LKSequence();
        zone = newZone = new LKZone(copy);
    }
    // The base copy sets a duration; initWithTwoActions then sets it again from the copied
    // children.
    LKActionInterval::copyWithZone(zone);
    // Both inner actions are deep-copied; init retains them, then the references returned by
    // copy() are released.
    if (m_pActions[0]) {
        LKFiniteTimeAction* first = copyOf(m_pActions[0]);
        LKFiniteTimeAction* second = copyOf(m_pActions[1]);
        copy->initWithTwoActions(first, second);
        first->release();
        second->release();
    }
    delete newZone;
    return copy;
}

void LKSequence::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    // Recomputed from the first action's current duration at each start; m_last = -1 marks that
    // neither action has started.
    m_split = m_pActions[0] ? m_pActions[0]->getDuration() / m_fDuration : 0;
    m_last = -1;
}

void LKSequence::stop()
{
    // Only the action that last ran can still be running, so only it is stopped.
    if (m_last != -1)
        m_pActions[m_last]->stop();
    LKActionInterval::stop();
}

void LKSequence::update(float t)
{
    if (!m_pActions[0])
        return;

    int found = 0;
    float newT = 0;
    // Example with split 0.25: t = 0.1 gives the first action 0.4; t = 0.625 gives the second
    // (0.625 - 0.25) / 0.75 = 0.5.
    if (t < m_split) {
        found = 0;
        newT = m_split != 0 ? t / m_split : 1;
    } else {
        found = 1;
        // Split 1 means the second action has no time of its own, so it gets its end state.
        newT = m_split == 1 ? 1 : (t - m_split) / (1 - m_split);
    }

    if (found == 1) {
        if (m_last == -1) {
            // The first action never ran: run it through in one go.
            m_pActions[0]->startWithTarget(m_pTarget);
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        } else if (m_last == 0) {
            m_pActions[0]->update(1.0f);
            m_pActions[0]->stop();
        }
    } else if (m_last == 1) {
        // Time went back across the split.
        m_pActions[1]->update(0);
        m_pActions[1]->stop();
    }

    // A finished action is not updated again while t stays in its part.
    if (found == m_last && m_pActions[found]->isDone())
        return;
    // Each action is started only when its part is entered, or entered again after time went back.
    if (found != m_last)
        m_pActions[found]->startWithTarget(m_pTarget);
    m_pActions[found]->update(newT);
    m_last = found;
}

LKSequence* LKSequence::reverse()
{
    if (!m_pActions[0])
        return nullptr;
    // Reversed order: the reverse of the second action plays first.
    LKFiniteTimeAction* second = m_pActions[1]->reverse();
    LKFiniteTimeAction* first = m_pActions[0]->reverse();
    if (!first || !second)
        return nullptr;
    return createWithTwoActions(second, first);
}

// LKRepeat

LKRepeat::LKRepeat()
    : m_uTimes(0)
    , m_uTotal(0)
    , m_bActionInstant(false)
    , m_pInnerAction(nullptr)
{
}

LKRepeat::~LKRepeat()
{
    if (m_pInnerAction)
        m_pInnerAction->release();
}

LKRepeat* LKRepeat::create(LKFiniteTimeAction* action, unsigned int times)
{
    LKRepeat* repeat = new LKRepeat();
    if (!repeat->initWithAction(action, times)) {
        repeat->release();
        return nullptr;
    }
    repeat->autorelease();
    return repeat;
}

bool LKRepeat::initWithAction(LKFiniteTimeAction* action, unsigned int times)
{
    if (!action)
        return false;
    // Example: 3 runs of a 0.5 s action give 1.5 s; a zero result becomes FLT_EPSILON.
    initWithDuration(static_cast<float>(times) * action->getDuration());
    m_uTimes = times;
    replaceRetained(m_pInnerAction, action);
    m_bActionInstant = dynamic_cast<LKActionInstant*>(action) != nullptr;
    // An instant action already runs at the step that reaches the end; a count of 0 stays 0.
    if (m_bActionInstant && m_uTimes > 0)
        m_uTimes -= 1;
    m_uTotal = 0;
    return true;
}

LKObject* LKRepeat::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKRepeat* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKRepeat*>(zone->m_pCopyObject);
    } else {
        copy = new LKRepeat();
        zone = newZone = new LKZone(copy);
    }
    LKActionInterval::copyWithZone(zone);
    if (m_pInnerAction) {
        LKFiniteTimeAction* inner = copyOf(m_pInnerAction);
        // The stored count is one less for an instant inner action, so the one is added back
        // before init takes it off again; without it each copy would lose a run.
        copy->initWithAction(inner, m_bActionInstant ? m_uTimes + 1 : m_uTimes);
        inner->release();
    }
    delete newZone;
    return copy;
}

bool LKRepeat::isDone()
{
    // Counts runs ended by finishRunAndRestart, or the final t = 1 update.
    return m_uTotal == m_uTimes;
}

void LKRepeat::startWithTarget(LKNode* target)
{
    // Reset at each start so a restarted repeat counts from zero.
    m_uTotal = 0;
    LKActionInterval::startWithTarget(target);
    if (m_pInnerAction)
        m_pInnerAction->startWithTarget(target);
}

void LKRepeat::stop()
{
    if (m_pInnerAction)
        m_pInnerAction->stop();
    LKActionInterval::stop();
}

void LKRepeat::update(float t)
{
    if (!m_pInnerAction)
        return;
    if (m_bActionInstant) {
        // The repeat lasts no time: every run happens in the step that leaves t = 0.
        while (t > 0 && m_uTotal < m_uTimes)
            finishRunAndRestart();
        return;
    }
    // Runs are told apart by t x times, not by a sum of run lengths: such a sum rounds to just below or
    // above 1, which ran the last run twice or never finished it. Only t = 1 ends the last run.
    const double runs = static_cast<double>(t) * m_uTimes;
    // Example: 4 runs at t = 0.6 give runs = 2.4, so two runs finish (m_uTotal 2) and the current
    // one gets 0.4. The last run is never finished here.
    while (m_uTotal + 1 < m_uTimes && runs > m_uTotal + 1)
        finishRunAndRestart();
    if (t >= 1.0f) {
        // Sets the count to its end, so isDone holds and the last run is finished only once.
        m_uTotal = m_uTimes;
        m_pInnerAction->update(1.0f);
        m_pInnerAction->stop();
    } else {
        // The inner action's own progress in the current run, so the frame after a run's end does not
        // jump back.
        m_pInnerAction->update(static_cast<float>(std::clamp(runs - m_uTotal, 0.0, 1.0)));
    }
}

void LKRepeat::finishRunAndRestart()
{
    // Order: end state, count, stop, then restart on the same target for the next run.
    m_pInnerAction->update(1.0f);
    m_uTotal++;
    m_pInnerAction->stop();
    m_pInnerAction->startWithTarget(m_pTarget);
}

LKRepeat* LKRepeat::reverse()
{
    if (!m_pInnerAction)
        return nullptr;
    LKFiniteTimeAction* inner = m_pInnerAction->reverse();
    if (!inner)
        return nullptr;
    return create(inner, m_bActionInstant ? m_uTimes + 1 : m_uTimes);
}

// LKRepeatForever

LKRepeatForever::LKRepeatForever()
    : m_pInnerAction(nullptr)
{
}

LKRepeatForever::~LKRepeatForever()
{
    if (m_pInnerAction)
        m_pInnerAction->release();
}

LKRepeatForever* LKRepeatForever::create(LKActionInterval* action)
{
    LKRepeatForever* repeat = new LKRepeatForever();
    if (!repeat->initWithAction(action)) {
        repeat->release();
        return nullptr;
    }
    repeat->autorelease();
    return repeat;
}

bool LKRepeatForever::initWithAction(LKActionInterval* action)
{
    if (!action)
        return false;
    replaceRetained(m_pInnerAction, action);
    return true;
}

LKObject* LKRepeatForever::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKRepeatForever* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKRepeatForever*>(zone->m_pCopyObject);
    } else {
        copy = new LKRepeatForever();
        zone = newZone = new LKZone(copy);
    }
    // The base copy runs initWithDuration, which turns a zero duration into FLT_EPSILON, so the
    // raw value is written back after it.
    LKActionInterval::copyWithZone(zone);
    // Its own duration stays 0, in the copy too.
    copy->m_fDuration = m_fDuration;
    if (m_pInnerAction) {
        LKActionInterval* inner = copyOf(m_pInnerAction);
        copy->initWithAction(inner);
        inner->release();
    }
    delete newZone;
    return copy;
}

bool LKRepeatForever::isDone()
{
    // Never reports done; it runs until stopped.
    return false;
}

void LKRepeatForever::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (m_pInnerAction)
        m_pInnerAction->startWithTarget(target);
}

void LKRepeatForever::step(float dt)
{
    if (!m_pInnerAction)
        return;
    // The inner action keeps its own clock; this action's elapsed time is not advanced.
    m_pInnerAction->step(dt);
    // Carry the time run past the end into the next run, so the joints do not stutter, and on into as
    // many runs as it covers, so a long frame loses none.
    float carried = FLT_MAX;
    while (m_pInnerAction->isDone()) {
        // The overshoot past the end of the run. Example: duration 1 and elapsed 1.3 give 0.3,
        // which becomes the new run's first counted step.
        const float diff = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
        // Stop when the carried time no longer shrinks (a run too short to tell from rounding).
        if (!(diff < carried))
            break;
        carried = diff;
        m_pInnerAction->startWithTarget(m_pTarget);
        // The zero step uses up the first-tick flag set by the restart, which would otherwise
        // swallow the carried time.
        m_pInnerAction->step(0.0f);
        m_pInnerAction->step(diff);
        // Go on only while the carried time covered the whole new run. An action made only of instant
        // ones stands in for no time at all: it runs once a step.
        const float duration = m_pInnerAction->getDuration();
        // Example: duration 0.5 and diff 1.2 give the new run elapsed 1.2, done again with diff
        // 0.7, so the loop goes on; diff 0.3 would end it.
        if (!(diff >= duration) || duration < kShortestTimedRun)
            break;
    }
}

LKRepeatForever* LKRepeatForever::reverse()
{
    if (!m_pInnerAction)
        return nullptr;
    LKActionInterval* inner = m_pInnerAction->reverse();
    return inner ? create(inner) : nullptr;
}

// LKSpawn

LKSpawn::LKSpawn()
    : m_pOne(nullptr)
    , m_pTwo(nullptr)
    , m_bZeroLengthRan(false)
{
}

LKSpawn::~LKSpawn()
{
    if (m_pOne)
        m_pOne->release();
    if (m_pTwo)
        m_pTwo->release();
}

LKSpawn* LKSpawn::createWithTwoActions(LKFiniteTimeAction* one, LKFiniteTimeAction* two)
{
    LKSpawn* spawn = new LKSpawn();
    if (!spawn->initWithTwoActions(one, two)) {
        spawn->release();
        return nullptr;
    }
    spawn->autorelease();
    return spawn;
}

LKSpawn* LKSpawn::create(LKFiniteTimeAction* first, ...)
{
    va_list args;
    va_start(args, first);
    LKSpawn* result = pairFromTheLeft<LKSpawn>(first, args);
    va_end(args);
    return result;
}

LKSpawn* LKSpawn::create(LKArray* actions)
{
    return pairFromTheLeft<LKSpawn>(actions);
}

bool LKSpawn::initWithTwoActions(LKFiniteTimeAction* one, LKFiniteTimeAction* two)
{
    if (!one || !two)
        return false;
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    // The longer member sets the duration and the shorter is padded with a delay so both end
    // together. Example: 2 s and 0.5 s make the second a sequence of it and a 1.5 s delay.
    initWithDuration(d1 > d2 ? d1 : d2);
    if (d1 > d2)
        two = LKSequence::createWithTwoActions(two, LKDelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = LKSequence::createWithTwoActions(one, LKDelayTime::create(d2 - d1));
    // Retains either the autoreleased padded sequence or the action as given.
    replaceRetained(m_pOne, one);
    replaceRetained(m_pTwo, two);
    return true;
}

LKObject* LKSpawn::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKSpawn* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKSpawn*>(zone->m_pCopyObject);
    } else {
        copy = new LKSpawn();
        zone = newZone = new LKZone(copy);
    }
    LKActionInterval::copyWithZone(zone);
    if (m_pOne) {
        LKFiniteTimeAction* one = copyOf(m_pOne);
        LKFiniteTimeAction* two = copyOf(m_pTwo);
        copy->initWithTwoActions(one, two);
        one->release();
        two->release();
    }
    delete newZone;
    return copy;
}

void LKSpawn::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    // Cleared at each start, so two zero-length members run once per start.
    m_bZeroLengthRan = false;
    if (m_pOne)
        m_pOne->startWithTarget(target);
    if (m_pTwo)
        m_pTwo->startWithTarget(target);
}

void LKSpawn::stop()
{
    if (m_pOne)
        m_pOne->stop();
    if (m_pTwo)
        m_pTwo->stop();
    LKActionInterval::stop();
}

void LKSpawn::update(float t)
{
    // Zero-length members (instant actions) do their whole work at every update; a spawn gets two
    // updates, so without this a toggle would undo itself and a function would be called twice.
    if (m_pOne && m_pTwo && m_pOne->getDuration() == 0 && m_pTwo->getDuration() == 0) {
        if (m_bZeroLengthRan)
            return;
        m_bZeroLengthRan = true;
    }
    if (m_pOne)
        m_pOne->update(t);
    if (m_pTwo)
        m_pTwo->update(t);
}

LKSpawn* LKSpawn::reverse()
{
    if (!m_pOne || !m_pTwo)
        return nullptr;
    LKFiniteTimeAction* one = m_pOne->reverse();
    LKFiniteTimeAction* two = m_pTwo->reverse();
    if (!one || !two)
        return nullptr;
    return createWithTwoActions(one, two);
}

// LKDelayTime

LKDelayTime* LKDelayTime::create(float d)
{
    LKDelayTime* delay = new LKDelayTime();
    // A zero duration becomes FLT_EPSILON through initWithDuration.
    delay->initWithDuration(d);
    delay->autorelease();
    return delay;
}

LKObject* LKDelayTime::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKDelayTime* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKDelayTime*>(zone->m_pCopyObject);
    } else {
        copy = new LKDelayTime();
        zone = newZone = new LKZone(copy);
    }
    LKActionInterval::copyWithZone(zone);
    delete newZone;
    return copy;
}

void LKDelayTime::update(float) { }

LKDelayTime* LKDelayTime::reverse()
{
    // A delay reverses to a delay of the same length.
    return create(m_fDuration);
}

// LKReverseTime

LKReverseTime::LKReverseTime()
    : m_pOther(nullptr)
{
}

LKReverseTime::~LKReverseTime()
{
    if (m_pOther)
        m_pOther->release();
}

LKReverseTime* LKReverseTime::create(LKFiniteTimeAction* action)
{
    LKReverseTime* reverse = new LKReverseTime();
    if (!reverse->initWithAction(action)) {
        reverse->release();
        return nullptr;
    }
    reverse->autorelease();
    return reverse;
}

bool LKReverseTime::initWithAction(LKFiniteTimeAction* action)
{
    if (!action)
        return false;
    initWithDuration(action->getDuration());
    replaceRetained(m_pOther, action);
    return true;
}

LKObject* LKReverseTime::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKReverseTime* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKReverseTime*>(zone->m_pCopyObject);
    } else {
        copy = new LKReverseTime();
        zone = newZone = new LKZone(copy);
    }
    LKActionInterval::copyWithZone(zone);
    if (m_pOther) {
        LKFiniteTimeAction* other = copyOf(m_pOther);
        copy->initWithAction(other);
        other->release();
    }
    delete newZone;
    return copy;
}

void LKReverseTime::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    if (m_pOther)
        m_pOther->startWithTarget(target);
}

void LKReverseTime::stop()
{
    if (m_pOther)
        m_pOther->stop();
    LKActionInterval::stop();
}

void LKReverseTime::update(float t)
{
    // Plays the inner action backwards: t = 0.25 gives it 0.75, so it starts from its end state.
    if (m_pOther)
        m_pOther->update(1 - t);
}

LKActionInterval* LKReverseTime::reverse()
{
    if (!m_pOther)
        return nullptr;
    // copy() gives an owned object; it is autoreleased because this reverse, like the others,
    // hands out an autoreleased action.
    auto* copy = static_cast<LKFiniteTimeAction*>(m_pOther->copy());
    copy->autorelease();
    if (auto* interval = dynamic_cast<LKActionInterval*>(copy))
        return interval;
    // An instant action is no interval action: play it forward inside one.
    return LKSequence::createWithTwoActions(copy, ExtraAction::create());
}

} // namespace lark
