/*
 * Groups the font, size, alignment, box, fill colour, shadow and stroke of a system-font text in
 * plain structs with member defaults. A default-built definition is centred, top-aligned and
 * white, with size 0 and with shadow and stroke off.
 */
#pragma once
// Every setting a system-font text is rendered with, handed at once to the texture renderer.

#include "base/LKGeometry.h"
#include "base/LKTypes.h"

#include <string>

namespace lark {

enum LKTextAlignment {
    kLKTextAlignmentLeft = 0,
    kLKTextAlignmentCenter = 1,
    kLKTextAlignmentRight = 2,
};

enum LKVerticalTextAlignment {
    kLKVerticalTextAlignmentTop = 0,
    kLKVerticalTextAlignmentCenter = 1,
    kLKVerticalTextAlignmentBottom = 2,
};

// Shadow and stroke stay off until their flag is set; their other fields only shape the look once
// it is.
struct _lkFontShadow {
    bool m_shadowEnabled = false;
    LKSize m_shadowOffset;
    float m_shadowBlur = 0;
    float m_shadowOpacity = 0;
};
typedef _lkFontShadow lkFontShadow;

struct _lkFontStroke {
    bool m_strokeEnabled = false;
    lkColor3B m_strokeColor = lkBLACK;
    float m_strokeSize = 0;
};
typedef _lkFontStroke lkFontStroke;

struct _lkFontDefinition {
    std::string m_fontName;
    int m_fontSize = 0;
    LKTextAlignment m_alignment = kLKTextAlignmentCenter;
    LKVerticalTextAlignment m_vertAlignment = kLKVerticalTextAlignmentTop;
    LKSize m_dimensions;
    lkColor3B m_fontFillColor = lkWHITE;
    lkFontShadow m_shadow;
    lkFontStroke m_stroke;
};
typedef _lkFontDefinition lkFontDefinition;

} // namespace lark
