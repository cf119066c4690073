/*
 * Defines the editor's extra eases. Each curve is a free function from time to reshaped time, and
 * a macro stamps out create, copy, update and reverse for every curve class on top of
 * makeExtensionEase and copyActionWithZone. update hands curve(t) to m_pInner, while reverse
 * builds a new ease of the same class around the inner action's reverse. The Bézier ease keeps
 * four control values, which copying carries over and reversing swaps end for end.
 */
#include "actions/LKActionEaseExtension.h"

#include "actions/LKActionCopy.h"
#include "actions/LKEaseCurves.h"

#include <cmath>

namespace lark::extension {

namespace {

// initWithAction's result goes to autoreleasedIfInit together with the new object, so create
// returns whatever that helper yields for a failed init.
template <class Ease> Ease* makeExtensionEase(LKActionInterval* action)
{
    auto* ease = new Ease();
    return autoreleasedIfInit(ease, ease->initWithAction(action));
}

// A nested ease may hand on times outside [0, 1]; the root then stays at its end value.
float rootOfNonNegative(float value)
{
    return std::sqrt(value > 0.0f ? value : 0.0f);
}

float quadraticIn(float t)
{
    return powf(t, 2);
}

float quadraticOut(float t)
{
    // Same curve as 1 - (1 - t)^2: t = 0.5 gives -0.5 * -1.5 = 0.75.
    return -t * (t - 2);
}

float quadraticInOut(float t)
{
    // Time is doubled so each half runs a full curve. t = 0.25 gives 0.125, and t = 0.75 gives
    // -0.5 * ((0.5)(-1.5) - 1) = 0.875; both halves meet at 0.5 when u = 1.
    const float u = t * 2;
    if (u < 1)
        return 0.5f * powf(u, 2);
    return -0.5f * ((u - 1) * (u - 3) - 1);
}

float quarticIn(float t)
{
    return powf(t, 4);
}

float quarticInOut(float t)
{
    const float u = t * 2;
    if (u < 1)
        return 0.5f * powf(u, 4);
    return 1 - 0.5f * powf(u - 2, 4);
}

float quinticIn(float t)
{
    return powf(t, 5);
}

float quinticOut(float t)
{
    return powf(t - 1, 5) + 1;
}

float quinticInOut(float t)
{
    const float u = t * 2;
    if (u < 1)
        return 0.5f * powf(u, 5);
    // The odd power keeps the sign, so the term is added: t = 0.75 gives 1 + 0.5 * (-0.5)^5 =
    // 0.984375.
    return 1 + 0.5f * powf(u - 2, 5);
}

float circleIn(float t)
{
    // t = 0.6 gives 1 - sqrt(0.64) = 0.2. Past 1 the root clamps to 0, so the result holds at 1.
    return 1 - rootOfNonNegative(1 - t * t);
}

float circleOut(float t)
{
    return rootOfNonNegative(1 - (t - 1) * (t - 1));
}

float cubicIn(float t)
{
    return powf(t, 3);
}

float cubicOut(float t)
{
    return powf(t - 1, 3) + 1;
}

} // namespace

// With all four values 0 every term is 0, so the inner action gets time 0 on each update until
// setBezierParamer runs.
LKEaseBezierAction::LKEaseBezierAction()
    : m_p0(0)
    , m_p1(0)
    , m_p2(0)
    , m_p3(0)
{
}

LKEaseBezierAction* LKEaseBezierAction::create(LKActionInterval* action)
{
    return makeExtensionEase<LKEaseBezierAction>(action);
}

void LKEaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3)
{
    m_p0 = p0;
    m_p1 = p1;
    m_p2 = p2;
    m_p3 = p3;
}

LKObject* LKEaseBezierAction::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKEaseBezierAction, LKActionEase>(
        this, zone, [this](LKEaseBezierAction* copy) { copy->setBezierParamer(m_p0, m_p1, m_p2, m_p3); });
}

// Cubic Bernstein form, taking m_p0 at t = 0 and m_p3 at t = 1. With values 0, 0.5, 0.5, 1 and t =
// 0.5, the terms are 0, 0.1875, 0.1875 and 0.125, giving 0.5.
void LKEaseBezierAction::update(float t)
{
    const float u = 1 - t;
    m_pInner->update(
        powf(u, 3) * m_p0 + 3 * t * powf(u, 2) * m_p1 + 3 * powf(t, 2) * u * m_p2 + powf(t, 3) * m_p3);
}

LKActionInterval* LKEaseBezierAction::reverse()
{
    // Swapping the values end for end makes the new curve at t equal this one at 1 - t. The null
    // check covers create returning null.
    LKEaseBezierAction* reversed = LKEaseBezierAction::create(m_pInner->reverse());
    if (reversed)
        reversed->setBezierParamer(m_p3, m_p2, m_p1, m_p0);
    return reversed;
}

// Every curve ease is the same four members around its own f(t).
#define LK_DEFINE_CURVE_EASE(Class, curve)                                                                   \
    Class* Class::create(LKActionInterval* action)                                                           \
    {                                                                                                        \
        return makeExtensionEase<Class>(action);                                                             \
    }                                                                                                        \
    LKObject* Class::copyWithZone(LKZone* zone)                                                              \
    {                                                                                                        \
        return copyActionWithZone<Class, LKActionEase>(this, zone, [](Class*) {});                           \
    }                                                                                                        \
    void Class::update(float time)                                                                           \
    {                                                                                                        \
        m_pInner->update(curve(time));                                                                       \
    }                                                                                                        \
    LKActionInterval* Class::reverse()                                                                       \
    {                                                                                                        \
        return Class::create(m_pInner->reverse());                                                           \
    }

LK_DEFINE_CURVE_EASE(LKEaseQuadraticActionIn, quadraticIn)
LK_DEFINE_CURVE_EASE(LKEaseQuadraticActionOut, quadraticOut)
LK_DEFINE_CURVE_EASE(LKEaseQuadraticActionInOut, quadraticInOut)
LK_DEFINE_CURVE_EASE(LKEaseQuarticActionIn, quarticIn)
LK_DEFINE_CURVE_EASE(LKEaseQuarticActionInOut, quarticInOut)
LK_DEFINE_CURVE_EASE(LKEaseQuinticActionIn, quinticIn)
LK_DEFINE_CURVE_EASE(LKEaseQuinticActionOut, quinticOut)
LK_DEFINE_CURVE_EASE(LKEaseQuinticActionInOut, quinticInOut)
LK_DEFINE_CURVE_EASE(LKEaseCircleActionIn, circleIn)
LK_DEFINE_CURVE_EASE(LKEaseCircleActionOut, circleOut)
LK_DEFINE_CURVE_EASE(LKEaseCircleActionInOut, easeCircInOut)
LK_DEFINE_CURVE_EASE(LKEaseCubicActionIn, cubicIn)
LK_DEFINE_CURVE_EASE(LKEaseCubicActionOut, cubicOut)
LK_DEFINE_CURVE_EASE(LKEaseCubicActionInOut, easeCubicInOut)

#undef LK_DEFINE_CURVE_EASE

} // namespace lark::extension
