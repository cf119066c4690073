#pragma once
// Utilities shared by the control family: HSV and RGB conversion, the rectangle union that sizes
// controls, and placing a sprite-sheet frame on a node.

#include "base/LKGeometry.h"

namespace lark {

class LKNode;
class LKSprite;

namespace extension {

// Components 0 to 1.
struct RGBA {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

// Hue in degrees (-1 or NaN when it has none); saturation and value 0 to 1.
struct HSV {
    double h = 0.0;
    double s = 0.0;
    double v = 0.0;
};

class LKControlUtils {
public:
    // A sprite of the cached frame, placed and added to the target; null for a frame not cached.
    static LKSprite* addSpriteToTargetWithPosAndAnchor(
        const char* spriteName, LKNode* target, LKPoint pos, LKPoint anchor);
    // Alpha is ignored. Black gives hue -1; a grey gives a NaN hue.
    static HSV HSVfromRGB(RGBA value);
    // Alpha is always 1. A saturation of 0 or less gives the grey of the value.
    static RGBA RGBfromHSV(HSV value);
    static LKRect LKRectUnion(const LKRect& src1, const LKRect& src2);
};

} // namespace extension
} // namespace lark
