#pragma once
// Text drawn from a character map: one image cut into equal cells, cell k showing the character
// whose code is the first character's plus k. Each byte of the text is one quad at a fixed advance.

#include "nodes/LKLabelProtocol.h"
#include "render/LKAtlasNode.h"

#include <string>

namespace lark {

class LKTexture2D;

class LKLabelAtlas : public LKAtlasNode, public LKLabelProtocol {
public:
    // Autoreleased; null when initialisation fails. Item sizes are in points.
    static LKLabelAtlas* create(const char* string, const char* charMapFile, unsigned int itemWidth,
        unsigned int itemHeight, unsigned int startCharMap);
    // From a character-map property list; null when it cannot be read, lacks a key or its image does
    // not load.
    static LKLabelAtlas* create(const char* string, const char* fntFile);

    LKLabelAtlas();
    ~LKLabelAtlas() override;

    bool initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
        unsigned int itemHeight, unsigned int startCharMap);
    // False also for a map whose image is narrower or lower than one cell.
    bool initWithString(const char* string, LKTexture2D* texture, unsigned int itemWidth,
        unsigned int itemHeight, unsigned int startCharMap);
    bool initWithString(const char* string, const char* fntFile);

    void updateAtlasValues() override;
    // A null text counts as empty. Texts beyond what one atlas holds show their first characters.
    void setString(const char* label) override;
    const char* getString() override;

protected:
    std::string m_sString;
    unsigned int m_uMapStartChar;
};

} // namespace lark
