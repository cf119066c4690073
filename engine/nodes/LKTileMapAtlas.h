#pragma once
// A grid map whose layout is a 24-bit TGA image: each pixel is one cell and its red value names the
// tile drawn there (0 for none), cut from a tile image of equal cells. Every non-empty cell is one quad
// of the atlas, drawn in one call; single cells can be changed while the map is kept.

#include "base/LKTypes.h"
#include "render/LKAtlasNode.h"

namespace lark {

class LKDictionary;
struct sImageTGA;

class LKTileMapAtlas : public LKAtlasNode {
public:
    LKTileMapAtlas();
    ~LKTileMapAtlas() override;

    // Autoreleased; null when initialisation fails.
    static LKTileMapAtlas* create(const char* tile, const char* mapFile, int tileWidth, int tileHeight);
    // Fails for a map that is not a readable 24-bit TGA, for tiles of no size, and for more non-empty
    // cells than an atlas holds (with a log line).
    bool initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight);

    // The map pixel of the cell; black outside the map or after releaseMap.
    lkColor3B tileAt(const LKPoint& position);
    // Changes a non-empty cell and its quad; nothing for an empty cell, outside the map or after
    // releaseMap.
    void setTile(const lkColor3B& tile, const LKPoint& position);
    // Frees the map and the cell-to-quad index: the atlas still draws, but no cell can change.
    void releaseMap();

    sImageTGA* getTGAInfo() { return m_pTGAInfo; }
    // The node frees the map it holds and takes this one.
    void setTGAInfo(sImageTGA* info);

    void updateAtlasValues() override;

    LKTileMapAtlas(const LKTileMapAtlas&) = delete;
    LKTileMapAtlas& operator=(const LKTileMapAtlas&) = delete;

protected:
    // The cell's pixel, 3 bytes; null outside the map or without a 24-bit map.
    unsigned char* pixelAt(const LKPoint& position);
    void updateAtlasValueAt(const LKPoint& position, const lkColor3B& value, unsigned int index);

    sImageTGA* m_pTGAInfo;
    LKDictionary* m_pPosToAtlasIndex;
    int m_nItemsToRender;
};

} // namespace lark
