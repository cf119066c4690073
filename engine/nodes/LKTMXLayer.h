#pragma once
// One tile layer of a TMX map: a sprite batch node over the layer's tile sheet holding one quad per
// non-empty cell, written once at set-up without a sprite per tile. A sprite for a tile is made only
// when asked for (tileAt) and then takes over that tile's quad; tile changes keep the atlas, the
// layer's GIDs and such sprites consistent. A layer without a tileset, without tiles, or with more
// tiles than the atlas holds is empty: it draws nothing and answers its tile operations as empty.

#include "render/LKSpriteBatchNode.h"

#include <string>

namespace lark {

class LKDictionary;
class LKSprite;
class LKString;
class LKTMXLayerInfo;
class LKTMXMapInfo;
class LKTMXTilesetInfo;
struct _lkCArray;

class LKTMXLayer : public LKSpriteBatchNode {
public:
    LKTMXLayer();
    ~LKTMXLayer() override;

    // Autoreleased; null when initialisation fails.
    static LKTMXLayer* create(LKTMXTilesetInfo* tilesetInfo, LKTMXLayerInfo* layerInfo, LKTMXMapInfo* mapInfo);
    // The tileset may be null (an empty layer). Fails without layer or map information, or when the
    // tileset's sheet cannot be loaded. The layer takes the tile array over from the layer information.
    bool initWithTilesetInfo(LKTMXTilesetInfo* tilesetInfo, LKTMXLayerInfo* layerInfo, LKTMXMapInfo* mapInfo);
    // Writes the quads of every non-empty cell; once, right after creation.
    void setupTiles();
    // Frees the GIDs and the atlas index array: the layer still draws, but its tiles answer as empty.
    void releaseMap();

    // Positions are tile coordinates, x to the right and y down from the top row. Outside the layer,
    // after releaseMap and in an empty layer, tileAt gives null, tileGIDAt 0, and the changes do
    // nothing.
    LKSprite* tileAt(const LKPoint& tileCoordinate);
    // Without the flip flags.
    unsigned int tileGIDAt(const LKPoint& tileCoordinate);
    void setTileGID(unsigned int gid, const LKPoint& tileCoordinate);
    // flags: a combination of the three flip flags.
    void setTileGID(unsigned int gid, const LKPoint& tileCoordinate, unsigned int flags);
    void removeTileAt(const LKPoint& tileCoordinate);
    // Points, from the bottom left of the layer.
    LKPoint positionAt(const LKPoint& tileCoordinate);
    // Null when the layer has no such property.
    LKString* propertyNamed(const char* propertyName);

    const char* getLayerName() const { return m_sLayerName.c_str(); }
    void setLayerName(const char* layerName) { m_sLayerName = layerName ? layerName : ""; }

    using LKSpriteBatchNode::addChild;
    // Tile sprites come only from tileAt: nothing is added here.
    void addChild(LKNode* child, int zOrder, int tag) override;
    using LKSpriteBatchNode::removeChild;
    // A tile sprite takes its cell with it.
    void removeChild(LKNode* child, bool cleanup) override;

    virtual const LKSize& getLayerSize();
    virtual void setLayerSize(const LKSize& size);
    virtual const LKSize& getMapTileSize();
    virtual void setMapTileSize(const LKSize& size);
    virtual unsigned int* getTiles();
    // The layer owns the array given (it frees it), replacing its own.
    virtual void setTiles(unsigned int* tiles);
    virtual LKTMXTilesetInfo* getTileSet();
    // Retained.
    virtual void setTileSet(LKTMXTilesetInfo* tileset);
    virtual unsigned int getLayerOrientation();
    virtual void setLayerOrientation(unsigned int orientation);
    virtual LKDictionary* getProperties();
    // Retained.
    virtual void setProperties(LKDictionary* properties);

    LKTMXLayer(const LKTMXLayer&) = delete;
    LKTMXLayer& operator=(const LKTMXLayer&) = delete;

protected:
    // Whether tile coordinates name a cell whose tile may be read or changed; gives its index.
    bool cellAt(const LKPoint& tileCoordinate, unsigned int* z) const;
    void parseInternalProperties();
    LKRect tileRect(unsigned int gid) const;
    int vertexZForPos(const LKPoint& position);
    LKSprite* reusedTileWithRect(const LKRect& rect);
    void setupTileSprite(LKSprite* sprite, const LKPoint& position, unsigned int gid);
    void appendTileForGID(unsigned int gid, const LKPoint& position);
    void insertTileForGID(unsigned int gid, const LKPoint& position);
    void updateTileForGID(unsigned int gid, const LKPoint& position);
    // Position of z in the sorted atlas index array; its length when absent.
    unsigned int atlasIndexForExistantZ(unsigned int z) const;
    // Where a tile of index z goes: before the first greater entry.
    unsigned int atlasIndexForNewZ(unsigned int z) const;
    // Adds the amount to the atlas index of every tile sprite at the index or after it.
    void shiftChildAtlasIndexes(unsigned int from, int amount);

    LKSize m_tLayerSize;
    LKSize m_tMapTileSize;
    unsigned int* m_pTiles;
    LKTMXTilesetInfo* m_pTileSet;
    unsigned int m_uLayerOrientation;
    LKDictionary* m_pProperties;
    std::string m_sLayerName;
    unsigned char m_cOpacity;
    int m_nVertexZvalue;
    bool m_bUseAutomaticVertexZ;
    LKSprite* m_pReusedTile;
    _lkCArray* m_pAtlasIndexArray;
    float m_fContentScaleFactor;
};

} // namespace lark
