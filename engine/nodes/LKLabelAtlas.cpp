/*
 * Draws text from a character-map image cut into equal cells, with one quad per byte of the text,
 * laid out left to right in a single row. The image and cell size can come straight from the
 * caller or from a property list, and both routes end in initWithString with a texture. That
 * initialiser sizes the atlas through LKAtlasNode and then calls setString. setString stores the
 * text, grows the atlas when needed and calls updateAtlasValues, which writes texture coordinates,
 * vertices and colours for each character; setString then sets the content size and the number of
 * quads to draw.
 */
#include "nodes/LKLabelAtlas.h"

#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKNumberValue.h"
#include "base/LKString.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"

#include <algorithm>
#include <cstring>

namespace lark {

// On success the label is autoreleased and returned; on failure it is deleted directly.
LKLabelAtlas* LKLabelAtlas::create(const char* string, const char* charMapFile, unsigned int itemWidth,
    unsigned int itemHeight, unsigned int startCharMap)
{
    LKLabelAtlas* label = new LKLabelAtlas();
    if (label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LKLabelAtlas* LKLabelAtlas::create(const char* string, const char* fntFile)
{
    LKLabelAtlas* label = new LKLabelAtlas();
    if (label->initWithString(string, fntFile)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LKLabelAtlas::LKLabelAtlas()
    : m_uMapStartChar(0)
{
}

LKLabelAtlas::~LKLabelAtlas() = default;

bool LKLabelAtlas::initWithString(const char* string, const char* charMapFile, unsigned int itemWidth,
    unsigned int itemHeight, unsigned int startCharMap)
{
    // The image comes from the shared texture cache, so labels using the same map share one
    // texture. A null name passes a null texture on to the base initialiser.
    LKTexture2D* texture
        = charMapFile ? LKTextureCache::sharedTextureCache()->addImage(charMapFile) : nullptr;
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LKLabelAtlas::initWithString(const char* string, LKTexture2D* texture, unsigned int itemWidth,
    unsigned int itemHeight, unsigned int startCharMap)
{
    if (!string)
        string = "";
    // The initial quad capacity is the text's byte length; setString grows it later when a longer
    // text needs more.
    if (!LKAtlasNode::initWithTexture(
            texture, itemWidth, itemHeight, static_cast<unsigned int>(strlen(string))))
        return false;
    // Cells are found by dividing by the cells in a row: a map without one whole cell has none.
    if (m_uItemsPerRow == 0 || m_uItemsPerColumn == 0)
        return false;
    // Set before setString because updateAtlasValues subtracts it from every character code.
    m_uMapStartChar = startCharMap;
    setString(string);
    return true;
}

bool LKLabelAtlas::initWithString(const char* string, const char* fntFile)
{
    if (!fntFile)
        return false;
    const std::string path = LKFileUtils::sharedFileUtils()->fullPathForFilename(fntFile);
    // The image name in the file is relative to the property list's folder: for
    // "fonts/digits.plist" the path becomes "fonts/" plus that name.
    const size_t slash = path.rfind('/');
    const std::string directory = (slash == std::string::npos ? path : path.substr(0, slash)) + "/";

    LKDictionary* dictionary = LKDictionary::createWithContentsOfFile(path.c_str());
    if (!dictionary)
        return false;
    // The version is not enforced; the other keys are all needed.
    const char* keys[] = { "textureFilename", "itemWidth", "itemHeight", "firstChar" };
    for (const char* key : keys) {
        if (!dictionary->objectForKey(key))
            return false;
    }
    const std::string texturePath = directory + dictionary->valueForKey("textureFilename")->getCString();
    // Sizes in the file are pixels, and the other initialiser takes points, so they are divided by
    // the content scale: 32 at scale 2 gives 16.
    const float scale = LKDirector::sharedDirector()->getContentScaleFactor();
    const int width = dictionary->valueForKey("itemWidth")->intValue();
    const int height = dictionary->valueForKey("itemHeight")->intValue();
    const int firstChar = dictionary->valueForKey("firstChar")->intValue();
    // Zero and negative sizes are rejected before the division, and a negative first character is
    // rejected before the unsigned cast.
    if (width <= 0 || height <= 0 || firstChar < 0)
        return false;
    // Held within range whatever the scale makes of the sizes.
    return initWithString(string, texturePath.c_str(),
        static_cast<unsigned int>(std::max(0, clampToInt(width / scale))),
        static_cast<unsigned int>(std::max(0, clampToInt(height / scale))),
        static_cast<unsigned int>(firstChar));
}

void LKLabelAtlas::setString(const char* label)
{
    if (!label)
        label = "";
    const size_t length = strlen(label);
    LKTextureAtlas* atlas = getTextureAtlas();
    // Capacity grows only when the text is longer than the quads already in use, and never past
    // kMaxQuads; a shorter text does not shrink it.
    if (atlas && length > atlas->getTotalQuads())
        atlas->resizeCapacity(static_cast<unsigned int>(std::min<size_t>(length, LKTextureAtlas::kMaxQuads)));
    m_sString.assign(label, length);
    // Runs after the text is stored, so the quads describe the new string.
    updateAtlasValues();

    // Only what the atlas holds is drawn.
    const unsigned int shown
        = atlas ? static_cast<unsigned int>(std::min<size_t>(length, atlas->getCapacity())) : 0;
    // The width counts drawn characters only: five characters in 16-point cells give a width of
    // 80.
    setContentSize(LKSize(static_cast<float>(shown) * m_uItemWidth, static_cast<float>(m_uItemHeight)));
    setQuadsToDraw(shown);
}

const char* LKLabelAtlas::getString()
{
    return m_sString.c_str();
}

void LKLabelAtlas::updateAtlasValues()
{
    LKTextureAtlas* atlas = getTextureAtlas();
    LKTexture2D* texture = atlas ? atlas->getTexture() : nullptr;
    // Nothing is written without a texture or without a cell per row, because the row and column
    // below divide by m_uItemsPerRow.
    if (!texture || m_uItemsPerRow == 0)
        return;
    // Characters beyond the atlas capacity stay in m_sString but get no quad.
    const size_t length = std::min<size_t>(m_sString.size(), atlas->getCapacity());
    lkV3F_C4B_T2F_Quad* quads = atlas->getQuads();

    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Cell sizes are in points, while texture coordinates are fractions of the image's pixel size,
    // so the sizes are scaled unless the content scale is ignored.
    const float scale
        = m_bIgnoreContentScaleFactor ? 1.0f : LKDirector::sharedDirector()->getContentScaleFactor();
    const float itemWidthInPixels = m_uItemWidth * scale;
    const float itemHeightInPixels = m_uItemHeight * scale;
    const float itemWidth = static_cast<float>(m_uItemWidth);
    const float itemHeight = static_cast<float>(m_uItemHeight);
    const lkColor4B color
        = { m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity };

    for (size_t i = 0; i < length; ++i) {
        // Codes below the first character wrap around within a byte.
        const unsigned char index
            = static_cast<unsigned char>(static_cast<unsigned char>(m_sString[i]) - m_uMapStartChar);
        // Cells run row by row. With start character '0', 10 cells per row, 16-point cells at
        // scale 2 and a 512-pixel-wide image, '5' is row 0, column 5, giving left = 5 * 32 / 512 =
        // 0.3125 and right = 0.375.
        const float row = static_cast<float>(index / m_uItemsPerRow);
        const float column = static_cast<float>(index % m_uItemsPerRow);

        const float left = column * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        lkV3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = { left, top };
        quad.tr.texCoords = { right, top };
        quad.bl.texCoords = { left, bottom };
        quad.br.texCoords = { right, bottom };

        // Vertices are in points, with quad i starting at i * itemWidth and its bottom edge at y
        // 0.
        const float x = static_cast<float>(i) * itemWidth;
        quad.bl.vertices = { x, 0, 0 };
        quad.br.vertices = { x + itemWidth, 0, 0 };
        quad.tl.vertices = { x, itemHeight, 0 };
        quad.tr.vertices = { x + itemWidth, itemHeight, 0 };

        // The displayed colour and opacity are used so that values cascaded from parents apply.
        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    }
    // Marking the atlas dirty makes it send the changed quads. Total quads are raised to cover the
    // written characters and are never lowered here.
    if (length > 0) {
        atlas->setDirty(true);
        const unsigned int total = atlas->getTotalQuads();
        if (length > total)
            atlas->increaseTotalQuadsWith(static_cast<unsigned int>(length) - total);
    }
}

} // namespace lark
