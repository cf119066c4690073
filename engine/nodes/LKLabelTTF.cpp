/*
 * Shows a text as a sprite whose texture is that text rendered with the label's current settings.
 * The settings live in the label's fields. prepareFontDefinition gathers them into one font
 * definition, and updateTexture renders m_string with it into a new texture that replaces the
 * sprite's. Setters compare against the stored value and render only on a change, and the
 * alignment, dimension and size setters also skip rendering while the text is empty. The shadow,
 * stroke and fill setters take a flag so a caller can change several settings and render once.
 */
#include "nodes/LKLabelTTF.h"

#include "base/LKNumberValue.h"

#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "scene/LKDirector.h"

#include <cstring>

namespace lark {

namespace {

// Labels made from a font name always draw in this font.
constexpr const char* kSystemFontName = "STHeiti-Medium";
// Tint given to every label set up through initWithString, after the base sprite's init.
constexpr lkColor3B kLabelColor { 249, 243, 215 };

// Component-wise colour equality, which the setters use to skip a render that would give the same
// picture.
bool sameColor(const lkColor3B& a, const lkColor3B& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Shared body of the create overloads: on success the label is autoreleased, and on failure it is
// deleted so the caller gets null.
template <typename... Args> LKLabelTTF* createLabel(Args... args)
{
    LKLabelTTF* label = new LKLabelTTF();
    if (label->initWithString(args...)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

} // namespace

LKLabelTTF* LKLabelTTF::create()
{
    LKLabelTTF* label = new LKLabelTTF();
    if (label->init()) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LKLabelTTF* LKLabelTTF::create(const char* string, const char* fontName, float fontSize)
{
    return createLabel(
        string, fontName, fontSize, LKSizeZero, kLKTextAlignmentCenter, kLKVerticalTextAlignmentTop);
}

LKLabelTTF* LKLabelTTF::create(const char* string, const char* fontName, float fontSize,
    const LKSize& dimensions, LKTextAlignment hAlignment)
{
    return createLabel(string, fontName, fontSize, dimensions, hAlignment, kLKVerticalTextAlignmentTop);
}

LKLabelTTF* LKLabelTTF::create(const char* string, const char* fontName, float fontSize,
    const LKSize& dimensions, LKTextAlignment hAlignment, LKVerticalTextAlignment vAlignment)
{
    return createLabel(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
}

LKLabelTTF::LKLabelTTF()
    : m_hAlignment(kLKTextAlignmentCenter)
    , m_vAlignment(kLKVerticalTextAlignmentTop)
    , m_fFontSize(0)
    , m_shadowEnabled(false)
    , m_shadowOpacity(0)
    , m_shadowBlur(0)
    , m_strokeEnabled(false)
    , m_strokeColor(lkBLACK)
    , m_strokeSize(0)
    , m_textFillColor(lkWHITE)
{
}

LKLabelTTF::~LKLabelTTF() = default;

// An empty text in size 12, aligned left and top; the null font name is ignored like any other.
bool LKLabelTTF::init()
{
    return initWithString("", nullptr, 12, LKSizeZero, kLKTextAlignmentLeft, kLKVerticalTextAlignmentTop);
}

bool LKLabelTTF::initWithString(const char* string, const char* fontName, float fontSize)
{
    return initWithString(
        string, fontName, fontSize, LKSizeZero, kLKTextAlignmentLeft, kLKVerticalTextAlignmentTop);
}

bool LKLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
    const LKSize& dimensions, LKTextAlignment hAlignment)
{
    return initWithString(string, fontName, fontSize, dimensions, hAlignment, kLKVerticalTextAlignmentTop);
}

// Every setting is stored before setString, so the first render uses all of them. An empty text
// equals the still empty m_string, so setString renders nothing and the sprite has no text texture
// until a non-empty text arrives.
bool LKLabelTTF::initWithString(const char* string, const char* fontName, float fontSize,
    const LKSize& dimensions, LKTextAlignment hAlignment, LKVerticalTextAlignment vAlignment)
{
    (void)fontName;
    if (!LKSprite::init())
        return false;
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    m_tDimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    m_pFontName = kSystemFontName;
    m_fFontSize = fontSize;
    setColor(kLabelColor);
    setString(string);
    return true;
}

// Unlike initWithString, this sets no tint and keeps the definition's font name.
// applyTextDefinition does not render here because setString renders next, and an empty text is
// again left unrendered.
bool LKLabelTTF::initWithStringAndTextDefinition(const char* string, lkFontDefinition& textDefinition)
{
    if (!LKSprite::init())
        return false;
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    applyTextDefinition(textDefinition, false);
    setString(string);
    return true;
}

// Only a real change of text renders; null and an equal text return first.
void LKLabelTTF::setString(const char* label)
{
    if (!label)
        label = "";
    if (m_string == label)
        return;
    m_string = label;
    updateTexture();
}

const char* LKLabelTTF::getString()
{
    return m_string.c_str();
}

// With no text there is nothing to redraw; the stored alignment is used by the render that the
// next setString makes.
void LKLabelTTF::setHorizontalAlignment(LKTextAlignment alignment)
{
    if (alignment == m_hAlignment)
        return;
    m_hAlignment = alignment;
    if (!m_string.empty())
        updateTexture();
}

void LKLabelTTF::setVerticalAlignment(LKVerticalTextAlignment verticalAlignment)
{
    if (verticalAlignment == m_vAlignment)
        return;
    m_vAlignment = verticalAlignment;
    if (!m_string.empty())
        updateTexture();
}

// Width and height are compared one by one; a change renders only when there is text.
void LKLabelTTF::setDimensions(const LKSize& dim)
{
    if (dim.width == m_tDimensions.width && dim.height == m_tDimensions.height)
        return;
    m_tDimensions = dim;
    if (!m_string.empty())
        updateTexture();
}

void LKLabelTTF::setFontSize(float fontSize)
{
    if (fontSize == m_fFontSize)
        return;
    m_fFontSize = fontSize;
    if (!m_string.empty())
        updateTexture();
}

// The name either stays as it is, when it already equals fontName, or becomes the fixed system
// name; neither case renders.
void LKLabelTTF::setFontName(const char* fontName)
{
    if (!fontName || m_pFontName != fontName)
        m_pFontName = kSystemFontName;
}

// Each field that differs is stored and marks a change, and one render follows at the end only if
// something changed and the caller asked for it. Repeating the same values does nothing. Unlike
// the alignment setters, this renders even with an empty text.
void LKLabelTTF::enableShadow(
    const LKSize& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture)
{
    bool changed = false;
    if (!m_shadowEnabled) {
        m_shadowEnabled = true;
        changed = true;
    }
    if (shadowOffset.width != m_shadowOffset.width || shadowOffset.height != m_shadowOffset.height) {
        m_shadowOffset = shadowOffset;
        changed = true;
    }
    if (shadowOpacity != m_shadowOpacity) {
        m_shadowOpacity = shadowOpacity;
        changed = true;
    }
    if (shadowBlur != m_shadowBlur) {
        m_shadowBlur = shadowBlur;
        changed = true;
    }
    if (changed && mustUpdateTexture)
        updateTexture();
}

// Turning the shadow off keeps its offset, opacity and blur; prepareFontDefinition simply stops
// copying them.
void LKLabelTTF::disableShadow(bool mustUpdateTexture)
{
    if (!m_shadowEnabled)
        return;
    m_shadowEnabled = false;
    if (mustUpdateTexture)
        updateTexture();
}

void LKLabelTTF::enableStroke(const lkColor3B& strokeColor, float strokeSize, bool mustUpdateTexture)
{
    bool changed = false;
    if (!m_strokeEnabled) {
        m_strokeEnabled = true;
        changed = true;
    }
    if (!sameColor(strokeColor, m_strokeColor)) {
        m_strokeColor = strokeColor;
        changed = true;
    }
    if (strokeSize != m_strokeSize) {
        m_strokeSize = strokeSize;
        changed = true;
    }
    if (changed && mustUpdateTexture)
        updateTexture();
}

void LKLabelTTF::disableStroke(bool mustUpdateTexture)
{
    if (!m_strokeEnabled)
        return;
    m_strokeEnabled = false;
    if (mustUpdateTexture)
        updateTexture();
}

// With mustUpdateTexture false, the colour waits for the next render that another change causes.
void LKLabelTTF::setFontFillColor(const lkColor3B& tintColor, bool mustUpdateTexture)
{
    if (sameColor(tintColor, m_textFillColor))
        return;
    m_textFillColor = tintColor;
    if (mustUpdateTexture)
        updateTexture();
}

// Goes through applyTextDefinition with rendering on, so even a definition identical to the
// current settings renders.
void LKLabelTTF::setTextDefinition(lkFontDefinition* theDefinition)
{
    if (theDefinition)
        applyTextDefinition(*theDefinition, true);
}

// prepareFontDefinition(false) leaves every size unscaled; the record is a copy, so changing it
// changes nothing on the label.
lkFontDefinition* LKLabelTTF::getTextDefinition()
{
    return new lkFontDefinition(prepareFontDefinition(false));
}

// Dimensions, alignments, font name and size are replaced outright; the font name skips the
// system-name rule of setFontName.
void LKLabelTTF::applyTextDefinition(const lkFontDefinition& textDefinition, bool mustUpdateTexture)
{
    m_tDimensions = textDefinition.m_dimensions;
    m_hAlignment = textDefinition.m_alignment;
    m_vAlignment = textDefinition.m_vertAlignment;
    m_pFontName = textDefinition.m_fontName;
    m_fFontSize = static_cast<float>(textDefinition.m_fontSize);

    // A definition without shadow or stroke leaves the label's own as they are.
    const lkFontShadow& shadow = textDefinition.m_shadow;
    // Shadow and stroke are applied with rendering off, so this method renders at most once, at
    // its end.
    if (shadow.m_shadowEnabled)
        enableShadow(shadow.m_shadowOffset, shadow.m_shadowOpacity, shadow.m_shadowBlur, false);
    const lkFontStroke& stroke = textDefinition.m_stroke;
    if (stroke.m_strokeEnabled)
        enableStroke(stroke.m_strokeColor, stroke.m_strokeSize, false);

    if (!sameColor(m_textFillColor, textDefinition.m_fontFillColor))
        m_textFillColor = textDefinition.m_fontFillColor;

    if (mustUpdateTexture)
        updateTexture();
}

// With adjustForResolution, the content scale factor multiplies the font size, dimensions, stroke
// size and shadow offset. With a factor of 2, size 12 becomes 24 and dimensions of 100 by 50
// become 200 by 100. Disabled stroke and shadow fields stay as a fresh definition has them.
lkFontDefinition LKLabelTTF::prepareFontDefinition(bool adjustForResolution) const
{
    const float scale = adjustForResolution ? LKDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    lkFontDefinition definition;
    // A size read from a file can be anything; the cast of an out-of-range float is undefined.
    definition.m_fontSize = clampToInt(m_fFontSize * scale);
    definition.m_fontName = m_pFontName;
    definition.m_alignment = m_hAlignment;
    definition.m_vertAlignment = m_vAlignment;
    definition.m_dimensions = LKSize(m_tDimensions.width * scale, m_tDimensions.height * scale);

    if (m_strokeEnabled) {
        definition.m_stroke.m_strokeEnabled = true;
        definition.m_stroke.m_strokeColor = m_strokeColor;
        definition.m_stroke.m_strokeSize = m_strokeSize * scale;
    }
    if (m_shadowEnabled) {
        definition.m_shadow.m_shadowEnabled = true;
        // Blur and opacity are never scaled.
        definition.m_shadow.m_shadowBlur = m_shadowBlur;
        definition.m_shadow.m_shadowOpacity = m_shadowOpacity;
        definition.m_shadow.m_shadowOffset
            = LKSize(m_shadowOffset.width * scale, m_shadowOffset.height * scale);
    }
    definition.m_fontFillColor = m_textFillColor;
    return definition;
}

// A fresh texture is made on every call from a definition in pixels; release balances the
// reference from new once setTexture has the texture. The method always returns true.
bool LKLabelTTF::updateTexture()
{
    LKTexture2D* texture = new LKTexture2D();
    lkFontDefinition definition = prepareFontDefinition(true);
    // A text the renderer refuses leaves an empty texture: the label shows nothing.
    texture->initWithString(m_string.c_str(), &definition);
    LKRect rect;
    // The texture rect spans the whole rendered content size, so the full picture shows.
    rect.size = texture->getContentSize();
    setTexture(texture);
    texture->release();
    setTextureRect(rect);
    return true;
}

} // namespace lark
