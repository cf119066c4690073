/*
 * Easing actions wrap one retained inner interval action and take its duration. They remap the
 * normalised time before forwarding update, so the inner action's progress follows a curve.
 * makeEase autoreleases a new ease, or releases it and returns null when initialisation fails.
 * Copies use copyActionWithZone, with each class naming its direct base, so the rate and period
 * reach the copy through the chain. reverse wraps the inner action's reverse in the mirrored
 * curve, In with Out and InOut with itself, and gives null when the inner action has no reverse.
 */
#include "actions/LKActionEase.h"

#include "actions/LKActionCopy.h"

#include <cmath>
#include <limits>

namespace lark {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = kPi * 2;
constexpr float kOvershoot = 1.70158f;
constexpr float kDefaultPeriod = 0.3f;

// A rate of 0 has no reciprocal; infinity is its limit and gives the step curve the rate tends to,
// without dividing by zero.
float reciprocal(float rate)
{
    if (rate == 0)
        return std::numeric_limits<float>::infinity();
    return 1 / rate;
}

template <class Ease> Ease* makeEase(LKActionInterval* action)
{
    auto* ease = new Ease();
    return autoreleasedIfInit(ease, ease->initWithAction(action));
}

template <class Ease> Ease* makeEase(LKActionInterval* action, float parameter)
{
    auto* ease = new Ease();
    return autoreleasedIfInit(ease, ease->initWithAction(action, parameter));
}

} // namespace

// LKActionEase

LKActionEase::LKActionEase()
    : m_pInner(nullptr)
{
}

LKActionEase::~LKActionEase()
{
    if (m_pInner)
        m_pInner->release();
}

LKActionEase* LKActionEase::create(LKActionInterval* action)
{
    return makeEase<LKActionEase>(action);
}

// The inner action is retained before the old one is released, so initialising again with the same
// action does not free it.
bool LKActionEase::initWithAction(LKActionInterval* action)
{
    if (!action)
        return false;
    LKActionInterval::initWithDuration(action->getDuration());
    action->retain();
    if (m_pInner)
        m_pInner->release();
    m_pInner = action;
    return true;
}

LKObject* LKActionEase::copyWithZone(LKZone* zone)
{
    auto copyInner = [this](LKActionEase* copy) {
        if (!m_pInner)
            return;
        auto* inner = static_cast<LKActionInterval*>(m_pInner->copy());
        copy->initWithAction(inner);
        inner->release();
    };
    // A subclass's copy is a fresh ease around a copy of the inner action: it keeps no tag. Only a
    // plain ease runs the interval copy, which carries the tag over.
    if (zone && zone->m_pCopyObject) {
        auto* copy = static_cast<LKActionEase*>(zone->m_pCopyObject);
        copyInner(copy);
        return copy;
    }
    return copyActionWithZone<LKActionEase, LKActionInterval>(this, zone, copyInner);
}

// The inner action is not checked for null. Every ease made through create has one, because
// initialisation fails on a null action.
void LKActionEase::update(float time)
{
    m_pInner->update(time);
}

void LKActionEase::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    // The inner action starts on the target the base has just set.
    m_pInner->startWithTarget(m_pTarget);
}

void LKActionEase::stop()
{
    // The inner action stops first, while this action's target is still set.
    m_pInner->stop();
    LKActionInterval::stop();
}

LKActionInterval* LKActionEase::reverse()
{
    // A plain ease reverses to a plain ease, and gives null when the inner action has no reverse.
    return LKActionEase::create(m_pInner->reverse());
}

LKActionInterval* LKActionEase::getInnerAction()
{
    return m_pInner;
}

// LKEaseRateAction

LKEaseRateAction::LKEaseRateAction()
    : m_fRate(0)
{
}

LKEaseRateAction* LKEaseRateAction::create(LKActionInterval* action, float rate)
{
    return makeEase<LKEaseRateAction>(action, rate);
}

bool LKEaseRateAction::initWithAction(LKActionInterval* action, float rate)
{
    if (!LKActionEase::initWithAction(action))
        return false;
    m_fRate = rate;
    return true;
}

LKObject* LKEaseRateAction::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseRateAction, LKActionEase>(
        this, zone, [this](LKEaseRateAction* copy) { copy->m_fRate = m_fRate; });
}

