/*
 * Declares the ease action hierarchy built on LKActionInterval. LKActionEase holds the wrapped
 * action in m_pInner. Three intermediate bases add a rate, a period or the shared static
 * bounceTime. The leaf classes override update, copyWithZone and reverse to supply their own
 * curve. Exponential, sine and back eases derive straight from LKActionEase and take no parameter.
 * Every reverse here returns LKActionInterval*, so callers lose the concrete ease type.
 */
#pragma once
// Ease actions: each wraps one interval action, runs it over the same duration and hands it a
// remapped time f(t). The plain ease forwards t; the others apply rate, exponential, sine, elastic,
// bounce and back curves in in, out and in-out forms. All curves are computed in single precision.

#include "actions/LKActionInterval.h"

namespace lark {

// In this header only this class overrides startWithTarget and stop; the curve classes override
// just update, copyWithZone and reverse.
class LKActionEase : public LKActionInterval {
public:
    LKActionEase();
    ~LKActionEase() override;

    // Null for a null action.
    static LKActionEase* create(LKActionInterval* action);
    // Takes the inner action's duration once, now; retains the action.
    bool initWithAction(LKActionInterval* action);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    void startWithTarget(LKNode* target) override;
    void stop() override;
    // Returns a new action. The extension eases build it around m_pInner->reverse() and pass on
    // null when their create yields null.
    LKActionInterval* reverse() override;
    virtual LKActionInterval* getInnerAction();

protected:
    // The wrapped action. The extension eases hand it their remapped time by calling
    // m_pInner->update directly.
    LKActionInterval* m_pInner;
};

// The base of the rate curves; forwards t unchanged.
class LKEaseRateAction : public LKActionEase {
public:
    LKEaseRateAction();

    // Declaring create and initWithAction with a rate hides LKActionEase's one-argument forms by
    // name. Through this class and its subclasses the rate must therefore always be passed.
    static LKEaseRateAction* create(LKActionInterval* action, float rate);
    bool initWithAction(LKActionInterval* action, float rate);

    float getRate() const { return m_fRate; }
    // Stores the value as given, with no range check.
    void setRate(float rate) { m_fRate = rate; }

    LKObject* copyWithZone(LKZone* zone) override;
    LKActionInterval* reverse() override;

protected:
    float m_fRate;
};

// LKEaseIn, LKEaseOut and LKEaseInOut share the rate from LKEaseRateAction and differ only in
// update, copy and reverse.
class LKEaseIn : public LKEaseRateAction {
public:
    static LKEaseIn* create(LKActionInterval* action, float rate);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseOut : public LKEaseRateAction {
public:
    static LKEaseOut* create(LKActionInterval* action, float rate);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseInOut : public LKEaseRateAction {
public:
    static LKEaseInOut* create(LKActionInterval* action, float rate);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

// The exponential, sine and back eases have no parameter of their own, so create takes just the
// action.
class LKEaseExponentialIn : public LKActionEase {
public:
    static LKEaseExponentialIn* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseExponentialOut : public LKActionEase {
public:
    static LKEaseExponentialOut* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseExponentialInOut : public LKActionEase {
public:
    static LKEaseExponentialInOut* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseSineIn : public LKActionEase {
public:
    static LKEaseSineIn* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseSineOut : public LKActionEase {
public:
    static LKEaseSineOut* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseSineInOut : public LKActionEase {
public:
    static LKEaseSineInOut* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

// The base of the elastic curves; forwards t unchanged and has no reverse.
class LKEaseElastic : public LKActionEase {
public:
    LKEaseElastic();

    static LKEaseElastic* create(LKActionInterval* action);
    static LKEaseElastic* create(LKActionInterval* action, float period);
    // With the default 0.3, initWithAction(action) still compiles on elastic eases, even though
    // this declaration hides LKActionEase's one-argument initWithAction by name.
    bool initWithAction(LKActionInterval* action, float period = 0.3f);

    float getPeriod() const { return m_fPeriod; }
    void setPeriod(float period) { m_fPeriod = period; }

    LKObject* copyWithZone(LKZone* zone) override;
    LKActionInterval* reverse() override;

protected:
    float m_fPeriod;
};

// Each elastic leaf repeats both create overloads. A static create in a derived class hides the
// base ones, so without them the call would resolve to LKEaseElastic's and return LKEaseElastic*.
class LKEaseElasticIn : public LKEaseElastic {
public:
    static LKEaseElasticIn* create(LKActionInterval* action);
    static LKEaseElasticIn* create(LKActionInterval* action, float period);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseElasticOut : public LKEaseElastic {
public:
    static LKEaseElasticOut* create(LKActionInterval* action);
    static LKEaseElasticOut* create(LKActionInterval* action, float period);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

// A period of 0 becomes 0.45 at the first update strictly inside the run, and stays so.
class LKEaseElasticInOut : public LKEaseElastic {
public:
    static LKEaseElasticInOut* create(LKActionInterval* action);
    static LKEaseElasticInOut* create(LKActionInterval* action, float period);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

// The base of the bounce curves; forwards t unchanged.
class LKEaseBounce : public LKActionEase {
public:
    // Redeclared so that create on a bounce class returns LKEaseBounce*. bounceTime is static, so
    // any subclass's update can call it without an instance.
    static LKEaseBounce* create(LKActionInterval* action);
    // The bounce curve: 0 at 0, 1 at 1, with three bounces on the way.
    static float bounceTime(float time);

    LKObject* copyWithZone(LKZone* zone) override;
    LKActionInterval* reverse() override;
};

class LKEaseBounceIn : public LKEaseBounce {
public:
    static LKEaseBounceIn* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseBounceOut : public LKEaseBounce {
public:
    static LKEaseBounceOut* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseBounceInOut : public LKEaseBounce {
public:
    static LKEaseBounceInOut* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseBackIn : public LKActionEase {
public:
    static LKEaseBackIn* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseBackOut : public LKActionEase {
public:
    static LKEaseBackOut* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

class LKEaseBackInOut : public LKActionEase {
public:
    static LKEaseBackInOut* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    LKActionInterval* reverse() override;
};

} // namespace lark
