/*
 * Maps a tween type and a time t, normally from 0 to 1, to an eased progress value. tweenTo
 * switches on the type: most curves are computed inline, while the custom, elastic, circular
 * in-out and bounce curves go through helper functions. Any type without a case of its own,
 * Sine_EaseInOut included, falls to the default sine in-out curve. tweenTypeFromInt turns an
 * integer read from a file into a type tweenTo can take.
 */
#include "studio/LKTweenFunction.h"

#include "actions/LKEaseCurves.h"

#include <cmath>

namespace lark::extension {

namespace {

constexpr float kCurvePi = 3.14159265358979323846f;
constexpr float kCurveHalfPi = kCurvePi / 2.0f;

// Null params gives a period of 0.3; non-null params must hold at least one float, because
// params[0] is read.
float elasticPeriod(const float* params) { return params ? params[0] : 0.3f; }

} // namespace

// Four parabolas split at 1/2.75, 2/2.75 and 2.5/2.75. For example, t = 0.5 falls in the second
// piece: t becomes 0.5 - 0.5455 = -0.0455, and 7.5625 * 0.00207 + 0.75 gives about 0.7656.
float bounceTime(float t)
{
    if (static_cast<double>(t) < 1.0 / 2.75)
        return 7.5625f * t * t;
    if (static_cast<double>(t) < 2.0 / 2.75) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (static_cast<double>(t) < 2.5 / 2.75) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Weights params[1], [3], [5] and [7] with the cubic Bernstein terms, using t directly as the
// curve parameter; the even-indexed entries are never read. At t = 0.5 the weights are 0.125,
// 0.375, 0.375 and 0.125, so the values 0, 0, 1, 1 give 0.5.
float LKTweenFunction::customEase(float t, const float* params, int paramCount)
{
    // Fewer than eight parameters cannot describe the four control points: linear.
    if (!params || paramCount < 8)
        return t;
    float s = 1.0f - t;
    return params[1] * s * s * s + 3.0f * params[3] * t * s * s + 3.0f * params[5] * t * t * s
        + params[7] * t * t * t;
}

float LKTweenFunction::elasticEaseIn(float t, const float* params)
{
    float period = elasticPeriod(params);
    // The exact ends return t unchanged, and a zero period returns t (a linear result) instead of
    // dividing by zero in the sine's argument.
    if (t == 0.0f || t == 1.0f || period == 0.0f)
        return t;
    float s = period / 4.0f;
    t -= 1.0f;
    return -(std::pow(2.0f, 10.0f * t) * std::sin((t - s) * kCurvePi * 2.0f / period));
}

float LKTweenFunction::elasticEaseOut(float t, const float* params)
{
    float period = elasticPeriod(params);
    if (t == 0.0f || t == 1.0f || period == 0.0f)
        return t;
    float s = period / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kCurvePi * 2.0f / period) + 1.0f;
}

float LKTweenFunction::elasticEaseInOut(float t, const float* params)
{
    float period = elasticPeriod(params);
    if (t == 0.0f || t == 1.0f)
        return t;
    // Unlike the in and out curves, a zero period here does not give a linear result: it falls
    // back to 0.45.
    if (period == 0.0f)
        period = 0.45f;
    float s = period / 4.0f;
    // Maps 0..1 onto -1..1; the negative half draws the ease-in side and the rest draws the
    // ease-out side.
    t = t * 2.0f - 1.0f;
    if (t < 0.0f)
        return -0.5f * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * kCurvePi * 2.0f / period);
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * kCurvePi * 2.0f / period) * 0.5f + 1.0f;
}

float LKTweenFunction::circEaseInOut(float t) { return easeCircInOut(t); }