LKActionInterval* LKEaseRateAction::reverse()
{
    // Rate 3 reverses to rate 1/3.
    return LKEaseRateAction::create(m_pInner->reverse(), reciprocal(m_fRate));
}

// LKEaseIn

LKEaseIn* LKEaseIn::create(LKActionInterval* action, float rate)
{
    return makeEase<LKEaseIn>(action, rate);
}

LKObject* LKEaseIn::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseIn, LKEaseRateAction>(this, zone, [](LKEaseIn*) {});
}

void LKEaseIn::update(float time)
{
    // Rate 2 at time 0.5 gives 0.25, a slow start. A rate below 1 makes it start fast instead.
    // Rate 0 gives 1 from time 0 on, since powf(0, 0) is 1.
    m_pInner->update(powf(time, m_fRate));
}

LKActionInterval* LKEaseIn::reverse()
{
    // Reverses to an ease-in with the reciprocal rate, so EaseIn(2) gives EaseIn(0.5).
    return LKEaseIn::create(m_pInner->reverse(), reciprocal(m_fRate));
}

// LKEaseOut

LKEaseOut* LKEaseOut::create(LKActionInterval* action, float rate)
{
    return makeEase<LKEaseOut>(action, rate);
}

LKObject* LKEaseOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseOut, LKEaseRateAction>(this, zone, [](LKEaseOut*) {});
}

void LKEaseOut::update(float time)
{
    // Rate 2 at time 0.25 gives 0.5. Rate 0 gives an exponent of infinity, so the inner action
    // stays at 0 until time reaches 1.
    m_pInner->update(powf(time, reciprocal(m_fRate)));
}

LKActionInterval* LKEaseOut::reverse()
{
    return LKEaseOut::create(m_pInner->reverse(), reciprocal(m_fRate));
}

// LKEaseInOut

LKEaseInOut* LKEaseInOut::create(LKActionInterval* action, float rate)
{
    return makeEase<LKEaseInOut>(action, rate);
}

LKObject* LKEaseInOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseInOut, LKEaseRateAction>(this, zone, [](LKEaseInOut*) {});
}

void LKEaseInOut::update(float time)
{
    // Each half runs the ease-in curve on a doubled time. Rate 2 gives 0.125 at time 0.25, 0.5 at
    // time 0.5 and 0.875 at time 0.75.
    const float u = time * 2;
    if (u < 1)
        m_pInner->update(0.5f * powf(u, m_fRate));
    else
        m_pInner->update(1.0f - 0.5f * powf(2 - u, m_fRate));
}

LKActionInterval* LKEaseInOut::reverse()
{
    // The curve is symmetric about time 0.5, so the same rate serves the reverse.
    return LKEaseInOut::create(m_pInner->reverse(), m_fRate);
}

// LKEaseExponentialIn

LKEaseExponentialIn* LKEaseExponentialIn::create(LKActionInterval* action)
{
    return makeEase<LKEaseExponentialIn>(action);
}

LKObject* LKEaseExponentialIn::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseExponentialIn, LKActionEase>(this, zone, [](LKEaseExponentialIn*) {});
}

void LKEaseExponentialIn::update(float time)
{
    // Time 0 is pinned because the formula gives about -0.00002 there. Time 1 gives 0.999, not 1.
    m_pInner->update(time == 0 ? 0 : exp2f(10 * (time - 1)) - 0.001f);
}

LKActionInterval* LKEaseExponentialIn::reverse()
{
    return LKEaseExponentialOut::create(m_pInner->reverse());
}

// LKEaseExponentialOut

LKEaseExponentialOut* LKEaseExponentialOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseExponentialOut>(action);
}

LKObject* LKEaseExponentialOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseExponentialOut, LKActionEase>(this, zone, [](LKEaseExponentialOut*) {});
}

void LKEaseExponentialOut::update(float time)
{
    // Time 1 is pinned because the formula gives 1 - 2^-10, about 0.999.
    m_pInner->update(time == 1 ? 1 : 1 - exp2f(-10 * time));
}

LKActionInterval* LKEaseExponentialOut::reverse()
{
    return LKEaseExponentialIn::create(m_pInner->reverse());
}

// LKEaseExponentialInOut

LKEaseExponentialInOut* LKEaseExponentialInOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseExponentialInOut>(action);
}

