/*
 * Builds one tile layer of a TMX map as a sprite batch in which every non-empty cell becomes one
 * quad of the batch atlas. m_pTiles holds each cell's GID with flag bits, split by kLKFlippedMask
 * and kLKFlipedAll. m_pAtlasIndexArray holds, in atlas order, the cell index z = x + y × width of
 * each quad, sorted ascending. initWithTilesetInfo takes over the tile array and makes the atlas;
 * setupTiles then appends a quad per cell through one reused sprite. tileAt promotes a cell to a
 * child sprite tagged with z, and the edit methods look that child up by tag, falling back to
 * plain quad writes otherwise.
 */
#include "nodes/LKTMXLayer.h"

#include "base/ArrayStorage.h"
#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "nodes/LKTMXXMLParser.h"
#include "platform/LKCommon.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKSprite.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lark {

namespace {

// Cell indices are stored in the C array as pointer-sized integers rather than pointers; entryFor
// and entryAt convert in each direction.
inline unsigned int entryAt(const lkCArray* array, unsigned int index)
{
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(array->arr[index]));
}

inline void* entryFor(unsigned int z)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(z));
}

} // namespace

// The opacity starts at full and the content scale at 1 until initWithTilesetInfo reads the real
// values.
LKTMXLayer::LKTMXLayer()
    : m_tLayerSize(LKSizeZero)
    , m_tMapTileSize(LKSizeZero)
    , m_pTiles(nullptr)
    , m_pTileSet(nullptr)
    , m_uLayerOrientation(0)
    , m_pProperties(nullptr)
    , m_cOpacity(255)
    , m_nVertexZvalue(0)
    , m_bUseAutomaticVertexZ(false)
    , m_pReusedTile(nullptr)
    , m_pAtlasIndexArray(nullptr)
    , m_fContentScaleFactor(1)
{
}

// The reused sprite is detached from this batch before it is released.
LKTMXLayer::~LKTMXLayer()
{
    if (m_pTileSet)
        m_pTileSet->release();
    if (m_pReusedTile) {
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->release();
    }
    if (m_pProperties)
        m_pProperties->release();
    if (m_pAtlasIndexArray)
        lkCArrayFree(m_pAtlasIndexArray);
    delete[] m_pTiles;
}

