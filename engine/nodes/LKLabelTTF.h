#pragma once
// A sprite showing its text rendered in a system font. Every setting that changes the picture renders
// a new texture, so setters compare first and skip work that would give the same picture.

#include "base/LKGeometry.h"
#include "base/LKTypes.h"
#include "nodes/LKLabelProtocol.h"
#include "render/LKFontDefinition.h"
#include "render/LKSprite.h"

#include <string>

namespace lark {

class LKLabelTTF : public LKSprite, public LKLabelProtocol {
public:
    // Autoreleased; null when initialisation fails. The font name is accepted and not used.
    static LKLabelTTF* create();
    static LKLabelTTF* create(const char* string, const char* fontName, float fontSize);
    static LKLabelTTF* create(const char* string, const char* fontName, float fontSize,
        const LKSize& dimensions, LKTextAlignment hAlignment);
    static LKLabelTTF* create(const char* string, const char* fontName, float fontSize,
        const LKSize& dimensions, LKTextAlignment hAlignment, LKVerticalTextAlignment vAlignment);

    LKLabelTTF();
    ~LKLabelTTF() override;

    bool init() override;
    bool initWithString(const char* string, const char* fontName, float fontSize);
    bool initWithString(const char* string, const char* fontName, float fontSize, const LKSize& dimensions,
        LKTextAlignment hAlignment);
    bool initWithString(const char* string, const char* fontName, float fontSize, const LKSize& dimensions,
        LKTextAlignment hAlignment, LKVerticalTextAlignment vAlignment);
    // Takes the definition's font name as it is.
    bool initWithStringAndTextDefinition(const char* string, lkFontDefinition& textDefinition);

    // Null is ignored; otherwise always renders.
    void setTextDefinition(lkFontDefinition* theDefinition);
    // A new record in points that the caller owns and deletes.
    lkFontDefinition* getTextDefinition();

    void enableShadow(
        const LKSize& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const lkColor3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const lkColor3B& tintColor, bool mustUpdateTexture = true);

    // A null text counts as empty; an equal text does nothing.
    void setString(const char* label) override;
    const char* getString() override;

    LKTextAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setHorizontalAlignment(LKTextAlignment alignment);
    LKVerticalTextAlignment getVerticalAlignment() const { return m_vAlignment; }
    void setVerticalAlignment(LKVerticalTextAlignment verticalAlignment);
    const LKSize& getDimensions() const { return m_tDimensions; }
    void setDimensions(const LKSize& dim);
    float getFontSize() const { return m_fFontSize; }
    void setFontSize(float fontSize);
    const char* getFontName() const { return m_pFontName.c_str(); }
    // Any other name turns the font into the system font; nothing is rendered.
    void setFontName(const char* fontName);

protected:
    // Renders the text with the current settings and shows the whole picture.
    bool updateTexture();
    // adjustForResolution scales sizes to pixels for rendering.
    lkFontDefinition prepareFontDefinition(bool adjustForResolution) const;
    void applyTextDefinition(const lkFontDefinition& textDefinition, bool mustUpdateTexture);

    LKSize m_tDimensions;
    LKTextAlignment m_hAlignment;
    LKVerticalTextAlignment m_vAlignment;
    std::string m_pFontName;
    float m_fFontSize;
    std::string m_string;
    bool m_shadowEnabled;
    LKSize m_shadowOffset;
    float m_shadowOpacity;
    float m_shadowBlur;
    bool m_strokeEnabled;
    lkColor3B m_strokeColor;
    float m_strokeSize;
    lkColor3B m_textFillColor;
};

} // namespace lark
