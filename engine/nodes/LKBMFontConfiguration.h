#pragma once
// A parsed bitmap-font description (BMFont text format): where each glyph lies in the page image,
// how to place and advance it, and the kerning pairs; and the process-wide cache of descriptions by
// file name.

#include "base/LKObject.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace lark {

struct _BMFontDef {
    unsigned int charID = 0;
    // In the page image, pixels.
    float rectX = 0;
    float rectY = 0;
    float rectWidth = 0;
    float rectHeight = 0;
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};
typedef _BMFontDef lkBMFontDef;

struct _BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
typedef _BMFontPadding lkBMFontPadding;

class LKBMFontConfiguration : public LKObject {
public:
    // Autoreleased; null when the file cannot be read or is damaged (the reason is logged).
    static LKBMFontConfiguration* create(const char* FNTfile);

    LKBMFontConfiguration();
    ~LKBMFontConfiguration() override;

    bool initWithFNTfile(const char* FNTfile);
    // Parses a description held in memory; names count relative to fntFile. False when the text is
    // damaged, with the reason in error.
    bool initWithText(const char* text, size_t length, const char* fntFile, std::string* error);

    // The ids of all defined characters, in order; null before a description is loaded.
    const std::set<unsigned int>* getCharacterSet() const { return m_pCharacterSet; }
    int getCommonHeight() const { return m_nCommonHeight; }
    const lkBMFontPadding& getPadding() const { return m_tPadding; }
    const std::string& getAtlasName() const { return m_sAtlasName; }
    void setAtlasName(const std::string& atlasName) { m_sAtlasName = atlasName; }
    // Null when the font has no glyph for the id.
    const lkBMFontDef* definitionForCharacter(unsigned int charID) const;
    bool hasKerningTable() const { return !m_kerningDictionary.empty(); }
    // 0 without an entry for the pair.
    int kerningAmount(unsigned int first, unsigned int second) const;

    // The kerning table's key of a pair.
    static uint32_t kerningKey(unsigned int first, unsigned int second)
    {
        return (first << 16) | (second & 0xFFFF);
    }

private:
    std::unordered_map<unsigned int, lkBMFontDef> m_fontDefDictionary;
    int m_nCommonHeight;
    lkBMFontPadding m_tPadding;
    std::string m_sAtlasName;
    std::unordered_map<uint32_t, int> m_kerningDictionary;
    std::set<unsigned int>* m_pCharacterSet;
};

// The shared configuration of the font file, parsed on first use and cached under the name exactly as
// given; owned by the cache. Null when it cannot be loaded; nothing is cached then.
LKBMFontConfiguration* FNTConfigLoadFile(const char* file);
// Empties and destroys the cache; configurations that labels hold stay alive.
void FNTConfigRemoveCache();

} // namespace lark