// A failed init releases the layer here and returns null; success autoreleases it.
LKTMXLayer* LKTMXLayer::create(LKTMXTilesetInfo* tilesetInfo, LKTMXLayerInfo* layerInfo, LKTMXMapInfo* mapInfo)
{
    LKTMXLayer* layer = new LKTMXLayer();
    if (layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

bool LKTMXLayer::initWithTilesetInfo(LKTMXTilesetInfo* tilesetInfo, LKTMXLayerInfo* layerInfo, LKTMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
        return false;

    const unsigned int cells = layerInfo->cellCount();
    // Only a tile array that the info owns is taken over; otherwise the layer is built empty.
    unsigned int* tiles = layerInfo->m_bOwnTiles ? layerInfo->m_pTiles : nullptr;
    unsigned int used = 0;
    // Counts the non-zero cells, which is the number of quads the atlas must hold.
    for (unsigned int i = 0; tiles && i < cells; ++i)
        used += tiles[i] != 0;

    // Without a tileset or tiles the layer draws nothing; one with more tiles than an atlas can hold
    // is built that way too, so that the rest of the map still loads.
    bool empty = !tilesetInfo || !tiles || used == 0;
    // More used cells than this limit makes the layer empty rather than failing the map.
    const unsigned int limit = LKTextureAtlas::getMaxQuads();
    if (!empty && used > limit) {
        LKLog("LKTMXLayer: %s: layer '%s' has %u tiles, more than the %u an atlas holds; it is built empty",
            mapInfo->getTMXFileName(), layerInfo->m_sName.c_str(), used, limit);
        empty = true;
    }
    if (!empty) {
        LKTexture2D* texture = LKTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sSourceImage.c_str());
        // An estimate of 35 % of the cells, but room for the tiles there are, within what the atlas holds.
        const double estimate = static_cast<double>(cells) * 0.35 + 1;
        unsigned int capacity = static_cast<unsigned int>(std::min<double>(estimate, limit));
        capacity = std::min(std::max(capacity, used), limit);
        // A failure here returns before any member is set, and create then releases the layer.
        if (!texture || !LKSpriteBatchNode::initWithTexture(texture, capacity))
            return false;
    }

    m_sLayerName = layerInfo->m_sName;
    m_tLayerSize = layerInfo->m_tLayerSize;
    m_cOpacity = layerInfo->m_cOpacity;
    setProperties(LKDictionary::createWithDictionary(layerInfo->getProperties()));
    m_fContentScaleFactor = LKDirector::sharedDirector()->getContentScaleFactor();
    // An empty layer keeps no tileset, so setupTiles does nothing and tileRect gives a zero
    // rectangle.
    setTileSet(empty ? nullptr : tilesetInfo);
    m_tMapTileSize = mapInfo->getTileSize();
    m_uLayerOrientation = static_cast<unsigned int>(mapInfo->getOrientation());

    LKPoint offset = layerInfo->m_tOffset;
    // Example: an orthogonal offset of (2, 1) with 32 × 32 tiles places the layer at (64, -32)
    // before content scaling; other orientations are not offset.
    switch (m_uLayerOrientation) {
    case LKTMXOrientationOrtho:
        offset = LKPoint(offset.x * m_tMapTileSize.width, -offset.y * m_tMapTileSize.height);
        break;
    case LKTMXOrientationIso:
        offset = LKPoint(m_tMapTileSize.width / 2 * (offset.x - offset.y),
            m_tMapTileSize.height / 2 * (-offset.x - offset.y));
        break;
    default:
        offset = LKPointZero;
        break;
    }
    setPosition(LKPoint(offset.x / m_fContentScaleFactor, offset.y / m_fContentScaleFactor));

    if (!empty) {
        // One slot per cell, enough for every tile the layer can hold.
        m_pAtlasIndexArray = lkCArrayNew(cells);
        // The array is the layer's from now on; the information no longer points at it.
        setTiles(tiles);
        // Clearing both fields stops the information from freeing or reusing the array the layer
        // now owns.
        layerInfo->m_pTiles = nullptr;
        layerInfo->m_bOwnTiles = false;
    }
    // Example: a 10 × 8 layer of 32-pixel tiles at a content scale of 2 is 160 × 128 points.
    setContentSize(LKSize(m_tLayerSize.width * m_tMapTileSize.width / m_fContentScaleFactor,
        m_tLayerSize.height * m_tMapTileSize.height / m_fContentScaleFactor));
    m_bUseAutomaticVertexZ = false;
    m_nVertexZvalue = 0;
    return true;
}

// Afterwards cellAt refuses every position, so tile queries and edits do nothing.
void LKTMXLayer::releaseMap()
{
    delete[] m_pTiles;
    m_pTiles = nullptr;
    if (m_pAtlasIndexArray) {
        lkCArrayFree(m_pAtlasIndexArray);
        m_pAtlasIndexArray = nullptr;
    }
}

// Set-up

void LKTMXLayer::setupTiles()
{
    // An empty layer, or one whose map was released, has nothing to set up.
    if (!m_pTiles || !m_pTileSet || !m_pobTextureAtlas || !m_pAtlasIndexArray)
        return;
    LKTexture2D* texture = m_pobTextureAtlas->getTexture();
    m_pTileSet->m_tImageSize = texture->getContentSizeInPixels();
    // Neighbouring tiles of the sheet must not bleed into each other.
    texture->setAliasTexParameters();
    // Properties are parsed before any quad is written, so vertexZForPos already sees the
    // automatic or fixed vertex Z.
    parseInternalProperties();

    const unsigned int width = static_cast<unsigned int>(m_tLayerSize.width);
    const unsigned int height = static_cast<unsigned int>(m_tLayerSize.height);
    // Row-major order appends cells in ascending z, which keeps the index array sorted for the
    // binary search in atlasIndexForExistantZ.
    for (unsigned int y = 0; y < height; ++y) {
        for (unsigned int x = 0; x < width; ++x) {
            const unsigned int gid = m_pTiles[x + y * width];
            if (gid != 0)
                appendTileForGID(gid, LKPoint(static_cast<float>(x), static_cast<float>(y)));
        }
    }
}

void LKTMXLayer::parseInternalProperties()
{
    LKString* vertexZ = propertyNamed("lk_vertexz");
    if (!vertexZ)
        return;
    // "automatic" turns on per-position vertex Z and the alpha-test shader, with lk_alpha_func as
    // the threshold (0 when absent); any other value is a fixed integer Z.
    if (vertexZ->m_sString == "automatic") {
        m_bUseAutomaticVertexZ = true;
        LKString* alphaFunc = propertyNamed("lk_alpha_func");
        const float alphaValue = alphaFunc ? alphaFunc->floatValue() : 0.0f;
        LKGLProgram* program = LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColorAlphaTest);
        if (program) {
            setShaderProgram(program);
            // GL uniforms are set on the program in use, so the program is made current first.
            program->use();
            program->setUniformLocationWith1f(program->getUniformLocationForName(kLKUniformAlphaTestValue), alphaValue);
        }
    } else {
        m_nVertexZvalue = vertexZ->intValue();
    }
}

