#pragma once
// The TMX reader: a tile-map document read through the SAX-style parser into plain records, the map
// with its tile layers, tilesets, object groups, and the properties of the map, its layers, groups,
// objects and tiles.

#include "base/LKGeometry.h"
#include "base/LKObject.h"
#include "base/LKSAXParser.h"

#include <string>

namespace lark {

class LKArray;
class LKDictionary;

enum {
    LKTMXOrientationOrtho = 0,
    LKTMXOrientationHex = 1,
    LKTMXOrientationIso = 2,
};

// Bits of the layer-data attributes; they accumulate over a map.
enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

// Where a property element goes.
enum {
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

// The top bits of a GID flip its tile; the rest is the global tile id.
enum : unsigned int {
    kLKTMXTileHorizontalFlag = 0x80000000u,
    kLKTMXTileVerticalFlag = 0x40000000u,
    kLKTMXTileDiagonalFlag = 0x20000000u,
    kLKFlipedAll = kLKTMXTileHorizontalFlag | kLKTMXTileVerticalFlag | kLKTMXTileDiagonalFlag,
    kLKFlippedMask = ~kLKFlipedAll,
};

// Layer and map sizes beyond this many cells are refused, so that four bytes a cell always fit.
enum : unsigned int { kLKTMXMaxCells = 16777216u };
// Tiles wider or higher than this many pixels are refused: up to there a float holds every whole number.
enum : unsigned int { kLKTMXMaxTileSide = 16777216u };

class LKTMXLayerInfo : public LKObject {
public:
    LKTMXLayerInfo();
    ~LKTMXLayerInfo() override;

    // Retained.
    virtual void setProperties(LKDictionary* properties);
    virtual LKDictionary* getProperties();

    // Width x height, the count of its tile array; 0 for a size that is not a whole, finite number.
    unsigned int cellCount() const;

    LKDictionary* m_pProperties;
    std::string m_sName;
    LKSize m_tLayerSize;
    // Width x height GIDs, row-major from the top row; null until the layer's data is read.
    unsigned int* m_pTiles;
    bool m_bVisible;
    unsigned char m_cOpacity;
    // While set the record frees the tile array; a layer node that takes the array over clears it.
    bool m_bOwnTiles;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    LKPoint m_tOffset;
};

class LKTMXTilesetInfo : public LKObject {
public:
    LKTMXTilesetInfo();
    ~LKTMXTilesetInfo() override;

    // The tile's rectangle in the sheet, in pixels, y down from the top; empty when the sheet holds
    // no whole tile in a row.
    LKRect rectForGID(unsigned int gid);

    std::string m_sName;
    unsigned int m_uFirstGid;
    LKSize m_tTileSize;
    unsigned int m_uSpacing;
    unsigned int m_uMargin;
    std::string m_sSourceImage;
    // Pixels; set by the layer node from its texture.
    LKSize m_tImageSize;
};

class LKTMXMapInfo : public LKObject, public LKSAXDelegator {
public:
    LKTMXMapInfo();
    ~LKTMXMapInfo() override;

    // Autoreleased; null when the file cannot be read, or a map or layer size is refused.
    static LKTMXMapInfo* formatWithTMXFile(const char* tmxFile);
    // Tileset images and external tilesets are found relative to the resource path.
    static LKTMXMapInfo* formatWithXML(const char* tmxString, const char* resourcePath);

    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);
    bool parseXMLFile(const char* xmlFilename);
    bool parseXMLString(const char* xmlString);

    virtual int getOrientation();
    virtual void setOrientation(int orientation);
    virtual const LKSize& getMapSize();
    virtual void setMapSize(const LKSize& mapSize);
    virtual const LKSize& getTileSize();
    virtual void setTileSize(const LKSize& tileSize);
    virtual LKArray* getLayers();
    virtual void setLayers(LKArray* layers);
    virtual LKArray* getTilesets();
    virtual void setTilesets(LKArray* tilesets);
    virtual LKArray* getObjectGroups();
    virtual void setObjectGroups(LKArray* objectGroups);
    virtual int getParentElement();
    virtual void setParentElement(int element);
    virtual unsigned int getParentGID();
    virtual void setParentGID(unsigned int gid);
    virtual int getLayerAttribs();
    virtual void setLayerAttribs(int attributes);
    virtual bool getStoringCharacters();
    virtual void setStoringCharacters(bool storing);
    virtual LKDictionary* getProperties();
    virtual void setProperties(LKDictionary* properties);

    void startElement(void* ctx, const char* name, const char** attributes) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* text, int length) override;

    LKDictionary* getTileProperties() { return m_pTileProperties; }
    // Retained.
    void setTileProperties(LKDictionary* tileProperties);
    const char* getCurrentString() const { return m_sCurrentString.c_str(); }
    void setCurrentString(const char* currentString) { m_sCurrentString = currentString ? currentString : ""; }
    const char* getTMXFileName() const { return m_sTMXFileName.c_str(); }
    void setTMXFileName(const char* fileName) { m_sTMXFileName = fileName ? fileName : ""; }

    LKTMXMapInfo(const LKTMXMapInfo&) = delete;
    LKTMXMapInfo& operator=(const LKTMXMapInfo&) = delete;

protected:
    void internalInit(const char* tmxFileName, const char* resourcePath);
    // A record made by new, or whose containers a script replaced by nothing, still parses.
    void ensureContainers();
    // The path of a file the document names, beside the TMX file or under the resource path.
    std::string pathBeside(const std::string& name) const;
    void finishLayerData();

    int m_nOrientation;
    LKSize m_tMapSize;
    LKSize m_tTileSize;
    LKArray* m_pLayers;
    LKArray* m_pTilesets;
    LKArray* m_pObjectGroups;
    int m_nParentElement;
    unsigned int m_uParentGID;
    int m_nLayerAttribs;
    bool m_bStoringCharacters;
    LKDictionary* m_pProperties;
    std::string m_sTMXFileName;
    std::string m_sResources;
    std::string m_sCurrentString;
    LKDictionary* m_pTileProperties;
    unsigned int m_uCurrentFirstGID;
    // Set while an external tileset file is read: a tileset it names in turn is not followed.
    bool m_bInExternalTileset;
    // Set when the document gives a map or layer size that cannot be held; the read then fails.
    bool m_bRefused;
    // The bits of the data element being read.
    int m_nDataAttribs;
    // A layer whose data is not read, logged once where it is met: the detail says how it is stored.
    void logUnreadData(const std::string& detail);
    // The name of the last layer, "" before any.
    std::string lastLayerName();
    // Set between a layer's data start and end: a tile element there is one of the layer's cells,
    // not a tileset's tile.
    bool m_bInLayerData;
    // Set once the data element being read has logged that its chunks are not read.
    bool m_bChunksLogged;
};

} // namespace lark
