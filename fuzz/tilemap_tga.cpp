// The tile-map atlas's map: the input is a TGA file, served from memory, that a tile-map atlas of
// 8-pixel tiles over a small sheet loads on a headless GLES2 context; its cells are then read, changed
// and read again, and the map released. The atlas cap is kept small.

#include "FuzzFile.h"
#include "TileSheet.h"

#include "base/LKAutoreleasePool.h"
#include "nodes/LKTileMapAtlas.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"

#include <cstdint>

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string resources = [] {
        std::string folder = fuzztiles::setUp("tga");
        LKTextureAtlas::setQuadCap(4096);
        return folder;
    }();
    static FuzzFile file;
    const std::string& path = file.hold(data, size);

    LKPoolManager::sharedPoolManager()->push();
    if (LKTileMapAtlas* atlas = LKTileMapAtlas::create((resources + "/sheet.png").c_str(), path.c_str(), 8, 8)) {
        const LKPoint cells[] = { LKPoint(0, 0), LKPoint(1, 0), LKPoint(0, 1), LKPoint(3.5f, 2), LKPoint(-1, 0) };
        for (const LKPoint& p : cells) {
            const lkColor3B tile = atlas->tileAt(p);
            atlas->setTile(lkColor3B { static_cast<GLubyte>(tile.r + 1), tile.g, tile.b }, p);
        }
        atlas->updateAtlasValues();
        atlas->releaseMap();
        atlas->tileAt(cells[0]);
    }
    LKPoolManager::sharedPoolManager()->pop();
    LKTextureCache::sharedTextureCache()->removeAllTextures();
    return 0;
}
