#pragma once
// The node that shows a TMX map: one layer node per visible tile layer as its children, and the
// map's object groups, properties and tile properties for scripts to query.

#include "scene/LKNode.h"

namespace lark {

class LKArray;
class LKDictionary;
class LKString;
class LKTMXLayer;
class LKTMXLayerInfo;
class LKTMXMapInfo;
class LKTMXObjectGroup;
class LKTMXTilesetInfo;

class LKTMXTiledMap : public LKNode {
public:
    LKTMXTiledMap();
    ~LKTMXTiledMap() override;

    // Autoreleased; null when the file or text cannot be read, or a map or layer size is refused.
    static LKTMXTiledMap* create(const char* tmxFile);
    // Tileset images and external tilesets are found relative to the resource path.
    static LKTMXTiledMap* createWithXML(const char* tmxString, const char* resourcePath);
    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);

    // The first child that is a TMX layer of that name; null when there is none.
    LKTMXLayer* layerNamed(const char* layerName);
    // The first object group of that name, in document order; null when there is none.
    LKTMXObjectGroup* objectGroupNamed(const char* groupName);
    LKString* propertyNamed(const char* propertyName);
    // The properties of the tile with that GID; null when its tileset gave it none.
    LKDictionary* propertiesForGID(int gid);

    virtual const LKSize& getMapSize();
    virtual void setMapSize(const LKSize& mapSize);
    virtual const LKSize& getTileSize();
    virtual void setTileSize(const LKSize& tileSize);
    virtual int getMapOrientation();
    virtual void setMapOrientation(int orientation);
    virtual LKArray* getObjectGroups();
    // Retained.
    virtual void setObjectGroups(LKArray* objectGroups);
    virtual LKDictionary* getProperties();
    // Retained.
    virtual void setProperties(LKDictionary* properties);

    LKTMXTiledMap(const LKTMXTiledMap&) = delete;
    LKTMXTiledMap& operator=(const LKTMXTiledMap&) = delete;

protected:
    void buildWithMapInfo(LKTMXMapInfo* mapInfo);
    LKTMXLayer* parseLayer(LKTMXLayerInfo* layerInfo, LKTMXMapInfo* mapInfo);
    // The last tileset with a first GID at or below some tile of the layer; null for a layer without
    // tiles.
    LKTMXTilesetInfo* tilesetForLayer(LKTMXLayerInfo* layerInfo, LKTMXMapInfo* mapInfo);

    LKSize m_tMapSize;
    LKSize m_tTileSize;
    int m_nMapOrientation;
    LKArray* m_pObjectGroups;
    LKDictionary* m_pProperties;
    LKDictionary* m_pTileProperties;
};

} // namespace lark