LKObject* LKEaseExponentialInOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseExponentialInOut, LKActionEase>(
        this, zone, [](LKEaseExponentialInOut*) {});
}

void LKEaseExponentialInOut::update(float time)
{
    // The ends are not pinned: time 0 gives about 0.0005 and time 1 about 0.9995. Both branches
    // give 0.5 at time 0.5.
    const float u = time * 2;
    if (u < 1)
        m_pInner->update(0.5f * exp2f(10 * (u - 1)));
    else
        m_pInner->update(0.5f * (2 - exp2f(-10 * (u - 1))));
}

LKActionInterval* LKEaseExponentialInOut::reverse()
{
    return LKEaseExponentialInOut::create(m_pInner->reverse());
}

// LKEaseSineIn

LKEaseSineIn* LKEaseSineIn::create(LKActionInterval* action)
{
    return makeEase<LKEaseSineIn>(action);
}

LKObject* LKEaseSineIn::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseSineIn, LKActionEase>(this, zone, [](LKEaseSineIn*) {});
}

void LKEaseSineIn::update(float time)
{
    // Time 0.5 gives about 0.293.
    m_pInner->update(1 - cosf(time * kHalfPi));
}

LKActionInterval* LKEaseSineIn::reverse()
{
    return LKEaseSineOut::create(m_pInner->reverse());
}

// LKEaseSineOut

LKEaseSineOut* LKEaseSineOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseSineOut>(action);
}

LKObject* LKEaseSineOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseSineOut, LKActionEase>(this, zone, [](LKEaseSineOut*) {});
}

void LKEaseSineOut::update(float time)
{
    // Time 0.5 gives about 0.707.
    m_pInner->update(sinf(time * kHalfPi));
}

LKActionInterval* LKEaseSineOut::reverse()
{
    return LKEaseSineIn::create(m_pInner->reverse());
}

// LKEaseSineInOut

LKEaseSineInOut* LKEaseSineInOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseSineInOut>(action);
}

LKObject* LKEaseSineInOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseSineInOut, LKActionEase>(this, zone, [](LKEaseSineInOut*) {});
}

void LKEaseSineInOut::update(float time)
{
    // Time 0.5 gives 0.5, and the curve is symmetric about it.
    m_pInner->update(-0.5f * (cosf(kPi * time) - 1));
}

LKActionInterval* LKEaseSineInOut::reverse()
{
    return LKEaseSineInOut::create(m_pInner->reverse());
}

// LKEaseElastic

LKEaseElastic::LKEaseElastic()
    : m_fPeriod(kDefaultPeriod)
{
}

LKEaseElastic* LKEaseElastic::create(LKActionInterval* action)
{
    return makeEase<LKEaseElastic>(action, kDefaultPeriod);
}

LKEaseElastic* LKEaseElastic::create(LKActionInterval* action, float period)
{
    return makeEase<LKEaseElastic>(action, period);
}

// A period of 0 is stored as it is; each update decides how to handle it.
bool LKEaseElastic::initWithAction(LKActionInterval* action, float period)
{
    if (!LKActionEase::initWithAction(action))
        return false;
    m_fPeriod = period;
    return true;
}

LKObject* LKEaseElastic::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseElastic, LKActionEase>(
        this, zone, [this](LKEaseElastic* copy) { copy->m_fPeriod = m_fPeriod; });
}

LKActionInterval* LKEaseElastic::reverse()
{
    // The elastic base has no reverse curve.
    return nullptr;
}

namespace {

// A period of 0 would divide by zero; the in and out curves then swing with the default period.
float usablePeriod(float period)
{
    return period == 0 ? kDefaultPeriod : period;
}

} // namespace

// LKEaseElasticIn

LKEaseElasticIn* LKEaseElasticIn::create(LKActionInterval* action)
{
    return makeEase<LKEaseElasticIn>(action, kDefaultPeriod);
}

LKEaseElasticIn* LKEaseElasticIn::create(LKActionInterval* action, float period)
{
    return makeEase<LKEaseElasticIn>(action, period);
}

LKObject* LKEaseElasticIn::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseElasticIn, LKEaseElastic>(this, zone, [](LKEaseElasticIn*) {});
}

