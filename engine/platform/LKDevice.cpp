#include "platform/LKDevice.h"

namespace lark {

namespace {

// Main thread only, like the other device queries.
int s_dpi = -1;
int s_configuredDPI = 0;
float s_screenScale = 2.0f;
int s_idiom = kLKUserInterfaceIdiomPhone;

} // namespace

int LKDevice::getDPI()
{
    if (s_configuredDPI > 0)
        return s_configuredDPI;
    if (s_dpi >= 0)
        return s_dpi;
    float scale = s_screenScale > 0.0f ? s_screenScale : 1.0f;
    float base;
    if (s_idiom == kLKUserInterfaceIdiomPad)
        base = 132.0f;
    else if (s_idiom >= 0 && s_idiom != kLKUserInterfaceIdiomPhone)
        base = 160.0f;
    else
        base = 163.0f;
    s_dpi = static_cast<int>(scale * base);
    return s_dpi;
}

void LKDevice::setDPI(int dpi)
{
    s_configuredDPI = dpi > 0 ? dpi : 0;
}

void LKDevice::setScreenMetrics(float scale, int idiom)
{
    s_screenScale = scale;
    s_idiom = idiom;
    // Here the metrics come from configuration and may change after a first query.
    s_dpi = -1;
}

int LKDevice::getUserInterfaceIdiom()
{
    return s_idiom;
}

void LKDevice::resetDPI()
{
    s_dpi = -1;
}

} // namespace lark