// The first half is the bounce mirrored in time, and each half is scaled into half the range, so t
// = 0.5 gives bounceTime(0) * 0.5 + 0.5 = 0.5.
float LKTweenFunction::bounceEaseInOut(float t)
{
    if (t < 0.5f)
        return (1.0f - bounceTime(1.0f - t * 2.0f)) * 0.5f;
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float LKTweenFunction::tweenTo(float t, LKTweenType type, const float* params, int paramCount)
{
    switch (type) {
    case CUSTOM_EASING:
        return customEase(t, params, paramCount);
    case Linear:
        return t;
    case Sine_EaseIn:
        return 1.0f - std::cos(t * kCurveHalfPi);
    case Sine_EaseOut:
        return std::sin(t * kCurveHalfPi);
    case Quad_EaseIn:
        return t * t;
    case Quad_EaseOut:
        return -t * (t - 2.0f);
    case Quad_EaseInOut: {
        float u = t * 2.0f;
        if (u < 1.0f)
            return 0.5f * u * u;
        u -= 1.0f;
        return -0.5f * (u * (u - 2.0f) - 1.0f);
    }
    case Cubic_EaseIn:
        return t * t * t;
    case Cubic_EaseOut: {
        float u = t - 1.0f;
        return u * u * u + 1.0f;
    }
    case Cubic_EaseInOut:
        return easeCubicInOut(t);
    case Quart_EaseIn:
        return t * t * t * t;
    case Quart_EaseOut: {
        float u = t - 1.0f;
        return -(u * u * u * u - 1.0f);
    }
    case Quart_EaseInOut: {
        float u = t * 2.0f;
        if (u < 1.0f)
            return 0.5f * u * u * u * u;
        u -= 2.0f;
        return -0.5f * (u * u * u * u - 2.0f);
    }
    case Quint_EaseIn:
        return t * t * t * t * t;
    case Quint_EaseOut: {
        float u = t - 1.0f;
        return u * u * u * u * u + 1.0f;
    }
    case Quint_EaseInOut: {
        float u = t * 2.0f;
        if (u < 1.0f)
            return 0.5f * u * u * u * u * u;
        u -= 2.0f;
        return 0.5f * (u * u * u * u * u + 2.0f);
    }
    case Expo_EaseIn:
        return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
    case Expo_EaseOut:
        return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
    case Expo_EaseInOut: {
        float u = t * 2.0f;
        if (u < 1.0f)
            return 0.5f * std::pow(2.0f, 10.0f * (u - 1.0f));
        return 0.5f * (2.0f - std::pow(2.0f, -10.0f * (u - 1.0f)));
    }
    case Circ_EaseIn: {
        // A negative r is clamped to zero, so a t outside -1..1 yields 1 instead of a NaN; for
        // example, t = 1.2 gives r = -0.44, which becomes 0, and the result is 1.
        double r = 1.0 - static_cast<double>(t) * t;
        return static_cast<float>(-(std::sqrt(r > 0.0 ? r : 0.0) - 1.0));
    }
    case Circ_EaseOut: {
        float u = t - 1.0f;
        float r = 1.0f - u * u;
        return std::sqrt(r > 0.0f ? r : 0.0f);
    }
    case Circ_EaseInOut:
        return circEaseInOut(t);
    case Elastic_EaseIn:
        return elasticEaseIn(t, params);
    case Elastic_EaseOut:
        return elasticEaseOut(t, params);
    case Elastic_EaseInOut:
        return elasticEaseInOut(t, params);
    case Back_EaseIn:
        return t * t * (2.70158f * t - 1.70158f);
    case Back_EaseOut: {
        float u = t - 1.0f;
        return u * u * (2.70158f * u + 1.70158f) + 1.0f;
    }
    case Back_EaseInOut: {
        float u = t * 2.0f;
        if (u < 1.0f)
            return 0.5f * u * u * (3.5949095f * u - 2.5949095f);
        u -= 2.0f;
        return 0.5f * u * u * (3.5949095f * u + 2.5949095f) + 1.0f;
    }
    case Bounce_EaseIn:
        return 1.0f - bounceTime(1.0f - t);
    case Bounce_EaseOut:
        return bounceTime(t);
    case Bounce_EaseInOut:
        return bounceEaseInOut(t);
    default:
        // Reached by Sine_EaseInOut and by any value without a case; t = 0.5 gives -0.5 * (0 - 1)
        // = 0.5.
        return -0.5f * (std::cos(kCurvePi * t) - 1.0f);
    }
}

// A value inside the bounds that names no enumerator, such as 40, is still cast and later draws
// the default curve in tweenTo.
LKTweenType tweenTypeFromInt(int value)
{
    if (value < TWEEN_EASING_MIN || value > TWEEN_EASING_MAX)
        return Sine_EaseInOut;
    return static_cast<LKTweenType>(value);
}

} // namespace lark::extension