// The tileset rectangle is in pixels; dividing by the content scale gives points, e.g. a 64-pixel
// tile at scale 2 becomes 32 points.
LKRect LKTMXLayer::tileRect(unsigned int gid) const
{
    LKRect rect = m_pTileSet ? m_pTileSet->rectForGID(gid) : LKRectZero;
    const float s = m_fContentScaleFactor;
    return LKRect(rect.origin.x / s, rect.origin.y / s, rect.size.width / s, rect.size.height / s);
}

// One sprite writes every plain quad: it is made once and then pointed at each new rectangle.
LKSprite* LKTMXLayer::reusedTileWithRect(const LKRect& rect)
{
    if (!m_pReusedTile) {
        m_pReusedTile = new LKSprite();
        m_pReusedTile->initWithTexture(m_pobTextureAtlas->getTexture(), rect, false);
    } else {
        // Detached while its rectangle changes, so that no quad of the atlas is written meanwhile.
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->setTextureRect(rect, false, rect.size);
    }
    // Attached again on every call so that it writes into this layer's atlas.
    m_pReusedTile->setBatchNode(this);
    return m_pReusedTile;
}

void LKTMXLayer::setupTileSprite(LKSprite* sprite, const LKPoint& position, unsigned int gid)
{
    // Every transform property is reset because the same sprite carries the previous tile's
    // settings.
    const LKPoint at = positionAt(position);
    sprite->setPosition(at);
    sprite->setVertexZ(static_cast<float>(vertexZForPos(position)));
    sprite->setAnchorPoint(LKPointZero);
    sprite->setOpacity(m_cOpacity);
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0);

    if (gid & kLKTMXTileDiagonalFlag) {
        // Turned about its centre.
        sprite->setAnchorPoint(LKPoint(0.5f, 0.5f));
        const LKSize& size = sprite->getContentSize();
        // With the anchor at the centre, the position moves by half the size, width and height
        // swapped for the quarter turn.
        sprite->setPosition(LKPoint(at.x + size.height / 2, at.y + size.width / 2));
        // Diagonal with horizontal gives 90°, with vertical 270°, with both 90° and a horizontal
        // flip, and with neither 270° and a horizontal flip.
        const unsigned int flags = gid & (kLKTMXTileHorizontalFlag | kLKTMXTileVerticalFlag);
        if (flags == kLKTMXTileHorizontalFlag) {
            sprite->setRotation(90);
        } else if (flags == kLKTMXTileVerticalFlag) {
            sprite->setRotation(270);
        } else if (flags == (kLKTMXTileHorizontalFlag | kLKTMXTileVerticalFlag)) {
            sprite->setRotation(90);
            sprite->setFlipX(true);
        } else {
            sprite->setRotation(270);
            sprite->setFlipX(true);
        }
    } else {
        if (gid & kLKTMXTileHorizontalFlag)
            sprite->setFlipX(true);
        if (gid & kLKTMXTileVerticalFlag)
            sprite->setFlipY(true);
    }
}

void LKTMXLayer::appendTileForGID(unsigned int gid, const LKPoint& position)
{
    // Example: cell (3, 2) in a 10-wide layer has z 23.
    const unsigned int z = static_cast<unsigned int>(position.x + position.y * m_tLayerSize.width);
    LKSprite* tile = reusedTileWithRect(tileRect(gid));
    setupTileSprite(tile, position, gid);
    // Appending at the end keeps the index array sorted only because setupTiles supplies cells in
    // ascending z.
    const unsigned int index = m_pAtlasIndexArray->num;
    const unsigned int before = m_pobTextureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    // The index array grows only when the atlas took the quad, so it stays as long as the atlas.
    if (m_pobTextureAtlas->getTotalQuads() != before)
        lkCArrayInsertValueAtIndex(m_pAtlasIndexArray, entryFor(z), index);
}

