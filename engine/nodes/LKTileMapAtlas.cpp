/*
 * Builds a tile map node from a 24-bit TGA layout. Each pixel whose red byte is non-zero becomes
 * one quad in the inherited texture atlas, and that red byte picks the tile's cell in the tile
 * image. Initialisation loads and checks the map, counts the non-empty cells to size the atlas,
 * and then updateAtlasValues fills the quads column by column. While doing so it records each
 * cell's quad index in a dictionary keyed "x,y". setTile looks a cell up there so it rewrites only
 * that quad. releaseMap drops both the map and the dictionary, after which edits do nothing.
 */
#include "nodes/LKTileMapAtlas.h"

#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "base/TGAlib.h"
#include "platform/LKCommon.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKDirector.h"

#include <cstdio>
#include <string>

namespace lark {

namespace {

// Key for the cell-to-quad dictionary: cell (3, 7) gives "3,7". Both updateAtlasValues and setTile
// must build keys this way for lookups to match.
std::string cellKey(long x, long y)
{
    char key[48];
    std::snprintf(key, sizeof(key), "%ld,%ld", x, y);
    return key;
}

// Every reader of map bytes first checks this, because cells are read three bytes apart from
// imageData, and a zero or negative size would make the cell count meaningless.
bool isMap(const sImageTGA* info)
{
    return info && info->status == TGA_OK && info->pixelDepth == 24 && info->imageData && info->width > 0
        && info->height > 0;
}

} // namespace

LKTileMapAtlas::LKTileMapAtlas()
    : m_pTGAInfo(nullptr)
    , m_pPosToAtlasIndex(nullptr)
    , m_nItemsToRender(0)
{
}

LKTileMapAtlas::~LKTileMapAtlas()
{
    releaseMap();
}

LKTileMapAtlas* LKTileMapAtlas::create(const char* tile, const char* mapFile, int tileWidth, int tileHeight)
{
    LKTileMapAtlas* atlas = new LKTileMapAtlas();
    if (atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight)) {
        atlas->autorelease();
        return atlas;
    }
    atlas->release();
    return nullptr;
}

bool LKTileMapAtlas::initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight)
{
    if (!tile || !mapFile || tileWidth <= 0 || tileHeight <= 0)
        return false;
    const std::string path = LKFileUtils::sharedFileUtils()->fullPathForFilename(mapFile);
    sImageTGA* map = tgaLoad(path.c_str());
    // Three bytes a cell are read, so nothing but a decoded 24-bit image will do.
    if (!isMap(map)) {
        LKLog("LKTileMapAtlas: %s is no readable 24-bit TGA map", mapFile);
        if (map)
            tgaDestroy(map);
        return false;
    }

    // A cell counts when its red byte is non-zero. For example, a 4×2 map with three such pixels
    // gives 3 items and an atlas made for 3 quads.
    unsigned int items = 0;
    const unsigned int cells = static_cast<unsigned int>(map->width) * static_cast<unsigned int>(map->height);
    for (unsigned int i = 0; i < cells; ++i)
        items += map->imageData[i * 3] != 0;
    const unsigned int limit = LKTextureAtlas::getMaxQuads();
    if (items > limit) {
        LKLog("LKTileMapAtlas: %s: %u tiles are more than the %u an atlas holds", mapFile, items, limit);
        tgaDestroy(map);
        return false;
    }
    if (!LKAtlasNode::initWithTileFile(tile, static_cast<unsigned int>(tileWidth),
            static_cast<unsigned int>(tileHeight), items)) {
        tgaDestroy(map);
        return false;
    }

    // Releasing first means that re-initialising a node frees its earlier map and dictionary
    // instead of leaving them held.
    releaseMap();
    m_pTGAInfo = map;
    m_nItemsToRender = static_cast<int>(items);
    m_pPosToAtlasIndex = new LKDictionary();
    // updateAtlasValues returns early unless the map, the dictionary and the item count are all in
    // place, so it must come after the three assignments above.
    updateAtlasValues();
    // Content size in points is cells times tile size, so a 10×5 map of 32×32 tiles is 320×160.
    setContentSize(LKSize(static_cast<float>(map->width) * tileWidth, static_cast<float>(map->height) * tileHeight));
    return true;
}

void LKTileMapAtlas::releaseMap()
{
    if (m_pTGAInfo) {
        tgaDestroy(m_pTGAInfo);
        m_pTGAInfo = nullptr;
    }
    if (m_pPosToAtlasIndex) {
        m_pPosToAtlasIndex->release();
        m_pPosToAtlasIndex = nullptr;
    }
}

void LKTileMapAtlas::setTGAInfo(sImageTGA* info)
{
    // Without this check, handing back the held map would destroy it and then keep the freed
    // pointer.
    if (info == m_pTGAInfo)
        return;
    if (m_pTGAInfo)
        tgaDestroy(m_pTGAInfo);
    m_pTGAInfo = info;
}

unsigned char* LKTileMapAtlas::pixelAt(const LKPoint& position)
{
    if (!isMap(m_pTGAInfo))
        return nullptr;
    const float width = m_pTGAInfo->width, height = m_pTGAInfo->height;
    // Negated so that a position that is not a number is refused too.
    if (!(position.x >= 0 && position.y >= 0 && position.x < width && position.y < height))
        return nullptr;
    // Row-major cell number. Cell (2, 1) in a 10-wide map is 12, which is bytes 36 to 38.
    const unsigned int index = static_cast<unsigned int>(position.x + position.y * width);
    // Second bound, in case the float sum rounds past the last cell.
    if (index >= static_cast<unsigned int>(width * height))
        return nullptr;
    return m_pTGAInfo->imageData + static_cast<size_t>(index) * 3;
}

