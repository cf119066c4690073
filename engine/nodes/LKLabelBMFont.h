#pragma once
// Text in a bitmap font: a sprite batch node over the font's page image with one child sprite per
// character, placed by the font description. Breaks lines at a width, aligns lines and kerns; lays
// itself out again whenever its text, width, alignment, scale or anchor point changes.

#include "base/LKGeometry.h"
#include "nodes/LKLabelProtocol.h"
#include "render/LKFontDefinition.h"
#include "render/LKSpriteBatchNode.h"

#include <string>
#include <vector>

namespace lark {

class LKBMFontConfiguration;
class LKSprite;

// A width that breaks no lines.
inline constexpr float kLKLabelAutomaticWidth = -1;

class LKLabelBMFont : public LKSpriteBatchNode, public LKLabelProtocol {
public:
    // Autoreleased; null when initialisation fails, as for a font file whose description or page
    // image does not load.
    static LKLabelBMFont* create();
    static LKLabelBMFont* create(const char* str, const char* fntFile);
    static LKLabelBMFont* create(const char* str, const char* fntFile, float width);
    static LKLabelBMFont* create(
        const char* str, const char* fntFile, float width, LKTextAlignment alignment);
    static LKLabelBMFont* create(const char* str, const char* fntFile, float width, LKTextAlignment alignment,
        const LKPoint& imageOffset);
    // Empties the cache of font descriptions; labels keep the ones they hold.
    static void purgeCachedData();

    LKLabelBMFont();
    ~LKLabelBMFont() override;

    bool init() override;
    // Without a font file (null or empty) the label has no font and shows no text until setFntFile.
    bool initWithString(const char* str, const char* fntFile, float width = kLKLabelAutomaticWidth,
        LKTextAlignment alignment = kLKTextAlignmentLeft, const LKPoint& imageOffset = LKPointZero);

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using LKSpriteBatchNode::setScale;
    void setAnchorPoint(const LKPoint& point) override;

    void setString(const char* newString) override;
    // needUpdateLabel is true from outside; false when the label stores its own broken text.
    virtual void setString(const char* newString, bool needUpdateLabel);
    // The text as last set, without the line breaks the label inserted.
    const char* getString() override;
    virtual void setCString(const char* label);
    // Lays the text out again, then breaks and aligns its lines.
    virtual void updateLabel();
    virtual void setAlignment(LKTextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    // Zero-terminated UTF-16 units; null counts as empty.
    virtual void setString(unsigned short* newString, bool needUpdateLabel);

    // A name that does not load leaves the current font.
    void setFntFile(const char* fntFile);
    const char* getFntFile() const { return m_sFntFile.c_str(); }
    LKBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }
    // In pixels; 0 without an entry.
    int kerningAmountForFirst(unsigned short first, unsigned short second);

    LKTextAlignment getAlignment() const { return m_pAlignment; }
    float getWidth() const { return m_fWidth; }
    bool isLineBreakWithoutSpace() const { return m_bLineBreakWithoutSpaces; }
    const LKPoint& getImageOffset() const { return m_tImageOffset; }
    // The text as laid out, with inserted line breaks, without the terminator.
    std::vector<unsigned short> getLaidOutString() const;

protected:
    // Places one sprite per character of the current text and sets the content size.
    void createFontChars();
    void breakLines(std::vector<unsigned short>& result);
    void alignLines();
    // Maps the tags of the character sprites to the sprites, as getChildByTag finds them.
    void collectCharacterSprites();
    LKSprite* characterSprite(size_t tag) const
    {
        return tag < m_characterSprites.size() ? m_characterSprites[tag] : nullptr;
    }

    // Both texts keep their terminating 0.
    std::vector<unsigned short> m_sString;
    std::string m_sFntFile;
    std::vector<unsigned short> m_sInitialString;
    std::string m_sInitialStringUTF8;
    LKTextAlignment m_pAlignment;
    float m_fWidth;
    LKBMFontConfiguration* m_pConfiguration;
    bool m_bLineBreakWithoutSpaces;
    LKPoint m_tImageOffset;

private:
    std::vector<LKSprite*> m_characterSprites;
    // Tags below this were given to character sprites: the longest text laid out.
    size_t m_uTagLimit;
};

} // namespace lark