void LKTMXLayer::insertTileForGID(unsigned int gid, const LKPoint& position)
{
    const unsigned int z = static_cast<unsigned int>(position.x + position.y * m_tLayerSize.width);
    LKSprite* tile = reusedTileWithRect(tileRect(gid));
    setupTileSprite(tile, position, gid);
    // The first entry larger than z is where the new quad goes, which keeps the array sorted.
    const unsigned int index = atlasIndexForNewZ(z);
    const unsigned int before = m_pobTextureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    // An atlas that cannot grow keeps the cell empty.
    if (m_pobTextureAtlas->getTotalQuads() == before)
        return;
    lkCArrayInsertValueAtIndex(m_pAtlasIndexArray, entryFor(z), index);
    // Child sprites at or after the new slot move one place along with their quads.
    shiftChildAtlasIndexes(index, 1);
    // The GID is stored only once the quad exists.
    m_pTiles[z] = gid;
}

void LKTMXLayer::updateTileForGID(unsigned int gid, const LKPoint& position)
{
    // The cell already has a quad: the reused sprite is pointed at that atlas slot and rewrites it
    // in place.
    const unsigned int z = static_cast<unsigned int>(position.x + position.y * m_tLayerSize.width);
    LKSprite* tile = reusedTileWithRect(tileRect(gid));
    setupTileSprite(tile, position, gid);
    tile->setAtlasIndex(atlasIndexForExistantZ(z));
    tile->setDirty(true);
    tile->updateTransform();
    m_pTiles[z] = gid;
}

void LKTMXLayer::shiftChildAtlasIndexes(unsigned int from, int amount)
{
    // Only real child sprites carry atlas indices; plain quads are known only by their position in
    // m_pAtlasIndexArray.
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        LKSprite* sprite = dynamic_cast<LKSprite*>(m_pChildren->objectAtIndex(i));
        if (sprite && sprite->getAtlasIndex() >= from)
            sprite->setAtlasIndex(sprite->getAtlasIndex() + amount);
    }
}

// Binary search over the sorted entries, e.g. [3, 7, 12] with z 7 returns 1; a missing z returns
// num, one past the end, which callers check.
unsigned int LKTMXLayer::atlasIndexForExistantZ(unsigned int z) const
{
    unsigned int low = 0, high = m_pAtlasIndexArray ? m_pAtlasIndexArray->num : 0;
    while (low < high) {
        const unsigned int middle = low + (high - low) / 2;
        const unsigned int entry = entryAt(m_pAtlasIndexArray, middle);
        if (entry == z)
            return middle;
        if (entry < z)
            low = middle + 1;
        else
            high = middle;
    }
    return m_pAtlasIndexArray ? m_pAtlasIndexArray->num : 0;
}

unsigned int LKTMXLayer::atlasIndexForNewZ(unsigned int z) const
{
    // Linear scan, e.g. [3, 7, 12] with z 9 gives 2, so the new quad goes before 12.
    unsigned int i = 0;
    for (; i < m_pAtlasIndexArray->num; ++i) {
        if (entryAt(m_pAtlasIndexArray, i) > z)
            break;
    }
    return i;
}

// Tile operations

bool LKTMXLayer::cellAt(const LKPoint& p, unsigned int* z) const
{
    if (!m_pTiles || !m_pAtlasIndexArray || !m_pobTextureAtlas)
        return false;
    // Negated so that a position that is not a number is refused too.
    if (!(p.x >= 0 && p.y >= 0 && p.x < m_tLayerSize.width && p.y < m_tLayerSize.height))
        return false;
    // As the cell index is computed in single precision and truncated.
    const float index = p.x + p.y * m_tLayerSize.width;
    const unsigned int cell = static_cast<unsigned int>(index);
    // Float rounding of the product can land past the last cell even when x and y are in range;
    // such a result is refused.
    if (cell >= static_cast<unsigned int>(m_tLayerSize.width) * static_cast<unsigned int>(m_tLayerSize.height))
        return false;
    *z = cell;
    return true;
}

