/*
 * Reads a TMX map from a file or a string through a SAX parser whose callbacks fill an
 * LKTMXMapInfo with tilesets, layers with their decoded tile arrays, object groups with their
 * objects, and properties. Parsing is stateful. m_nParentElement says which element a property
 * belongs to. Nested elements write into the most recently added layer, tileset, group or object.
 * Base64 layer text is gathered until the data element closes and is then decoded by
 * finishLayerData. External tilesets are parsed recursively into the same info. Sizes beyond the
 * limits set m_bRefused, which lets the parse run on but makes it fail at the end.
 */
#include "nodes/LKTMXXMLParser.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKNumberValue.h"
#include "base/LKString.h"
#include "base/ZipUtils.h"
#include "base/base64.h"
#include "nodes/LKTMXObjectGroup.h"
#include "platform/LKCommon.h"
#include "platform/LKLoadFailureLog.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

namespace lark {

namespace {

typedef std::map<std::string, std::string> Attributes;

// The attribute's text, "" when absent.
const std::string& attribute(const Attributes& attributes, const char* name)
{
    // A returned reference needs an object that outlives the call, hence the static empty string.
    // A found value's reference lives as long as the attributes map.
    static const std::string kEmpty;
    auto found = attributes.find(name);
    return found == attributes.end() ? kEmpty : found->second;
}

int intAttribute(const Attributes& attributes, const char* name)
{
    // A missing or non-numeric attribute gives 0.
    return std::atoi(attribute(attributes, name).c_str());
}

float floatAttribute(const Attributes& attributes, const char* name)
{
    return static_cast<float>(std::atof(attribute(attributes, name).c_str()));
}

// The integer part, held within int; not a number gives 0. Wide, for the sums it goes into.
long long wholePart(double value)
{
    return clampToInt(value);
}

LKString* integerText(long long value)
{
    // Clamped into int before formatting, so a sum of INT_MAX and 10 prints as INT_MAX.
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    return LKString::createWithFormat("%d", static_cast<int>(value));
}

// Whole, finite, not negative, each side and the product within kLKTMXMaxCells.
bool acceptableSize(const LKSize& size)
{
    const double width = size.width, height = size.height;
    for (double side : { width, height }) {
        // !(side >= 0) also rejects NaN, since every comparison with NaN is false; a fractional
        // side such as 10.5 fails the floor test.
        if (!(side >= 0) || side > kLKTMXMaxCells || side != std::floor(side))
            return false;
    }
    // The product is taken in double, so two sides that each pass cannot overflow when multiplied.
    return width * height <= kLKTMXMaxCells;
}

// Finite, not negative and each side within kLKTMXMaxTileSide pixels.
bool acceptableTileSize(const LKSize& size)
{
    // The negated test rejects NaN; the upper bound rejects infinity.
    for (double side : { static_cast<double>(size.width), static_cast<double>(size.height) }) {
        if (!(side >= 0) || side > kLKTMXMaxTileSide)
            return false;
    }
    return true;
}

// An object's coordinate read as a number ("1e+06" and "10.5" as such), its integer part held within
// int; atoi would wrap a text beyond int's range.
long long coordinate(const std::string& text)
{
    return wholePart(std::atof(text.c_str()));
}

// The tile array of a layer from little-endian bytes: null when they are fewer than the cells need;
// bytes past them are left out.
unsigned int* tilesFromBytes(const unsigned char* bytes, unsigned int length, unsigned int cells)
{
    // Dividing the length avoids multiplying cells by 4. Three cells need 12 bytes, so 11 bytes
    // give 11 / 4 = 2 < 3 and null.
    if (cells == 0 || length / 4 < cells)
        return nullptr;
    // A failed allocation gives null, like input that is too short.
    unsigned int* tiles = new (std::nothrow) unsigned int[cells];
    if (!tiles)
        return nullptr;
    for (unsigned int i = 0; i < cells; ++i) {
        // The size_t cast keeps 4 * i from overflowing unsigned int.
        const unsigned char* p = bytes + 4 * static_cast<size_t>(i);
        // Little-endian: bytes 05 00 00 00 give GID 5. The top bits carry the flip flags, which
        // readers mask with kLKFlippedMask.
        tiles[i] = static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8
            | static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
    }
    return tiles;
}

template <class T> T* lastOf(LKArray* array)
{
    // Gives null for a null or empty array and also when the last element has another type, so
    // callers see "no current element" either way.
    return array && array->count() ? dynamic_cast<T*>(array->lastObject()) : nullptr;
}

} // namespace

// Layer information

LKTMXLayerInfo::LKTMXLayerInfo()
    : m_pProperties(new LKDictionary())
    , m_tLayerSize(LKSizeZero)
    , m_pTiles(nullptr)
    , m_bVisible(false)
    , m_cOpacity(0)
    , m_bOwnTiles(true)
    , m_uMinGID(100000)
    , m_uMaxGID(0)
    , m_tOffset(LKPointZero)
{
}

// The tiles are deleted only while m_bOwnTiles holds.
LKTMXLayerInfo::~LKTMXLayerInfo()
{
    if (m_pProperties)
        m_pProperties->release();
    if (m_bOwnTiles)
        delete[] m_pTiles;
}

void LKTMXLayerInfo::setProperties(LKDictionary* properties)
{
    if (properties)
        properties->retain();
    if (m_pProperties)
        m_pProperties->release();
    m_pProperties = properties;
}

LKDictionary* LKTMXLayerInfo::getProperties()
{
    return m_pProperties;
}

unsigned int LKTMXLayerInfo::cellCount() const
{
    // Any unacceptable size, whether fractional, negative, NaN or too large, gives 0 cells. The
    // check also keeps the unsigned product below within range.
    if (!acceptableSize(m_tLayerSize))
        return 0;
    return static_cast<unsigned int>(m_tLayerSize.width) * static_cast<unsigned int>(m_tLayerSize.height);
}

// Tileset information

LKTMXTilesetInfo::LKTMXTilesetInfo()
    : m_uFirstGid(0)
    , m_tTileSize(LKSizeZero)
    , m_uSpacing(0)
    , m_uMargin(0)
    , m_tImageSize(LKSizeZero)
{
}

LKTMXTilesetInfo::~LKTMXTilesetInfo() { }

LKRect LKTMXTilesetInfo::rectForGID(unsigned int gid)
{
    const float step = m_tTileSize.width + m_uSpacing;
    // Spacing is added because the last tile in a row has none after it. An image 100 wide with
    // margin 2, spacing 1 and 32-pixel tiles gives (100 - 4 + 1) / 33 = 2.93, so 2 tiles per row.
    const long long perRow = step > 0 ? wholePart((m_tImageSize.width - 2.0f * m_uMargin + m_uSpacing) / step) : 0;
    // No whole tile in a row: there is nothing to divide by.
    if (perRow <= 0)
        return LKRectZero;
    const unsigned int tilesPerRow = static_cast<unsigned int>(perRow);
    // The flip bits are masked off before the first GID is subtracted.
    const unsigned int id = (gid & kLKFlippedMask) - m_uFirstGid;
    LKRect rect;
    rect.size = m_tTileSize;
    // Continuing the example with a first GID of 1 and 32-pixel-high tiles, GID 5 has id 4 and
    // lies at x = 2 + (4 % 2) * 33 = 2 and y = 2 + (4 / 2) * 33 = 68.
    rect.origin.x = m_uMargin + static_cast<float>(id % tilesPerRow) * step;
    rect.origin.y = m_uMargin + static_cast<float>(id / tilesPerRow) * (m_tTileSize.height + m_uSpacing);
    return rect;
}

// Map information

LKTMXMapInfo::LKTMXMapInfo()
    : m_nOrientation(0)
    , m_tMapSize(LKSizeZero)
    , m_tTileSize(LKSizeZero)
    , m_pLayers(nullptr)
    , m_pTilesets(nullptr)
    , m_pObjectGroups(nullptr)
    , m_nParentElement(TMXPropertyNone)
    , m_uParentGID(0)
    , m_nLayerAttribs(TMXLayerAttribNone)
    , m_bStoringCharacters(false)
    , m_pProperties(nullptr)
    , m_pTileProperties(nullptr)
    , m_uCurrentFirstGID(0)
    , m_bInExternalTileset(false)
    , m_bRefused(false)
    , m_nDataAttribs(TMXLayerAttribNone)
    , m_bInLayerData(false)
    , m_bChunksLogged(false)
{
}

LKTMXMapInfo::~LKTMXMapInfo()
{
    // All five held containers are released; null ones are skipped.
    for (LKObject* held : { static_cast<LKObject*>(m_pLayers), static_cast<LKObject*>(m_pTilesets),
             static_cast<LKObject*>(m_pObjectGroups), static_cast<LKObject*>(m_pProperties),
             static_cast<LKObject*>(m_pTileProperties) }) {
        if (held)
            held->release();
    }
}

LKTMXMapInfo* LKTMXMapInfo::formatWithTMXFile(const char* tmxFile)
{
    LKTMXMapInfo* info = new LKTMXMapInfo();
    if (info->initWithTMXFile(tmxFile)) {
        info->autorelease();
        return info;
    }
    info->release();
    return nullptr;
}

LKTMXMapInfo* LKTMXMapInfo::formatWithXML(const char* tmxString, const char* resourcePath)
{
    LKTMXMapInfo* info = new LKTMXMapInfo();
    if (info->initWithXML(tmxString, resourcePath)) {
        info->autorelease();
        return info;
    }
    info->release();
    return nullptr;
}

// Resets every piece of parse state and gives the info new empty containers through the retaining
// setters. The file name becomes a full path here, and pathBeside uses it to find images and
// external tilesets next to the map.
void LKTMXMapInfo::internalInit(const char* tmxFileName, const char* resourcePath)
{
    setTilesets(LKArray::create());
    setLayers(LKArray::create());
    if (tmxFileName)
        m_sTMXFileName = LKFileUtils::sharedFileUtils()->fullPathForFilename(tmxFileName);
    if (resourcePath)
        m_sResources = resourcePath;
    setObjectGroups(LKArray::createWithCapacity(4));
    setProperties(LKDictionary::create());
    setTileProperties(LKDictionary::create());
    m_sCurrentString.clear();
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXPropertyNone;
    m_uCurrentFirstGID = 0;
    m_bInExternalTileset = false;
    m_bRefused = false;
    m_nDataAttribs = TMXLayerAttribNone;
    m_bInLayerData = false;
}

bool LKTMXMapInfo::initWithTMXFile(const char* tmxFile)
{
    if (!tmxFile)
        return false;
    internalInit(tmxFile, nullptr);
    if (parseXMLFile(m_sTMXFileName.c_str()))
        return true;
    // A refused size has been logged already.
    if (!m_bRefused) {
        // The lambda supplies the reason: a problem with the file itself if one is found,
        // otherwise that the text is not XML.
        LKLoadFailureLog::report("LKTMXMapInfo", "map", m_sTMXFileName, [this] {
            std::string problem = LKLoadFailureLog::resourceProblem(m_sTMXFileName);
            return problem.empty() ? "it does not read as XML" : problem;
        });
    }
    return false;
}

bool LKTMXMapInfo::initWithXML(const char* tmxString, const char* resourcePath)
{
    if (!tmxString)
        return false;
    internalInit(nullptr, resourcePath);
    // Unlike the file path, a failed string parse returns without a report.
    return parseXMLString(tmxString);
}

// Fills any container left null, for instance by a setter given null, so the element handlers can
// add to them without checks. The recursive parse of an external tileset passes through here too.
void LKTMXMapInfo::ensureContainers()
{
    if (!m_pLayers)
        setLayers(LKArray::create());
    if (!m_pTilesets)
        setTilesets(LKArray::create());
    if (!m_pObjectGroups)
        setObjectGroups(LKArray::createWithCapacity(4));
    if (!m_pProperties)
        setProperties(LKDictionary::create());
    if (!m_pTileProperties)
        setTileProperties(LKDictionary::create());
}

bool LKTMXMapInfo::parseXMLFile(const char* xmlFilename)
{
    if (!xmlFilename)
        return false;
    ensureContainers();
    LKSAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    const std::string path = LKFileUtils::sharedFileUtils()->fullPathForFilename(xmlFilename);
    // Text that parses as XML still fails when a size was refused along the way. m_bRefused is
    // cleared only by internalInit, so a refusal inside an external tileset also fails the map.
    return parser.parse(path.c_str()) && !m_bRefused;
}

bool LKTMXMapInfo::parseXMLString(const char* xmlString)
{
    const size_t length = xmlString ? std::strlen(xmlString) : 0;
    // Empty text is refused, and so is text longer than the parser's unsigned length can carry.
    if (length == 0 || length > UINT_MAX)
        return false;
    ensureContainers();
    LKSAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    return parser.parse(xmlString, static_cast<unsigned int>(length)) && !m_bRefused;
}

std::string LKTMXMapInfo::pathBeside(const std::string& name) const
{
    // Prefers the map file's directory. A map from a string has no file name and falls back to the
    // resource path: "maps" and "tiles.png" give "maps/tiles.png", and an empty resource path
    // gives the bare name.
    const size_t slash = m_sTMXFileName.rfind('/');
    if (slash != std::string::npos)
        return m_sTMXFileName.substr(0, slash + 1) + name;
    return m_sResources + (m_sResources.empty() ? "" : "/") + name;
}

// Elements

void LKTMXMapInfo::startElement(void*, const char* name, const char** atts)
{
    Attributes attributes;
    // atts holds name/value pairs and ends at a null entry. A repeated name keeps its first value,
    // because emplace does not overwrite.
    for (size_t i = 0; atts && atts[i] && atts[i + 1]; i += 2)
        attributes.emplace(atts[i], atts[i + 1]);
    const std::string element = name ? name : "";

    if (element == "map") {
        const std::string& orientation = attribute(attributes, "orientation");
        // An unknown orientation is logged and leaves m_nOrientation as it was, which is 0 unless
        // an earlier map element set it.
        if (orientation == "orthogonal")
            m_nOrientation = LKTMXOrientationOrtho;
        else if (orientation == "hexagonal")
            m_nOrientation = LKTMXOrientationHex;
        else if (orientation == "isometric")
            m_nOrientation = LKTMXOrientationIso;
        else if (!orientation.empty())
            LKLog("LKTMXMapInfo: %s: the orientation '%s' is not read; only orthogonal, isometric and "
                  "hexagonal "
                  "are",
                m_sTMXFileName.c_str(), orientation.c_str());
        m_tMapSize = LKSize(floatAttribute(attributes, "width"), floatAttribute(attributes, "height"));
        m_tTileSize = LKSize(floatAttribute(attributes, "tilewidth"), floatAttribute(attributes, "tileheight"));
        // Only the first failing check is logged. Either refusal lets parsing continue, and the
        // sizes stay stored as read.
        if (!acceptableSize(m_tMapSize)) {
            LKLog("LKTMXMapInfo: %s: a map of %g x %g tiles is refused", m_sTMXFileName.c_str(),
                m_tMapSize.width, m_tMapSize.height);
            m_bRefused = true;
        } else if (!acceptableTileSize(m_tTileSize)) {
            LKLog("LKTMXMapInfo: %s: tiles of %g x %g pixels are refused", m_sTMXFileName.c_str(),
                m_tTileSize.width, m_tTileSize.height);
            m_bRefused = true;
        }
        // Properties that follow belong to the map until it closes.
        m_nParentElement = TMXPropertyMap;
    } else if (element == "tileset") {
        const std::string& source = attribute(attributes, "source");
        if (!source.empty()) {
            // A tileset file that names another would be followed for ever if it named itself.
            if (m_bInExternalTileset)
                return;
            const std::string path = LKFileUtils::sharedFileUtils()->fullPathForFilename(pathBeside(source).c_str());
            // The map's firstgid is carried into the nested parse through m_uCurrentFirstGID.
            // There, the tileset element takes it in preference to its own attribute.
            m_uCurrentFirstGID = static_cast<unsigned int>(intAttribute(attributes, "firstgid"));
            m_bInExternalTileset = true;
            // Same delegate, same state: the external file's tileset, tile and image elements land
            // in this info's containers as if they were inline.
            const bool read = parseXMLFile(path.c_str());
            m_bInExternalTileset = false;
            // A refusal inside it has been logged already.
            if (!read && !m_bRefused) {
                LKLoadFailureLog::report("LKTMXMapInfo", "tileset", path, [&path] {
                    std::string problem = LKLoadFailureLog::resourceProblem(path);
                    return problem.empty() ? "it does not read as XML" : problem;
                });
            }
            // Cleared in case the external file had no tileset element to consume it, so it cannot
            // pass to a later inline tileset.
            m_uCurrentFirstGID = 0;
        } else {
            LKTMXTilesetInfo* tileset = new LKTMXTilesetInfo();
            tileset->m_sName = attribute(attributes, "name");
            // Zero means nothing was carried, so a carried firstgid of 0 falls back to the
            // attribute.
            if (m_uCurrentFirstGID != 0) {
                tileset->m_uFirstGid = m_uCurrentFirstGID;
                m_uCurrentFirstGID = 0;
            } else {
                tileset->m_uFirstGid = static_cast<unsigned int>(intAttribute(attributes, "firstgid"));
            }
            tileset->m_uSpacing = static_cast<unsigned int>(intAttribute(attributes, "spacing"));
            tileset->m_uMargin = static_cast<unsigned int>(intAttribute(attributes, "margin"));
            tileset->m_tTileSize
                = LKSize(floatAttribute(attributes, "tilewidth"), floatAttribute(attributes, "tileheight"));
            // A refused tileset is still added, so later tile and image elements attach to it
            // rather than to an earlier tileset.
            if (!acceptableTileSize(tileset->m_tTileSize)) {
                LKLog("LKTMXMapInfo: %s: tileset '%s' with tiles of %g x %g pixels is refused",
                    m_sTMXFileName.c_str(), tileset->m_sName.c_str(), tileset->m_tTileSize.width,
                    tileset->m_tTileSize.height);
                m_bRefused = true;
            }
            m_pTilesets->addObject(tileset);
            tileset->release();
        }
    } else if (element == "tile") {
        LKTMXTilesetInfo* tileset = lastOf<LKTMXTilesetInfo>(m_pTilesets);
        // Tile elements inside layer data hold the XML encoding of cells, not tile definitions, so
        // they are ignored.
        if (!tileset || m_bInLayerData)
            return;
        // Keyed by global GID: a first GID of 101 and id 4 give 105, which matches the lookup in
        // propertiesForGID.
        m_uParentGID = tileset->m_uFirstGid + static_cast<unsigned int>(intAttribute(attributes, "id"));
        m_pTileProperties->setObject(LKDictionary::create(), static_cast<int>(m_uParentGID));
        m_nParentElement = TMXPropertyTile;
    } else if (element == "layer") {
        LKTMXLayerInfo* layer = new LKTMXLayerInfo();
        layer->m_sName = attribute(attributes, "name");
        layer->m_tLayerSize = LKSize(floatAttribute(attributes, "width"), floatAttribute(attributes, "height"));
        // A refused layer is still added so that its properties and data find it; finishLayerData
        // then skips it.
        if (!acceptableSize(layer->m_tLayerSize)) {
            LKLog("LKTMXMapInfo: %s: layer '%s' of %g x %g tiles is refused", m_sTMXFileName.c_str(),
                layer->m_sName.c_str(), layer->m_tLayerSize.width, layer->m_tLayerSize.height);
            m_bRefused = true;
        }
        // Visible unless the attribute is exactly "0"; an absent attribute means visible.
        layer->m_bVisible = attribute(attributes, "visible") != "0";
        const std::string& opacity = attribute(attributes, "opacity");
        // Absent means fully opaque. "0.5" gives the integer part of 127.5, which is 127.
        layer->m_cOpacity = opacity.empty()
            ? 255
            : static_cast<unsigned char>(wholePart(255.0 * static_cast<float>(std::atof(opacity.c_str()))) & 0xFF);
        layer->m_tOffset = LKPoint(floatAttribute(attributes, "x"), floatAttribute(attributes, "y"));
        m_pLayers->addObject(layer);
        layer->release();
        m_nParentElement = TMXPropertyLayer;
    } else if (element == "objectgroup") {
        LKTMXObjectGroup* group = new LKTMXObjectGroup();
        group->setGroupName(attribute(attributes, "name").c_str());
        // Group x and y are read in tiles and turned into pixels with the map's tile size, which
        // is known only after the map element. x=2 with 32-pixel tiles gives 64.
        group->setPositionOffset(LKPoint(floatAttribute(attributes, "x") * m_tTileSize.width,
            floatAttribute(attributes, "y") * m_tTileSize.height));
        m_pObjectGroups->addObject(group);
        group->release();
        m_nParentElement = TMXPropertyObjectGroup;
    } else if (element == "image") {
        LKTMXTilesetInfo* tileset = lastOf<LKTMXTilesetInfo>(m_pTilesets);
        if (tileset)
            tileset->m_sSourceImage = pathBeside(attribute(attributes, "source"));
    } else if (element == "data") {
        m_bInLayerData = true;
        // Reset for each data element, so the chunk note is logged at most once per layer.
        m_bChunksLogged = false;
        m_nDataAttribs = TMXLayerAttribNone;
        const std::string& encoding = attribute(attributes, "encoding");
        const std::string& compression = attribute(attributes, "compression");
        // Any other encoding or compression leaves the layer without tiles: an unknown compression
        // is not taken for none.
        if (encoding != "base64")
            logUnreadData("is in " + (encoding.empty() ? std::string("XML") : encoding) + " encoding");
        else if (!compression.empty() && compression != "gzip" && compression != "zlib")
            logUnreadData("is compressed with " + compression);
        else {
            // Characters are gathered only for a readable encoding; the text of any other data is
            // dropped.
            m_nDataAttribs |= TMXLayerAttribBase64;
            m_bStoringCharacters = true;
            if (compression == "gzip")
                m_nDataAttribs |= TMXLayerAttribGzip;
            else if (compression == "zlib")
                m_nDataAttribs |= TMXLayerAttribZlib;
        }
        // m_nLayerAttribs accumulates over every data element of the map. Decoding itself reads
        // only m_nDataAttribs.
        m_nLayerAttribs |= m_nDataAttribs;
    } else if (element == "chunk") {
        // An infinite map's layer: its chunks' text is read as the layer's data, as it stands.
        if (m_bInLayerData && !m_bChunksLogged) {
            m_bChunksLogged = true;
            LKLog("LKTMXMapInfo: %s: layer '%s' is in chunks of an infinite map, which are not read as such",
                m_sTMXFileName.c_str(), lastLayerName().c_str());
        }
    } else if (element == "object") {
        LKTMXObjectGroup* group = lastOf<LKTMXObjectGroup>(m_pObjectGroups);
        // A group whose objects array was set to null takes no objects.
        if (!group || !group->getObjects())
            return;
        LKDictionary* object = new LKDictionary();
        // These five keys are always present, as empty strings when the attribute is missing.
        for (const char* key : { "name", "type", "width", "height", "gid" })
            object->setObject(LKString::create(attribute(attributes, key)), key);
        const LKPoint& offset = group->getPositionOffset();
        // The integer parts of the file's x and the group's pixel offset are summed in long long;
        // integerText clamps the result into int.
        object->setObject(integerText(coordinate(attribute(attributes, "x")) + wholePart(offset.x)), "x");
        // For a map 10 tiles high with 32-pixel tiles this is 320. An object at y=64 with height
        // 32 and no offset is stored at 320 - 64 - 32 = 224.
        const long long mapHeight = wholePart(static_cast<double>(m_tMapSize.height * m_tTileSize.height));
        // The file measures the top edge down from the top of the map; the object keeps its bottom
        // edge, measured up from the bottom.
        object->setObject(
            integerText(mapHeight - (coordinate(attribute(attributes, "y")) + wholePart(offset.y))
                - coordinate(attribute(attributes, "height"))),
            "y");
        // It becomes the current object for the property and polygon elements that follow.
        group->getObjects()->addObject(object);
        object->release();
        m_nParentElement = TMXPropertyObject;
    } else if (element == "property") {
        LKString* value = LKString::create(attribute(attributes, "value"));
        const std::string& propertyName = attribute(attributes, "name");
        LKDictionary* target = nullptr;
        // The opening element sets m_nParentElement. endElement clears it for map, layer,
        // objectgroup and object; with no parent, the property is dropped.
        switch (m_nParentElement) {
        case TMXPropertyMap:
            target = m_pProperties;
            break;
        case TMXPropertyLayer:
            if (LKTMXLayerInfo* layer = lastOf<LKTMXLayerInfo>(m_pLayers))
                target = layer->getProperties();
            break;
        case TMXPropertyObjectGroup:
            if (LKTMXObjectGroup* group = lastOf<LKTMXObjectGroup>(m_pObjectGroups))
                target = group->getProperties();
            break;
        case TMXPropertyObject:
            if (LKTMXObjectGroup* group = lastOf<LKTMXObjectGroup>(m_pObjectGroups))
                target = lastOf<LKDictionary>(group->getObjects());
            break;
        case TMXPropertyTile:
            // Uses the GID set by the most recent tile element.
            target = dynamic_cast<LKDictionary*>(m_pTileProperties->objectForKey(static_cast<int>(m_uParentGID)));
            break;
        default:
            break;
        }
        if (target)
            target->setObject(value, propertyName);
    } else if (element == "polygon") {
        LKTMXObjectGroup* group = lastOf<LKTMXObjectGroup>(m_pObjectGroups);
        LKDictionary* object = group ? lastOf<LKDictionary>(group->getObjects()) : nullptr;
        if (!object)
            return;
        const LKPoint& offset = group->getPositionOffset();
        LKArray* points = LKArray::create();
        // Space-separated "x,y" pairs, each shifted by the group's offset. "0,0 32,-16" with no
        // offset gives (0,0) and (32,-16), with y kept as in the file.
        const std::string text = attribute(attributes, "points");
        size_t start = 0;
        while (start < text.size()) {
            // Consecutive spaces give an empty piece, which still adds a point dictionary with no
            // keys.
            size_t space = text.find(' ', start);
            if (space == std::string::npos)
                space = text.size();
            const std::string piece = text.substr(start, space - start);
            LKDictionary* point = LKDictionary::create();
            if (!piece.empty()) {
                const size_t comma = piece.find(',');
                const std::string x = piece.substr(0, comma);
                point->setObject(integerText(coordinate(x) + wholePart(offset.x)), "x");
                // A piece with no comma, or ending in one, gets no "y" key; anything after a
                // second comma is ignored.
                if (comma != std::string::npos && comma + 1 < piece.size()) {
                    const std::string rest = piece.substr(comma + 1);
                    const std::string y = rest.substr(0, rest.find(','));
                    point->setObject(integerText(coordinate(y) + wholePart(offset.y)), "y");
                }
            }
            points->addObject(point);
            // Past the last piece, start moves beyond the text and ends the loop.
            start = space + 1;
        }
        // The points are stored on the last object as an array of point dictionaries.
        object->setObject(points, "points");
    }
}

void LKTMXMapInfo::endElement(void*, const char* name)
{
    const std::string element = name ? name : "";
    if (element == "data") {
        // Only readable data is decoded, but the data state is reset either way.
        if (m_nDataAttribs & TMXLayerAttribBase64)
            finishLayerData();
        m_nDataAttribs = TMXLayerAttribNone;
        m_bInLayerData = false;
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // Closing one of these drops the property target. Closing a tileset or a tile does not.
        m_nParentElement = TMXPropertyNone;
    }
}

std::string LKTMXMapInfo::lastLayerName()
{
    const LKTMXLayerInfo* layer = lastOf<LKTMXLayerInfo>(m_pLayers);
    // Used only in log lines; empty when no layer has been read.
    return layer ? layer->m_sName : std::string();
}

void LKTMXMapInfo::logUnreadData(const std::string& detail)
{
    LKLog("LKTMXMapInfo: %s: layer '%s' %s; only base64, optionally gzip or zlib, is read",
        m_sTMXFileName.c_str(), lastLayerName().c_str(), detail.c_str());
}

void LKTMXMapInfo::finishLayerData()
{
    m_bStoringCharacters = false;
    std::string data;
    // The swap empties m_sCurrentString for the next layer without copying the text.
    data.swap(m_sCurrentString);
    LKTMXLayerInfo* layer = lastOf<LKTMXLayerInfo>(m_pLayers);
    // A layer refused for its size has had its line; it has no cells to fill.
    if (!layer || !acceptableSize(layer->m_tLayerSize))
        return;

    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(
        reinterpret_cast<const unsigned char*>(data.data()), static_cast<unsigned int>(data.size()), &decoded);
    // No output, or a length that is not positive, leaves the layer without tiles.
    if (!decoded || decodedLength <= 0) {
        delete[] decoded;
        return;
    }

    // Only the first width x height GIDs are read: the inflating stops once it has them.
    const unsigned int cells = layer->cellCount();
    // Four bytes per GID: a 10x10 layer needs 400 bytes.
    const unsigned int needed = cells * 4;
    unsigned char* bytes = decoded;
    unsigned int length = static_cast<unsigned int>(decodedLength);
    // Each data element by its own compression: the bits of earlier layers do not count.
    if (m_nDataAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
        unsigned char* inflated = nullptr;
        unsigned int inflatedLength = 0;
        const int error = ZipUtils::lkInflateMemoryWithLimit(decoded, length, &inflated, &inflatedLength, needed, needed);
        // The decoded buffer is freed in both outcomes; from here on, bytes refers to the inflated
        // one.
        delete[] decoded;
        if (error != 0 || !inflated) {
            delete[] inflated;
            return;
        }
        bytes = inflated;
        length = inflatedLength;
    }

    unsigned int* tiles = tilesFromBytes(bytes, length, cells);
    // bytes is whichever buffer was kept, decoded or inflated, and is freed once the GIDs are
    // copied out.
    delete[] bytes;
    if (!tiles) {
        // The size as read: a refused one may be no whole number at all.
        LKLog("LKTMXMapInfo: %s: layer '%s' holds %u bytes of tiles where %g x %g cells need %u; it stays "
              "empty",
            m_sTMXFileName.c_str(), layer->m_sName.c_str(), length,
            static_cast<double>(layer->m_tLayerSize.width), static_cast<double>(layer->m_tLayerSize.height),
            needed);
        return;
    }
    // A second data element for the same layer replaces the earlier tiles.
    if (layer->m_bOwnTiles)
        delete[] layer->m_pTiles;
    layer->m_pTiles = tiles;
    // Marked as owned, so the layer info's destructor frees the array unless it is taken over.
    layer->m_bOwnTiles = true;
}

void LKTMXMapInfo::textHandler(void*, const char* text, int length)
{
    // A SAX parser may deliver one text in several calls, hence the append.
    if (m_bStoringCharacters && text && length > 0)
        m_sCurrentString.append(text, static_cast<size_t>(length));
}

// Accessors

int LKTMXMapInfo::getOrientation() { return m_nOrientation; }
void LKTMXMapInfo::setOrientation(int orientation) { m_nOrientation = orientation; }
const LKSize& LKTMXMapInfo::getMapSize() { return m_tMapSize; }
void LKTMXMapInfo::setMapSize(const LKSize& mapSize) { m_tMapSize = mapSize; }
const LKSize& LKTMXMapInfo::getTileSize() { return m_tTileSize; }
void LKTMXMapInfo::setTileSize(const LKSize& tileSize) { m_tTileSize = tileSize; }
LKArray* LKTMXMapInfo::getLayers() { return m_pLayers; }
LKArray* LKTMXMapInfo::getTilesets() { return m_pTilesets; }
LKArray* LKTMXMapInfo::getObjectGroups() { return m_pObjectGroups; }
int LKTMXMapInfo::getParentElement() { return m_nParentElement; }
void LKTMXMapInfo::setParentElement(int element) { m_nParentElement = element; }
unsigned int LKTMXMapInfo::getParentGID() { return m_uParentGID; }
void LKTMXMapInfo::setParentGID(unsigned int gid) { m_uParentGID = gid; }
int LKTMXMapInfo::getLayerAttribs() { return m_nLayerAttribs; }
void LKTMXMapInfo::setLayerAttribs(int attributes) { m_nLayerAttribs = attributes; }
bool LKTMXMapInfo::getStoringCharacters() { return m_bStoringCharacters; }
void LKTMXMapInfo::setStoringCharacters(bool storing) { m_bStoringCharacters = storing; }
LKDictionary* LKTMXMapInfo::getProperties() { return m_pProperties; }

namespace {

template <class T> void replaceHeld(T*& field, T* value)
{
    // Retaining before releasing keeps the object alive when the same value is set again.
    if (value)
        value->retain();
    if (field)
        field->release();
    field = value;
}

} // namespace

void LKTMXMapInfo::setLayers(LKArray* layers) { replaceHeld(m_pLayers, layers); }
void LKTMXMapInfo::setTilesets(LKArray* tilesets) { replaceHeld(m_pTilesets, tilesets); }
void LKTMXMapInfo::setObjectGroups(LKArray* objectGroups) { replaceHeld(m_pObjectGroups, objectGroups); }
void LKTMXMapInfo::setProperties(LKDictionary* properties) { replaceHeld(m_pProperties, properties); }
void LKTMXMapInfo::setTileProperties(LKDictionary* tileProperties) { replaceHeld(m_pTileProperties, tileProperties); }

} // namespace lark
