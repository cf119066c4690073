#include "actions/LKEaseCurves.h"

#include <cmath>

namespace lark {

float easeCubicInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u;
    u -= 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float easeCircInOut(float t)
{
    float u = t * 2.0f;
    // Outside [0, 1] the root would be of a negative number; the curve stays at its end value.
    if (u < 1.0f) {
        float r = 1.0f - u * u;
        return -0.5f * (std::sqrt(r > 0.0f ? r : 0.0f) - 1.0f);
    }
    u -= 2.0f;
    float r = 1.0f - u * u;
    return 0.5f * (std::sqrt(r > 0.0f ? r : 0.0f) + 1.0f);
}

} // namespace lark
