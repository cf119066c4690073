/*
 * Holds stateless helpers for the controls: building a sprite from a cached sprite frame and
 * placing it on a node, converting colours between RGB and HSV with hue in degrees, and taking the
 * bounding union of two rectangles.
 */
#include "controls/LKControlUtils.h"

#include "render/LKSprite.h"
#include "render/LKSpriteFrameCache.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lark {
namespace extension {

LKSprite* LKControlUtils::addSpriteToTargetWithPosAndAnchor(
    const char* spriteName, LKNode* target, LKPoint pos, LKPoint anchor)
{
    // Checking the cache first turns an unknown frame name into a null result.
    if (!spriteName || !LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteName))
        return nullptr;
    LKSprite* sprite = LKSprite::createWithSpriteFrameName(spriteName);
    if (!sprite)
        return nullptr;
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    if (target)
        target->addChild(sprite);
    return sprite;
}

HSV LKControlUtils::HSVfromRGB(RGBA value)
{
    HSV out;
    double min = std::min(value.r, std::min(value.g, value.b));
    double max = std::max(value.r, std::max(value.g, value.b));
    out.v = max;
    // Black, or a maximum that is not positive, has no saturation and gets hue -1.
    if (!(max > 0.0)) {
        out.s = 0.0;
        out.h = -1.0;
        return out;
    }
    double delta = max - min;
    out.s = delta / max;
    if (delta == 0.0) {
        // A grey has no hue.
        out.h = std::numeric_limits<double>::quiet_NaN();
        return out;
    }
    // The hue depends on which component is largest, with ties going to red, then green: r 1, g 0,
    // b 0.5 gives (0 - 0.5) / 1 = -0.5, times 60 is -30, plus 360 is 330 degrees.
    if (value.r >= max)
        out.h = (value.g - value.b) / delta;
    else if (value.g >= max)
        out.h = 2.0 + (value.b - value.r) / delta;
    else
        out.h = 4.0 + (value.r - value.g) / delta;
    out.h *= 60.0;
    if (out.h < 0.0)
        out.h += 360.0;
    return out;
}

RGBA LKControlUtils::RGBfromHSV(HSV value)
{
    RGBA out;
    out.a = 1.0;
    // Without saturation the hue does not matter: the grey of the value, also for a defined hue
    // (the picker's left edge has hue 0 and saturation 0 and must give grey, not black).
    if (!(value.s > 0.0)) {
        out.r = out.g = out.b = value.v;
        return out;
    }
    // 360 or more wraps to 0, and NaN or negative hues fall back to 0.
    double hh = value.h >= 360.0 ? 0.0 : value.h / 60.0;
    if (std::isnan(hh) || hh < 0.0)
        hh = 0.0;
    // The integer part picks one of six 60-degree sectors, and ff is how far into the sector the
    // hue lies: hue 90 with s 1 and v 1 gives sector 1 and ff 0.5, so r = q = 0.5, g = 1, b = 0.
    long i = static_cast<long>(hh);
    double ff = hh - static_cast<double>(i);
    double p = value.v * (1.0 - value.s);
    double q = value.v * (1.0 - value.s * ff);
    double t = value.v * (1.0 - value.s * (1.0 - ff));
    switch (i) {
    case 0:
        out.r = value.v, out.g = t, out.b = p;
        break;
    case 1:
        out.r = q, out.g = value.v, out.b = p;
        break;
    case 2:
        out.r = p, out.g = value.v, out.b = t;
        break;
    case 3:
        out.r = p, out.g = q, out.b = value.v;
        break;
    case 4:
        out.r = t, out.g = p, out.b = value.v;
        break;
    default:
        out.r = value.v, out.g = p, out.b = q;
        break;
    }
    return out;
}

LKRect LKControlUtils::LKRectUnion(const LKRect& src1, const LKRect& src2)
{
    float x1 = std::min(src1.getMinX(), src2.getMinX());
    float y1 = std::min(src1.getMinY(), src2.getMinY());
    float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    // An LKRect() at the origin still widens the union to take in the origin.
    return LKRect(x1, y1, x2 - x1, y2 - y1);
}

} // namespace extension
} // namespace lark
