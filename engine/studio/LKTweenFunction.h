#pragma once
// The easing curves of armature tweens, indexed by tween type.

namespace lark::extension {

enum LKTweenType {
    TWEEN_EASING_MIN = -1,
    CUSTOM_EASING = -1,
    Linear = 0,
    Sine_EaseIn,
    Sine_EaseOut,
    Sine_EaseInOut,
    Quad_EaseIn,
    Quad_EaseOut,
    Quad_EaseInOut,
    Cubic_EaseIn,
    Cubic_EaseOut,
    Cubic_EaseInOut,
    Quart_EaseIn,
    Quart_EaseOut,
    Quart_EaseInOut,
    Quint_EaseIn,
    Quint_EaseOut,
    Quint_EaseInOut,
    Expo_EaseIn,
    Expo_EaseOut,
    Expo_EaseInOut,
    Circ_EaseIn,
    Circ_EaseOut,
    Circ_EaseInOut,
    Elastic_EaseIn,
    Elastic_EaseOut,
    Elastic_EaseInOut,
    Back_EaseIn,
    Back_EaseOut,
    Back_EaseInOut,
    Bounce_EaseIn,
    Bounce_EaseOut,
    Bounce_EaseInOut,
    TWEEN_EASING_MAX = 10000
};

// The bounce shape of the bounce curves.
float bounceTime(float t);

// A tween type as a file gives it: a number beyond the enumeration's range reads as the curve every
// type without a curve of its own draws (the sine in-out), as the enumeration cannot hold it.
LKTweenType tweenTypeFromInt(int value);

class LKTweenFunction {
public:
    // params may be null; only the custom and elastic curves read it. paramCount is the number of
    // floats behind params (a custom curve needs eight, else it is linear).
    static float tweenTo(float time, LKTweenType type, const float* params, int paramCount = 8);

    static float customEase(float t, const float* params, int paramCount = 8);
    static float elasticEaseIn(float t, const float* params);
    static float elasticEaseOut(float t, const float* params);
    static float elasticEaseInOut(float t, const float* params);
    static float circEaseInOut(float t);
    static float bounceEaseInOut(float t);
};

} // namespace lark::extension
