// The TMX reader and the tiled map: the input is a TMX document, optionally followed by a line
// "--tsx--" and the text of the external tileset sheet.tsx, which is served from a scratch folder
// beside a small tile sheet. The document is read by formatWithXML, then built into a map on a headless
// GLES2 context, whose layers are asked for, changed and cleared at a few cells. The atlas cap is kept
// small, so that big layers are built empty.

#include "TileSheet.h"

#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "nodes/LKTMXLayer.h"
#include "nodes/LKTMXObjectGroup.h"
#include "nodes/LKTMXTiledMap.h"
#include "nodes/LKTMXXMLParser.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string resources = [] {
        std::string folder = fuzztiles::setUp("tmx");
        LKTextureAtlas::setQuadCap(4096);
        return folder;
    }();

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n--tsx--\n");
    const std::string tmx = input.substr(0, split);
    const std::string tsxPath = resources + "/sheet.tsx";
    if (split == std::string::npos)
        std::remove(tsxPath.c_str());
    else
        std::ofstream(tsxPath, std::ios::binary) << input.substr(split + 9);

    LKPoolManager::sharedPoolManager()->push();
    if (LKTMXMapInfo* info = LKTMXMapInfo::formatWithXML(tmx.c_str(), resources.c_str())) {
        for (unsigned int i = 0; i < info->getTilesets()->count(); ++i)
            static_cast<LKTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(i))->rectForGID(7);
    }
    if (LKTMXTiledMap* map = LKTMXTiledMap::createWithXML(tmx.c_str(), resources.c_str())) {
        map->propertiesForGID(1);
        map->propertyNamed("name");
        if (LKTMXObjectGroup* group = map->objectGroupNamed("objects"))
            group->objectNamed("a");
        const LKPoint cells[] = { LKPoint(0, 0), LKPoint(1, 0), LKPoint(0, 1), LKPoint(2.5f, 1), LKPoint(-1, 3) };
        for (unsigned int i = 0; map->getChildren() && i < map->getChildren()->count(); ++i) {
            LKTMXLayer* layer = dynamic_cast<LKTMXLayer*>(map->getChildren()->objectAtIndex(i));
            if (!layer)
                continue;
            for (const LKPoint& p : cells) {
                layer->tileGIDAt(p);
                layer->positionAt(p);
                layer->tileAt(p);
            }
            layer->setTileGID(2, cells[1]);
            layer->setTileGID(3 | kLKTMXTileDiagonalFlag, cells[2], kLKTMXTileHorizontalFlag);
            layer->removeTileAt(cells[0]);
            layer->tileAt(cells[2]);
            layer->setTileGID(1, cells[0]);
            layer->releaseMap();
            layer->tileGIDAt(cells[0]);
        }
    }
    LKPoolManager::sharedPoolManager()->pop();
    LKTextureCache::sharedTextureCache()->removeAllTextures();
    return 0;
}
