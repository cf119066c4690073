/*
 * Draws a run of equal-sized tiles from one texture through an LKTextureAtlas, as the base for
 * tile-writing subclasses. Initialisation checks the tile size and builds the atlas. It picks the
 * blend mode and opacity handling from whether the texture's alpha is premultiplied, counts the
 * tiles that fit across and down, and binds the uniform-colour shader. When opacity modifies RGB,
 * the node keeps the colour as set and hands LKNode a copy scaled by opacity. draw sends the
 * displayed colour and opacity as u_color and draws the first m_uQuadsToDraw quads in one call.
 */
#include "render/LKAtlasNode.h"

#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"

namespace lark {

LKAtlasNode* LKAtlasNode::create(
    const char* tile, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender)
{
    LKAtlasNode* node = new LKAtlasNode();
    if (node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    // The node was never autoreleased, so a failed one is deleted directly.
    delete node;
    return nullptr;
}

LKAtlasNode::LKAtlasNode()
    : m_uItemsPerRow(0)
    , m_uItemsPerColumn(0)
    , m_uItemWidth(0)
    , m_uItemHeight(0)
    , m_tColorUnmodified(lkWHITE)
    , m_pTextureAtlas(nullptr)
    , m_bIsOpacityModifyRGB(false)
    , m_tBlendFunc(kLKBlendFuncPremultiplied)
    , m_uQuadsToDraw(0)
    , m_nUniformColor(0)
    , m_bIgnoreContentScaleFactor(false)
{
}

LKAtlasNode::~LKAtlasNode()
{
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
}

bool LKAtlasNode::initWithTileFile(
    const char* tile, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender)
{
    // A null tile name gives a null texture, which initWithTexture rejects.
    LKTexture2D* texture = tile ? LKTextureCache::sharedTextureCache()->addImage(tile) : nullptr;
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool LKAtlasNode::initWithTexture(
    LKTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender)
{
    // A zero tile would divide by zero when the tiles are counted.
    if (!texture || tileWidth == 0 || tileHeight == 0)
        return false;
    m_uItemWidth = tileWidth;
    m_uItemHeight = tileHeight;
    m_tColorUnmodified = lkWHITE;
    m_bIsOpacityModifyRGB = true;
    m_tBlendFunc = kLKBlendFuncPremultiplied;

    LKTextureAtlas* atlas = new LKTextureAtlas();
    // The old atlas is replaced only after the new one initialises, so a failed call keeps it.
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        return false;
    }
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
    m_pTextureAtlas = atlas;

    // Straight-alpha textures blend with kLKBlendFuncStraight and keep opacity out of RGB;
    // premultiplied ones keep the premultiplied blend and scale RGB by opacity.
    bool premultiplied = texture->hasPremultipliedAlpha();
    if (!premultiplied)
        m_tBlendFunc = kLKBlendFuncStraight;
    m_bIsOpacityModifyRGB = premultiplied;

    calculateMaxItems();
    m_uQuadsToDraw = itemsToRender;

    LKGLProgram* program
        = LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTexture_uColor);
    setShaderProgram(program);
    // The location is -1 when no program is found.
    m_nUniformColor = program ? program->getUniformLocationForName("u_color") : -1;
    return true;
}

void LKAtlasNode::calculateMaxItems()
{
    LKTexture2D* texture = m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
    if (!texture || m_uItemWidth == 0 || m_uItemHeight == 0)
        return;
    LKSize size = m_bIgnoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Whole tiles only: a 256x128 texture with 32x32 tiles gives 8 per row and 4 per column.
    m_uItemsPerColumn = static_cast<unsigned int>(size.height / m_uItemHeight);
    m_uItemsPerRow = static_cast<unsigned int>(size.width / m_uItemWidth);
}

void LKAtlasNode::updateAtlasValues() { }

// Colour

const lkColor3B& LKAtlasNode::getColor()
{
    // While opacity is folded into RGB, LKNode holds the scaled colour, so the unscaled one is
    // returned.
    if (m_bIsOpacityModifyRGB)
        return m_tColorUnmodified;
    return LKNode::getColor();
}

void LKAtlasNode::setColor(const lkColor3B& color)
{
    lkColor3B tmp = color;
    m_tColorUnmodified = color;
    if (m_bIsOpacityModifyRGB) {
        // For example, red 200 at opacity 128 becomes 200*128/255 = 100.
        tmp.r = static_cast<GLubyte>(tmp.r * m_displayedOpacity / 255);
        tmp.g = static_cast<GLubyte>(tmp.g * m_displayedOpacity / 255);
        tmp.b = static_cast<GLubyte>(tmp.b * m_displayedOpacity / 255);
    }
    LKNode::setColor(tmp);
}

void LKAtlasNode::setOpacity(unsigned char opacity)
{
    LKNode::setOpacity(opacity);
    if (m_bIsOpacityModifyRGB)
        setColor(m_tColorUnmodified);
}

void LKAtlasNode::setOpacityModifyRGB(bool value)
{
    // The colour is read before the flag changes so the unscaled value carries over to the new
    // mode.
    lkColor3B oldColor = getColor();
    m_bIsOpacityModifyRGB = value;
    setColor(oldColor);
}

bool LKAtlasNode::isOpacityModifyRGB()
{
    return m_bIsOpacityModifyRGB;
}

// Atlas, blending and texture

LKTextureAtlas* LKAtlasNode::getTextureAtlas()
{
    return m_pTextureAtlas;
}

void LKAtlasNode::setTextureAtlas(LKTextureAtlas* textureAtlas)
{
    // Retaining before releasing keeps the held atlas alive when it is set again.
    if (textureAtlas)
        textureAtlas->retain();
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
    m_pTextureAtlas = textureAtlas;
}

lkBlendFunc LKAtlasNode::getBlendFunc()
{
    return m_tBlendFunc;
}

void LKAtlasNode::setBlendFunc(lkBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

unsigned int LKAtlasNode::getQuadsToDraw()
{
    return m_uQuadsToDraw;
}

void LKAtlasNode::setQuadsToDraw(unsigned int quadsToDraw)
{
    m_uQuadsToDraw = quadsToDraw;
}

LKTexture2D* LKAtlasNode::getTexture()
{
    return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
}

void LKAtlasNode::setTexture(LKTexture2D* texture)
{
    if (!m_pTextureAtlas || !texture)
        return;
    m_pTextureAtlas->setTexture(texture);
    // Only the straight-alpha case changes the blend function here; a premultiplied texture leaves
    // the current one.
    if (!texture->hasPremultipliedAlpha())
        m_tBlendFunc = kLKBlendFuncStraight;
    m_bIsOpacityModifyRGB = texture->hasPremultipliedAlpha();
}

// Drawing

void LKAtlasNode::draw()
{
    if (!m_pTextureAtlas || !m_pShaderProgram || m_uQuadsToDraw == 0)
        return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    lkGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // Channels go from 0–255 to 0–1, so opacity 255 gives alpha 1.0.
    m_pShaderProgram->setUniformLocationWith4f(m_nUniformColor, m_displayedColor.r / 255.0f,
        m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f, m_displayedOpacity / 255.0f);
    // Draws quads 0 to m_uQuadsToDraw - 1 of the atlas.
    m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

} // namespace lark