void LKEaseElasticIn::update(float time)
{
    // The ends are passed through exactly, so the inner action starts and finishes at its own
    // ends.
    if (time == 0 || time == 1) {
        m_pInner->update(time);
        return;
    }
    const float period = usablePeriod(m_fPeriod);
    const float s = period / 4;
    const float u = time - 1;
    // Period 0.3 at time 0.9 gives -0.25: the inner action swings below its start before reaching
    // 1.
    m_pInner->update(-exp2f(10 * u) * sinf((u - s) * kTwoPi / period));
}

LKActionInterval* LKEaseElasticIn::reverse()
{
    return LKEaseElasticOut::create(m_pInner->reverse(), m_fPeriod);
}

// LKEaseElasticOut

LKEaseElasticOut* LKEaseElasticOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseElasticOut>(action, kDefaultPeriod);
}

LKEaseElasticOut* LKEaseElasticOut::create(LKActionInterval* action, float period)
{
    return makeEase<LKEaseElasticOut>(action, period);
}

LKObject* LKEaseElasticOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseElasticOut, LKEaseElastic>(this, zone, [](LKEaseElasticOut*) {});
}

void LKEaseElasticOut::update(float time)
{
    if (time == 0 || time == 1) {
        m_pInner->update(time);
        return;
    }
    const float period = usablePeriod(m_fPeriod);
    const float s = period / 4;
    // Period 0.3 at time 0.1 gives 1.25: the inner action overshoots its end and then settles.
    m_pInner->update(exp2f(-10 * time) * sinf((time - s) * kTwoPi / period) + 1);
}

LKActionInterval* LKEaseElasticOut::reverse()
{
    return LKEaseElasticIn::create(m_pInner->reverse(), m_fPeriod);
}

// LKEaseElasticInOut

LKEaseElasticInOut* LKEaseElasticInOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseElasticInOut>(action, kDefaultPeriod);
}

LKEaseElasticInOut* LKEaseElasticInOut::create(LKActionInterval* action, float period)
{
    return makeEase<LKEaseElasticInOut>(action, period);
}

LKObject* LKEaseElasticInOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseElasticInOut, LKEaseElastic>(this, zone, [](LKEaseElasticInOut*) {});
}

void LKEaseElasticInOut::update(float time)
{
    if (time == 0 || time == 1) {
        m_pInner->update(time);
        return;
    }
    // A period of 0 is replaced in the field itself with 0.45, so later copies and reverses carry
    // 0.45.
    if (m_fPeriod == 0)
        m_fPeriod = kDefaultPeriod * 1.5f;
    const float s = m_fPeriod / 4;
    // Maps time into -1 to 1. Negative values use the ease-in half scaled by 0.5, and the rest use
    // the ease-out half shifted up by 1.
    const float u = time * 2 - 1;
    if (u < 0)
        m_pInner->update(-0.5f * exp2f(10 * u) * sinf((u - s) * kTwoPi / m_fPeriod));
    else
        m_pInner->update(0.5f * exp2f(-10 * u) * sinf((u - s) * kTwoPi / m_fPeriod) + 1);
}

LKActionInterval* LKEaseElasticInOut::reverse()
{
    return LKEaseElasticInOut::create(m_pInner->reverse(), m_fPeriod);
}

// LKEaseBounce

LKEaseBounce* LKEaseBounce::create(LKActionInterval* action)
{
    return makeEase<LKEaseBounce>(action);
}

// Four parabolas that each reach 1 at their boundaries, like a ball that bounces lower each time.
// Time 0 gives 0, time 1 gives 1, and time 0.5 gives about 0.766.
float LKEaseBounce::bounceTime(float time)
{
    // The thresholds are compared in double precision.
    const double x = time;
    if (x < 1 / 2.75) {
        return 7.5625f * time * time;
    }
    if (x < 2 / 2.75) {
        const float u = time - 1.5f / 2.75f;
        return 7.5625f * u * u + 0.75f;
    }
    if (x < 2.5 / 2.75) {
        const float u = time - 2.25f / 2.75f;
        return 7.5625f * u * u + 0.9375f;
    }
    const float u = time - 2.625f / 2.75f;
    return 7.5625f * u * u + 0.984375f;
}

LKObject* LKEaseBounce::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseBounce, LKActionEase>(this, zone, [](LKEaseBounce*) {});
}

LKActionInterval* LKEaseBounce::reverse()
{
    return LKEaseBounce::create(m_pInner->reverse());
}