LKSprite* LKTMXLayer::tileAt(const LKPoint& position)
{
    unsigned int z = 0;
    if (!cellAt(position, &z))
        return nullptr;
    const unsigned int raw = m_pTiles[z];
    // An empty cell has no sprite to give.
    if ((raw & kLKFlippedMask) == 0)
        return nullptr;
    // The tag is the cell index, so a cell promoted before returns its existing sprite.
    if (LKSprite* existing = dynamic_cast<LKSprite*>(getChildByTag(static_cast<int>(z))))
        return existing;

    LKSprite* tile = new LKSprite();
    tile->initWithTexture(m_pobTextureAtlas->getTexture(), tileRect(raw), false);
    tile->setBatchNode(this);
    // Set up as the quad it takes over was written, flips included, so that it looks the same.
    setupTileSprite(tile, LKPoint(std::floor(position.x), std::floor(position.y)), raw);
    // The sprite takes over the existing quad at its cell's atlas slot instead of adding one.
    const unsigned int index = atlasIndexForExistantZ(z);
    addSpriteWithoutQuad(tile, index, static_cast<int>(z));
    tile->release();
    return tile;
}

unsigned int LKTMXLayer::tileGIDAt(const LKPoint& position)
{
    unsigned int z = 0;
    // The flag bits are masked off; an empty or refused cell gives 0.
    return cellAt(position, &z) ? m_pTiles[z] & kLKFlippedMask : 0;
}

void LKTMXLayer::setTileGID(unsigned int gid, const LKPoint& position)
{
    setTileGID(gid, position, 0);
}

void LKTMXLayer::setTileGID(unsigned int gid, const LKPoint& position, unsigned int flags)
{
    unsigned int z = 0;
    if (!cellAt(position, &z))
        return;
    const unsigned int current = m_pTiles[z];
    const unsigned int currentGID = current & kLKFlippedMask;
    const unsigned int currentFlags = current & kLKFlipedAll;
    // The same GID with the same flags needs no change.
    if (currentGID == gid && currentFlags == flags)
        return;
    const LKPoint cell(std::floor(position.x), std::floor(position.y));
    const unsigned int gidAndFlags = gid | flags;

    // Four cases: clearing a cell, filling an empty cell, retexturing a cell that has a child
    // sprite, or rewriting a plain quad.
    if (gid == 0) {
        removeTileAt(cell);
    } else if (currentGID == 0) {
        insertTileForGID(gidAndFlags, cell);
    } else if (LKSprite* sprite = dynamic_cast<LKSprite*>(getChildByTag(static_cast<int>(z)))) {
        const LKRect rect = tileRect(gid);
        sprite->setTextureRect(rect, false, rect.size);
        if (flags)
            setupTileSprite(sprite, cell, gidAndFlags);
        m_pTiles[z] = gidAndFlags;
    } else {
        updateTileForGID(gidAndFlags, cell);
    }
}

void LKTMXLayer::removeTileAt(const LKPoint& position)
{
    unsigned int z = 0;
    if (!cellAt(position, &z) || (m_pTiles[z] & kLKFlippedMask) == 0)
        return;
    // The atlas slot is found before the cell is cleared.
    const unsigned int index = atlasIndexForExistantZ(z);
    m_pTiles[z] = 0;
    if (index < m_pAtlasIndexArray->num)
        lkCArrayRemoveValueAtIndex(m_pAtlasIndexArray, index);
    // A child sprite leaves through the batch's removal; a plain quad is removed from the atlas
    // directly and the children after it shift down one.
    if (LKSprite* sprite = dynamic_cast<LKSprite*>(getChildByTag(static_cast<int>(z)))) {
        // The sprite batch node takes its quad and renumbers the other sprites.
        LKSpriteBatchNode::removeChild(sprite, true);
    } else {
        m_pobTextureAtlas->removeQuadAtIndex(index);
        shiftChildAtlasIndexes(index, -1);
    }
}

