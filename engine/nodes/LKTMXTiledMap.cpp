/*
 * Builds the map node from parsed map information read from a file or an XML string. Sizes and
 * orientation are copied, and the object groups, properties and tile properties are retained. Each
 * visible tile layer becomes an LKTMXLayer child, built with the tileset chosen for it; when that
 * tileset's sheet fails to load, the layer is rebuilt empty. The node's content size grows to the
 * largest layer. Queries then scan the children or the object groups by name.
 */
#include "nodes/LKTMXTiledMap.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "nodes/LKTMXLayer.h"
#include "nodes/LKTMXObjectGroup.h"
#include "nodes/LKTMXXMLParser.h"
#include "platform/LKCommon.h"

#include <algorithm>

namespace lark {

LKTMXTiledMap::LKTMXTiledMap()
    : m_tMapSize(LKSizeZero)
    , m_tTileSize(LKSizeZero)
    , m_nMapOrientation(0)
    , m_pObjectGroups(nullptr)
    , m_pProperties(nullptr)
    , m_pTileProperties(nullptr)
{
}

LKTMXTiledMap::~LKTMXTiledMap()
{
    if (m_pProperties)
        m_pProperties->release();
    if (m_pObjectGroups)
        m_pObjectGroups->release();
    if (m_pTileProperties)
        m_pTileProperties->release();
}

LKTMXTiledMap* LKTMXTiledMap::create(const char* tmxFile)
{
    LKTMXTiledMap* map = new LKTMXTiledMap();
    // On failure the half-built node is released at once rather than autoreleased.
    if (map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    map->release();
    return nullptr;
}

LKTMXTiledMap* LKTMXTiledMap::createWithXML(const char* tmxString, const char* resourcePath)
{
    LKTMXTiledMap* map = new LKTMXTiledMap();
    if (map->initWithXML(tmxString, resourcePath)) {
        map->autorelease();
        return map;
    }
    map->release();
    return nullptr;
}

bool LKTMXTiledMap::initWithTMXFile(const char* tmxFile)
{
    // Reset first, because buildWithMapInfo only grows the content size from its current value.
    setContentSize(LKSizeZero);
    // The map info is autoreleased; the node keeps only the objects that buildWithMapInfo retains
    // from it.
    LKTMXMapInfo* mapInfo = tmxFile ? LKTMXMapInfo::formatWithTMXFile(tmxFile) : nullptr;
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool LKTMXTiledMap::initWithXML(const char* tmxString, const char* resourcePath)
{
    setContentSize(LKSizeZero);
    LKTMXMapInfo* mapInfo = tmxString ? LKTMXMapInfo::formatWithXML(tmxString, resourcePath) : nullptr;
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

void LKTMXTiledMap::buildWithMapInfo(LKTMXMapInfo* mapInfo)
{
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    // Tile properties have no setter here, so they are retained inline with the same
    // retain-before-release order.
    LKDictionary* tileProperties = mapInfo->getTileProperties();
    if (tileProperties)
        tileProperties->retain();
    if (m_pTileProperties)
        m_pTileProperties->release();
    m_pTileProperties = tileProperties;

    LKArray* layers = mapInfo->getLayers();
    // index is both the z-order and the tag of each added layer. It counts only layers actually
    // added, so tags run 0, 1, 2 without gaps for hidden or failed layers.
    int index = 0;
    for (unsigned int i = 0; layers && i < layers->count(); ++i) {
        LKTMXLayerInfo* layerInfo = dynamic_cast<LKTMXLayerInfo*>(layers->objectAtIndex(i));
        // Invisible layers never become children, so layerNamed cannot find them.
        if (!layerInfo || !layerInfo->m_bVisible)
            continue;
        LKTMXLayer* layer = parseLayer(layerInfo, mapInfo);
        if (!layer)
            continue;
        addChild(layer, index, index);
        const LKSize& layerSize = layer->getContentSize();
        const LKSize& current = getContentSize();
        // The content size is the per-axis maximum: layers of 320x160 and 160x320 points give
        // 320x320.
        setContentSize(
            LKSize(std::max(current.width, layerSize.width), std::max(current.height, layerSize.height)));
        ++index;
    }
}

LKTMXLayer* LKTMXTiledMap::parseLayer(LKTMXLayerInfo* layerInfo, LKTMXMapInfo* mapInfo)
{
    LKTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    LKTMXLayer* layer = LKTMXLayer::create(tileset, layerInfo, mapInfo);
    // Only a failure with a tileset is retried. A failure without one returns null, and the layer
    // is skipped.
    if (!layer && tileset) {
        // A sheet that cannot be loaded leaves the layer empty; the rest of the map still loads.
        LKLog("LKTMXTiledMap: %s: the tiles of layer '%s' cannot be drawn from '%s'; it is built empty",
            mapInfo->getTMXFileName(), layerInfo->m_sName.c_str(), tileset->m_sSourceImage.c_str());
        layer = LKTMXLayer::create(nullptr, layerInfo, mapInfo);
    }
    // Both the normal layer and its empty replacement get their quads written here, once.
    if (layer)
        layer->setupTiles();
    return layer;
}

LKTMXTilesetInfo* LKTMXTiledMap::tilesetForLayer(LKTMXLayerInfo* layerInfo, LKTMXMapInfo* mapInfo)
{
    LKArray* tilesets = mapInfo->getTilesets();
    const unsigned int cells = layerInfo->cellCount();
    // Tiles count only while the layer info still owns them; otherwise the layer reads as
    // tileless.
    const unsigned int* tiles = layerInfo->m_bOwnTiles ? layerInfo->m_pTiles : nullptr;
    if (!tilesets || !tiles)
        return nullptr;
    // Tilesets are tried from last to first, and the first with any non-empty GID at or above its
    // first GID wins. With first GIDs 1 and 101, a layer holding only GIDs 3 to 40 gets the first;
    // a single GID of 150 anywhere gives the second.
    for (unsigned int t = tilesets->count(); t-- > 0;) {
        LKTMXTilesetInfo* tileset = dynamic_cast<LKTMXTilesetInfo*>(tilesets->objectAtIndex(t));
        if (!tileset)
            continue;
        for (unsigned int i = 0; i < cells; ++i) {
            // Masking the flip flags makes a flipped tile compare by its plain GID.
            const unsigned int gid = tiles[i] & kLKFlippedMask;
            if (gid != 0 && gid >= tileset->m_uFirstGid)
                return tileset;
        }
    }
    return nullptr;
}

// Queries

LKTMXLayer* LKTMXTiledMap::layerNamed(const char* layerName)
{
    // m_pChildren is null until a child has been added.
    if (!layerName || !m_pChildren)
        return nullptr;
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        LKTMXLayer* layer = dynamic_cast<LKTMXLayer*>(m_pChildren->objectAtIndex(i));
        // Children that are not TMX layers are skipped, and names are compared as text.
        if (layer && std::string(layer->getLayerName()) == layerName)
            return layer;
    }
    return nullptr;
}

LKTMXObjectGroup* LKTMXTiledMap::objectGroupNamed(const char* groupName)
{
    if (!groupName || !m_pObjectGroups)
        return nullptr;
    for (unsigned int i = 0; i < m_pObjectGroups->count(); ++i) {
        LKTMXObjectGroup* group = dynamic_cast<LKTMXObjectGroup*>(m_pObjectGroups->objectAtIndex(i));
        if (group && std::string(group->getGroupName()) == groupName)
            return group;
    }
    return nullptr;
}

LKString* LKTMXTiledMap::propertyNamed(const char* propertyName)
{
    if (!propertyName || !m_pProperties)
        return nullptr;
    return dynamic_cast<LKString*>(m_pProperties->objectForKey(propertyName));
}

LKDictionary* LKTMXTiledMap::propertiesForGID(int gid)
{
    if (!m_pTileProperties)
        return nullptr;
    // Tile properties are keyed by integer GID, as the parser stores them: the tileset's first GID
    // plus the tile id.
    return dynamic_cast<LKDictionary*>(m_pTileProperties->objectForKey(gid));
}

// Accessors

const LKSize& LKTMXTiledMap::getMapSize() { return m_tMapSize; }
void LKTMXTiledMap::setMapSize(const LKSize& mapSize) { m_tMapSize = mapSize; }
const LKSize& LKTMXTiledMap::getTileSize() { return m_tTileSize; }
void LKTMXTiledMap::setTileSize(const LKSize& tileSize) { m_tTileSize = tileSize; }
int LKTMXTiledMap::getMapOrientation() { return m_nMapOrientation; }
void LKTMXTiledMap::setMapOrientation(int orientation) { m_nMapOrientation = orientation; }
LKArray* LKTMXTiledMap::getObjectGroups() { return m_pObjectGroups; }
LKDictionary* LKTMXTiledMap::getProperties() { return m_pProperties; }

void LKTMXTiledMap::setObjectGroups(LKArray* objectGroups)
{
    // Retaining before releasing keeps the array alive when it is set again.
    if (objectGroups)
        objectGroups->retain();
    if (m_pObjectGroups)
        m_pObjectGroups->release();
    m_pObjectGroups = objectGroups;
}

void LKTMXTiledMap::setProperties(LKDictionary* properties)
{
    if (properties)
        properties->retain();
    if (m_pProperties)
        m_pProperties->release();
    m_pProperties = properties;
}

} // namespace lark
