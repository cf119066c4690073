#pragma once
// Actions that last a given time, and the composites that build longer animations from them:
// sequence, spawn, counted and endless repeat, delay and time reversal.
//
// An interval action turns frame steps into a normalised time t in [0, 1] and hands it to update,
// so composites can drive their inner actions through update alone.

#include "actions/LKAction.h"

namespace lark {

class LKArray;

class LKActionInterval : public LKFiniteTimeAction {
public:
    LKActionInterval();

    // A duration of 0 becomes FLT_EPSILON, so the action still takes two steps.
    bool initWithDuration(float d);

    // Seconds since the start, counted from the second step on.
    float getElapsed() const { return m_elapsed; }
    // Only actions with an amplitude give this an effect.
    virtual void setAmplitudeRate(float amp);

    LKObject* copyWithZone(LKZone* zone) override;
    bool isDone() override;
    void startWithTarget(LKNode* target) override;
    void step(float dt) override;
    LKActionInterval* reverse() override;

protected:
    float m_elapsed;
    bool m_bFirstTick;
};

// The empty filler that lets a sequence or spawn be made of a single action.
class ExtraAction : public LKFiniteTimeAction {
public:
    static ExtraAction* create();

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    void step(float dt) override;
    ExtraAction* reverse() override;
};

// Runs one action, then the other.
class LKSequence : public LKActionInterval {
public:
    LKSequence();
    ~LKSequence() override;

    // Null when either action is null.
    static LKSequence* createWithTwoActions(LKFiniteTimeAction* first, LKFiniteTimeAction* second);
    // A null-terminated list, paired from the left; null when the first action is null.
    static LKSequence* create(LKFiniteTimeAction* first, ...);
    // Null for a null or empty array or one holding anything but finite actions.
    static LKSequence* create(LKArray* actions);
    bool initWithTwoActions(LKFiniteTimeAction* first, LKFiniteTimeAction* second);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void stop() override;
    void update(float t) override;
    LKSequence* reverse() override;

protected:
    LKFiniteTimeAction* m_pActions[2];
    float m_split;
    int m_last;
};

// Runs its inner action a number of times; an instant inner action runs one time fewer.
class LKRepeat : public LKActionInterval {
public:
    LKRepeat();
    ~LKRepeat() override;

    // Null for a null action.
    static LKRepeat* create(LKFiniteTimeAction* action, unsigned int times);
    bool initWithAction(LKFiniteTimeAction* action, unsigned int times);

    LKObject* copyWithZone(LKZone* zone) override;
    bool isDone() override;
    void startWithTarget(LKNode* target) override;
    void stop() override;
    void update(float t) override;
    LKRepeat* reverse() override;

protected:
    // Ends the run in progress and starts the next one.
    void finishRunAndRestart();

    unsigned int m_uTimes;
    unsigned int m_uTotal;
    bool m_bActionInstant;
    LKFiniteTimeAction* m_pInnerAction;
};

// Restarts its inner action whenever it ends; never done. Works only where it is stepped.
class LKRepeatForever : public LKActionInterval {
public:
    LKRepeatForever();
    ~LKRepeatForever() override;

    // Null for a null action.
    static LKRepeatForever* create(LKActionInterval* action);
    bool initWithAction(LKActionInterval* action);

    LKObject* copyWithZone(LKZone* zone) override;
    bool isDone() override;
    void startWithTarget(LKNode* target) override;
    void step(float dt) override;
    LKRepeatForever* reverse() override;

protected:
    LKActionInterval* m_pInnerAction;
};

// Runs two actions at once; the shorter one is padded with a delay.
class LKSpawn : public LKActionInterval {
public:
    LKSpawn();
    ~LKSpawn() override;

    // Null when either action is null.
    static LKSpawn* createWithTwoActions(LKFiniteTimeAction* one, LKFiniteTimeAction* two);
    // A null-terminated list, paired from the left; null when the first action is null.
    static LKSpawn* create(LKFiniteTimeAction* first, ...);
    // Null for a null or empty array or one holding anything but finite actions.
    static LKSpawn* create(LKArray* actions);
    bool initWithTwoActions(LKFiniteTimeAction* one, LKFiniteTimeAction* two);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void stop() override;
    void update(float t) override;
    LKSpawn* reverse() override;

protected:
    LKFiniteTimeAction* m_pOne;
    LKFiniteTimeAction* m_pTwo;
    // A spawn of two zero-length actions runs them once per start, not at both of its updates.
    bool m_bZeroLengthRan;
};

// Does nothing for its duration.
class LKDelayTime : public LKActionInterval {
public:
    static LKDelayTime* create(float d);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float t) override;
    LKDelayTime* reverse() override;
};

// Plays another action backwards.
class LKReverseTime : public LKActionInterval {
public:
    LKReverseTime();
    ~LKReverseTime() override;

    // Null for a null action.
    static LKReverseTime* create(LKFiniteTimeAction* action);
    bool initWithAction(LKFiniteTimeAction* action);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void stop() override;
    void update(float t) override;
    LKActionInterval* reverse() override;

protected:
    LKFiniteTimeAction* m_pOther;
};

} // namespace lark