// LKEaseBounceIn

LKEaseBounceIn* LKEaseBounceIn::create(LKActionInterval* action)
{
    return makeEase<LKEaseBounceIn>(action);
}

LKObject* LKEaseBounceIn::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseBounceIn, LKEaseBounce>(this, zone, [](LKEaseBounceIn*) {});
}

void LKEaseBounceIn::update(float time)
{
    // The out curve mirrored in time and value, so the bounces come at the start.
    m_pInner->update(1 - bounceTime(1 - time));
}

LKActionInterval* LKEaseBounceIn::reverse()
{
    return LKEaseBounceOut::create(m_pInner->reverse());
}

// LKEaseBounceOut

LKEaseBounceOut* LKEaseBounceOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseBounceOut>(action);
}

LKObject* LKEaseBounceOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseBounceOut, LKEaseBounce>(this, zone, [](LKEaseBounceOut*) {});
}

void LKEaseBounceOut::update(float time)
{
    m_pInner->update(bounceTime(time));
}

LKActionInterval* LKEaseBounceOut::reverse()
{
    return LKEaseBounceIn::create(m_pInner->reverse());
}

// LKEaseBounceInOut

LKEaseBounceInOut* LKEaseBounceInOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseBounceInOut>(action);
}

LKObject* LKEaseBounceInOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseBounceInOut, LKEaseBounce>(this, zone, [](LKEaseBounceInOut*) {});
}

void LKEaseBounceInOut::update(float time)
{
    // Each half squeezes a full bounce into half the time and half the range; both halves give 0.5
    // at time 0.5.
    if (time < 0.5f)
        m_pInner->update((1 - bounceTime(1 - time * 2)) * 0.5f);
    else
        m_pInner->update(bounceTime(time * 2 - 1) * 0.5f + 0.5f);
}

LKActionInterval* LKEaseBounceInOut::reverse()
{
    return LKEaseBounceInOut::create(m_pInner->reverse());
}

// LKEaseBackIn

LKEaseBackIn* LKEaseBackIn::create(LKActionInterval* action)
{
    return makeEase<LKEaseBackIn>(action);
}

LKObject* LKEaseBackIn::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseBackIn, LKActionEase>(this, zone, [](LKEaseBackIn*) {});
}

void LKEaseBackIn::update(float time)
{
    // Dips below the start first: time 0.5 gives about -0.088, and time 1 gives exactly 1.
    m_pInner->update(time * time * ((kOvershoot + 1) * time - kOvershoot));
}

LKActionInterval* LKEaseBackIn::reverse()
{
    return LKEaseBackOut::create(m_pInner->reverse());
}

// LKEaseBackOut

LKEaseBackOut* LKEaseBackOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseBackOut>(action);
}

LKObject* LKEaseBackOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseBackOut, LKActionEase>(this, zone, [](LKEaseBackOut*) {});
}

void LKEaseBackOut::update(float time)
{
    const float u = time - 1;
    // Overshoots past the end: time 0.5 gives about 1.088, and time 1 settles at 1.
    m_pInner->update(u * u * ((kOvershoot + 1) * u + kOvershoot) + 1);
}

LKActionInterval* LKEaseBackOut::reverse()
{
    return LKEaseBackIn::create(m_pInner->reverse());
}

// LKEaseBackInOut

LKEaseBackInOut* LKEaseBackInOut::create(LKActionInterval* action)
{
    return makeEase<LKEaseBackInOut>(action);
}

LKObject* LKEaseBackInOut::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseBackInOut, LKActionEase>(this, zone, [](LKEaseBackInOut*) {});
}

void LKEaseBackInOut::update(float time)
{
    // The in-out curve uses a larger overshoot of about 2.595 on each half.
    const float overshoot = kOvershoot * 1.525f;
    const float u = time * 2;
    if (u < 1) {
        m_pInner->update(u * u * ((overshoot + 1) * u - overshoot) / 2);
    } else {
        const float v = u - 2;
        // At time 0.5, v is -1 and the result is 0.5, which matches where the first half ends.
        m_pInner->update(v * v * ((overshoot + 1) * v + overshoot) / 2 + 1);
    }
}

LKActionInterval* LKEaseBackInOut::reverse()
{
    return LKEaseBackInOut::create(m_pInner->reverse());
}

} // namespace lark