LKPoint LKTMXLayer::positionAt(const LKPoint& position)
{
    const float x = position.x, y = position.y;
    const float tw = m_tMapTileSize.width, th = m_tMapTileSize.height;
    const float w = m_tLayerSize.width, h = m_tLayerSize.height;
    LKPoint at = LKPointZero;
    switch (m_uLayerOrientation) {
    case LKTMXOrientationOrtho:
        // Row 0 is at the top, e.g. cell (2, 0) in a 10-high layer of 32-pixel tiles sits at (64,
        // 288).
        at = LKPoint(x * tw, (h - y - 1) * th);
        break;
    case LKTMXOrientationIso:
        at = LKPoint(tw / 2 * (w + x - y - 1), th / 2 * ((h * 2 - x - y) - 2));
        break;
    case LKTMXOrientationHex: {
        // Odd columns of a hexagonal layer sit half a tile lower.
        const float diff = (static_cast<long long>(x) % 2 == 1) ? -th / 2 : 0;
        at = LKPoint(x * tw * 3 / 4, (h - y - 1) * th + diff);
        break;
    }
    default:
        break;
    }
    return LKPoint(at.x / m_fContentScaleFactor, at.y / m_fContentScaleFactor);
}

// Example: automatic Z on a 10 × 10 isometric layer gives cell (2, 3) the value -(20 - 5) = -15;
// orthogonal layers give -(height - y).
int LKTMXLayer::vertexZForPos(const LKPoint& position)
{
    if (!m_bUseAutomaticVertexZ)
        return m_nVertexZvalue;
    const float x = position.x, y = position.y;
    switch (m_uLayerOrientation) {
    case LKTMXOrientationIso: {
        const unsigned int maxValue = static_cast<unsigned int>(m_tLayerSize.width + m_tLayerSize.height);
        return static_cast<int>(-(static_cast<float>(maxValue) - (x + y)));
    }
    case LKTMXOrientationOrtho:
        return static_cast<int>(-(m_tLayerSize.height - y));
    default:
        return 0;
    }
}

LKString* LKTMXLayer::propertyNamed(const char* propertyName)
{
    if (!propertyName || !m_pProperties)
        return nullptr;
    return dynamic_cast<LKString*>(m_pProperties->objectForKey(propertyName));
}

// Children

void LKTMXLayer::addChild(LKNode*, int, int) { }

void LKTMXLayer::removeChild(LKNode* child, bool cleanup)
{
    // Only sprites parented to this layer are removed.
    LKSprite* sprite = dynamic_cast<LKSprite*>(child);
    if (!sprite || child->getParent() != this)
        return;
    const unsigned int index = sprite->getAtlasIndex();
    if (m_pAtlasIndexArray && m_pTiles && index < m_pAtlasIndexArray->num) {
        // The cell is cleared through the z stored at the sprite's atlas index, before the batch
        // removes the sprite and its quad.
        m_pTiles[entryAt(m_pAtlasIndexArray, index)] = 0;
        lkCArrayRemoveValueAtIndex(m_pAtlasIndexArray, index);
    }
    LKSpriteBatchNode::removeChild(sprite, cleanup);
}

// Accessors

const LKSize& LKTMXLayer::getLayerSize() { return m_tLayerSize; }
void LKTMXLayer::setLayerSize(const LKSize& size) { m_tLayerSize = size; }
const LKSize& LKTMXLayer::getMapTileSize() { return m_tMapTileSize; }
void LKTMXLayer::setMapTileSize(const LKSize& size) { m_tMapTileSize = size; }
unsigned int* LKTMXLayer::getTiles() { return m_pTiles; }
unsigned int LKTMXLayer::getLayerOrientation() { return m_uLayerOrientation; }
void LKTMXLayer::setLayerOrientation(unsigned int orientation) { m_uLayerOrientation = orientation; }
LKTMXTilesetInfo* LKTMXLayer::getTileSet() { return m_pTileSet; }
LKDictionary* LKTMXLayer::getProperties() { return m_pProperties; }

// Takes ownership and deletes the old array, unless it is the same one.
void LKTMXLayer::setTiles(unsigned int* tiles)
{
    if (tiles != m_pTiles)
        delete[] m_pTiles;
    m_pTiles = tiles;
}

void LKTMXLayer::setTileSet(LKTMXTilesetInfo* tileset)
{
    // Retaining before releasing keeps a tileset that is set again from being freed.
    if (tileset)
        tileset->retain();
    if (m_pTileSet)
        m_pTileSet->release();
    m_pTileSet = tileset;
}

void LKTMXLayer::setProperties(LKDictionary* properties)
{
    // Retaining before releasing keeps a dictionary that is set again from being freed.
    if (properties)
        properties->retain();
    if (m_pProperties)
        m_pProperties->release();
    m_pProperties = properties;
}

} // namespace lark