lkColor3B LKTileMapAtlas::tileAt(const LKPoint& position)
{
    const unsigned char* pixel = pixelAt(position);
    return pixel ? lkColor3B { pixel[0], pixel[1], pixel[2] } : lkBLACK;
}

void LKTileMapAtlas::setTile(const lkColor3B& tile, const LKPoint& position)
{
    unsigned char* pixel = pixelAt(position);
    // An empty cell has no quad to change.
    if (!pixel || pixel[0] == 0 || !m_pPosToAtlasIndex)
        return;
    pixel[0] = tile.r;
    pixel[1] = tile.g;
    pixel[2] = tile.b;
    // Truncation to whole numbers matches the integer coordinates under which updateAtlasValues
    // stored the keys.
    const long x = static_cast<long>(position.x), y = static_cast<long>(position.y);
    if (LKInteger* index = dynamic_cast<LKInteger*>(m_pPosToAtlasIndex->objectForKey(cellKey(x, y))))
        updateAtlasValueAt(LKPoint(static_cast<float>(x), static_cast<float>(y)), tile,
            static_cast<unsigned int>(index->getValue()));
}

void LKTileMapAtlas::updateAtlasValues()
{
    if (!isMap(m_pTGAInfo) || !m_pPosToAtlasIndex)
        return;
    unsigned int quad = 0;
    const int width = m_pTGAInfo->width, height = m_pTGAInfo->height;
    // x is the outer loop, so quads are numbered column by column. In a full 2×2 map, (0,0)→0,
    // (0,1)→1, (1,0)→2 and (1,1)→3. The quad bound stops writes beyond the counted capacity.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height && quad < static_cast<unsigned int>(m_nItemsToRender); ++y) {
            const unsigned char* pixel = m_pTGAInfo->imageData + (static_cast<size_t>(x) + static_cast<size_t>(y) * width) * 3;
            if (pixel[0] == 0)
                continue;
            updateAtlasValueAt(LKPoint(static_cast<float>(x), static_cast<float>(y)),
                lkColor3B { pixel[0], pixel[1], pixel[2] }, quad);
            LKInteger* boxed = new LKInteger(static_cast<int>(quad));
            m_pPosToAtlasIndex->setObject(boxed, cellKey(x, y));
            // This drops the reference from new once setObject has been handed the box.
            boxed->release();
            ++quad;
        }
    }
}

void LKTileMapAtlas::updateAtlasValueAt(const LKPoint& position, const lkColor3B& value, unsigned int index)
{
    if (!m_pTextureAtlas || index >= m_pTextureAtlas->getCapacity())
        return;
    LKTexture2D* texture = m_pTextureAtlas->getTexture();
    const float textureWide = texture ? static_cast<float>(texture->getPixelsWide()) : 0;
    const float textureHigh = texture ? static_cast<float>(texture->getPixelsHigh()) : 0;
    // Tile sizes are in points and texture sizes in pixels, so the tile is scaled by the content
    // scale factor before it is divided into the texture size.
    const float scale = LKDirector::sharedDirector()->getContentScaleFactor();
    const float itemWide = m_uItemWidth * scale, itemHigh = m_uItemHeight * scale;

    lkV3F_C4B_T2F_Quad& quad = m_pTextureAtlas->getQuads()[index];
    // A tile image narrower than one tile has no cells to pick from.
    if (m_uItemsPerRow > 0 && textureWide > 0 && textureHigh > 0) {
        // Red byte to texture cell. With 4 items per row, 32-pixel tiles and a 128×64 texture, red
        // 6 is row 1, column 2, giving u 0.5 to 0.75 and v 0.5 to 1.0.
        const unsigned int row = value.r / m_uItemsPerRow;
        const unsigned int column = value.r % m_uItemsPerRow;
        const float left = column * itemWide / textureWide;
        const float right = left + itemWide / textureWide;
        const float top = row * itemHigh / textureHigh;
        const float bottom = top + itemHigh / textureHigh;
        quad.tl.texCoords = { left, top };
        quad.tr.texCoords = { right, top };
        quad.bl.texCoords = { left, bottom };
        quad.br.texCoords = { right, bottom };
    } else {
        quad.tl.texCoords = quad.tr.texCoords = quad.bl.texCoords = quad.br.texCoords = { 0, 0 };
    }

    // Vertices stay in unscaled points. Cell (3, 2) with 32×32 tiles spans x 96 to 128 and y 64 to
    // 96.
    const float x = position.x * m_uItemWidth, y = position.y * m_uItemHeight;
    quad.bl.vertices = { x, y, 0 };
    quad.br.vertices = { x + m_uItemWidth, y, 0 };
    quad.tl.vertices = { x, y + m_uItemHeight, 0 };
    quad.tr.vertices = { x + m_uItemWidth, y + m_uItemHeight, 0 };

    // Every tile takes the node's displayed colour and opacity, so tinting the node tints all
    // quads alike.
    const lkColor4B colour { m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity };
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = colour;

    m_pTextureAtlas->setDirty(true);
    const unsigned int total = m_pTextureAtlas->getTotalQuads();
    // The drawn count only grows, up to the highest quad written. With 5 quads drawn, writing
    // index 7 adds 3, for 8.
    if (index + 1 > total)
        m_pTextureAtlas->increaseTotalQuadsWith(index + 1 - total);
}

} // namespace lark
