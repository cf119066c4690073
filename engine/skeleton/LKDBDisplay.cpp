/*
 * Adapts the skeleton runtime's display calls to scene-graph nodes. LKDBNode holds a retained node
 * as the runtime's display object. LKDBDisplayBridge moves that node between parents, keeping its
 * z order, and copies bone transforms and colour multipliers onto it. LKDBTextureAtlas turns an
 * atlas record into a texture atlas with one quad per named region, and LKDBAtlasNode draws one
 * quad of such an atlas by index, tinting it through a colour uniform. A file-wide counter
 * supplies z orders for displays added without an explicit index.
 */
#include "skeleton/LKDBDisplay.h"

#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/lkGLStateCache.h"
#include "skeleton/SkeletonData.h"

#include <climits>
#include <cmath>

namespace boneKit {

namespace {

// Shared by every bridge; starts at 0 and moves down with each addition made with index -1.
int s_displayOrder = 0;

// A colour multiplier as a byte: out-of-range and NaN multipliers are clamped, not wrapped.
unsigned char toByte(float multiplier)
{
    // E.g. 0.5 gives 127.5, cut to 127; 1.2 gives 255; NaN fails the first test and gives 0.
    const float value = multiplier * 255.f;
    if (!(value > 0.f))
        return 0;
    if (value >= 255.f)
        return 255;
    return static_cast<unsigned char>(value);
}

} // namespace

// The node stays retained for the wrapper's lifetime; a null node is allowed.
LKDBNode::LKDBNode(lark::LKNode* node)
    : m_node(node)
{
    if (m_node)
        m_node->retain();
}

LKDBNode::~LKDBNode()
{
    if (m_node)
        m_node->release();
}

// Reports the value the next index -1 addition will use, without changing it.
int LKDBDisplayBridge::nextDisplayOrder()
{
    return s_displayOrder;
}

void LKDBDisplayBridge::resetDisplayOrder(int value)
{
    s_displayOrder = value;
}

void LKDBDisplayBridge::setVisible(bool value)
{
    if (m_displayNode)
        m_displayNode->setVisible(value);
}

void LKDBDisplayBridge::setDisplay(Object* display)
{
    // The old node's parent and z order are remembered so that the new node takes its place; a
    // display that is not an LKDBNode leaves the bridge without a node.
    lark::LKNode* oldParent = nullptr;
    int oldZOrder = 0;
    if (m_displayNode) {
        oldParent = m_displayNode->getParent();
        oldZOrder = m_displayNode->getZOrder();
        removeDisplay();
    }
    m_display = display;
    auto* wrapper = dynamic_cast<LKDBNode*>(display);
    m_displayNode = wrapper ? wrapper->getNode() : nullptr;
    if (m_displayNode && oldParent && !m_displayNode->getParent()) {
        m_displayNode->retain();
        oldParent->addChild(m_displayNode, oldZOrder);
        m_displayNode->release();
    }
}

void LKDBDisplayBridge::updateTransform(Matrix& matrix, DBTransform& transform)
{
    if (!m_displayNode)
        return;
    // ty is negated, so ty 10 puts the node at y -10; the skews become the node's X and Y
    // rotations.
    m_displayNode->setPosition(matrix.tx, -matrix.ty);
    m_displayNode->setScaleX(transform.scaleX);
    m_displayNode->setScaleY(transform.scaleY);
    m_displayNode->setRotationX(transform.skewX * 57.29578f);
    m_displayNode->setRotationY(transform.skewY * 57.29578f);
}

void LKDBDisplayBridge::updateColor(
    float, float, float, float, float aMultiplier, float rMultiplier, float gMultiplier, float bMultiplier)
{
    // Only the multipliers are used; the four leading offset arguments are ignored.
    if (!m_displayNode)
        return;
    m_displayNode->setColor(lark::lkc3(toByte(rMultiplier), toByte(gMultiplier), toByte(bMultiplier)));
    m_displayNode->setOpacity(toByte(aMultiplier));
}

void LKDBDisplayBridge::addDisplay(Object* container, int index)
{
    auto* wrapper = dynamic_cast<LKDBNode*>(container);
    if (!wrapper || !wrapper->getNode() || !m_displayNode)
        return;
    // Retained so that leaving its old parent cannot free it before it joins the container;
    // cleanup false keeps its actions and schedules.
    m_displayNode->retain();
    if (m_displayNode->getParent())
        m_displayNode->removeFromParentAndCleanup(false);
    int zOrder = index;
    if (index == -1) {
        // Example: starting from 0, three index -1 additions get z orders 0, -1 and -2, so each
        // later display sits below the earlier ones.
        zOrder = s_displayOrder;
        // The order only ever falls; before it would overflow it starts again from 0.
        s_displayOrder = s_displayOrder == INT_MIN ? 0 : s_displayOrder - 1;
    }
    wrapper->getNode()->addChild(m_displayNode, zOrder);
    m_displayNode->release();
}

void LKDBDisplayBridge::removeDisplay()
{
    if (m_displayNode && m_displayNode->getParent())
        m_displayNode->removeFromParentAndCleanup(true);
}

LKDBTextureAtlas::LKDBTextureAtlas(TextureAtlasData* data)
    : m_data(data)
{
    if (!m_data)
        return;
    // The capacity is at least 1, so an empty record still gets an atlas.
    const unsigned count = static_cast<unsigned>(m_data->rects.size());
    m_textureAtlas = lark::LKTextureAtlas::create(m_data->imagePath.c_str(), count > 0 ? count : 1);
    if (!m_textureAtlas)
        return;
    m_textureAtlas->retain();
    lark::LKTexture2D* texture = m_textureAtlas->getTexture();
    // Without a texture the divisors are 1, and the coordinates stay in pixels.
    const float width = texture ? static_cast<float>(texture->getPixelsWide()) : 1.f;
    const float height = texture ? static_cast<float>(texture->getPixelsHigh()) : 1.f;
    unsigned index = 0;
    for (const auto& entry : m_data->rects) {
        const Rectangle& r = entry.second;
        // Coordinates are fractions of the texture size: x 64 and width 32 on a 256-wide texture
        // give left 0.25 and right 0.375.
        const float left = r.x / width;
        const float right = (static_cast<float>(r.x) + r.width) / width;
        const float top = r.y / height;
        const float bottom = (static_cast<float>(r.y) + r.height) / height;
        lark::lkV3F_C4B_T2F_Quad quad {};
        quad.tl.texCoords = {left, top};
        quad.bl.texCoords = {left, bottom};
        quad.tr.texCoords = {right, top};
        quad.br.texCoords = {right, bottom};
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = lark::lkColor4B {255, 255, 255, 255};
        m_textureAtlas->insertQuad(&quad, index);
        // Quads take indices 0, 1, 2 and so on in the record's iteration order, and each region
        // name keeps its index for getQuadIndex.
        m_quadIndices[entry.first] = index++;
    }
}

LKDBTextureAtlas::~LKDBTextureAtlas()
{
    dispose();
}

std::string LKDBTextureAtlas::getName()
{
    return m_data ? m_data->name : std::string();
}

// The members end up null, so the destructor's call after an explicit dispose has nothing left to
// free.
void LKDBTextureAtlas::dispose()
{
    delete m_data;
    m_data = nullptr;
    if (m_textureAtlas)
        m_textureAtlas->release();
    m_textureAtlas = nullptr;
    m_quadIndices.clear();
}

Rectangle LKDBTextureAtlas::getRegion(const std::string& name)
{
    if (!m_data)
        return Rectangle();
    auto found = m_data->rects.find(name);
    return found == m_data->rects.end() ? Rectangle() : found->second;
}

unsigned LKDBTextureAtlas::getQuadIndex(const std::string& name) const
{
    auto found = m_quadIndices.find(name);
    // An unknown name gives 0, the same index as the first region.
    return found == m_quadIndices.end() ? 0u : found->second;
}

} // namespace boneKit

namespace lark {

LKDBAtlasNode* LKDBAtlasNode::create(LKTextureAtlas* textureAtlas, unsigned int quadIndex, const LKRect& rect)
{
    auto* node = new LKDBAtlasNode();
    if (node->initWithTextureAtlas(textureAtlas, quadIndex, rect)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

LKDBAtlasNode::LKDBAtlasNode()
    : m_requestedColor(lkWHITE)
    , m_blendFunc {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
{
}

LKDBAtlasNode::~LKDBAtlasNode()
{
    if (m_textureAtlas)
        m_textureAtlas->release();
}

bool LKDBAtlasNode::initWithTextureAtlas(LKTextureAtlas* textureAtlas, unsigned int quadIndex, const LKRect& rect)
{
    m_quadIndex = quadIndex;
    m_requestedColor = lkWHITE;
    m_opacityModifyRGB = true;
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    if (!textureAtlas)
        return false;
    setTextureAtlas(textureAtlas);
    LKTexture2D* texture = textureAtlas->getTexture();
    // Premultiplied textures blend with GL_ONE and let opacity scale the RGB; others blend with
    // source alpha.
    const bool premultiplied = texture && texture->hasPremultipliedAlpha();
    if (!premultiplied)
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    m_opacityModifyRGB = premultiplied;
    LKGLProgram* program = LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTexture_uColor);
    setShaderProgram(program);
    m_uniformColor = program ? program->getUniformLocationForName("u_color") : -1;
    writeVertices(rect);
    return true;
}

void LKDBAtlasNode::writeVertices(const LKRect& rect)
{
    // An index out of range writes nothing; draw makes the same check.
    if (!m_textureAtlas || m_quadIndex >= m_textureAtlas->getTotalQuads())
        return;
    lkV3F_C4B_T2F_Quad& quad = m_textureAtlas->getQuads()[m_quadIndex];
    const float minX = rect.origin.x;
    const float minY = rect.origin.y;
    const float maxX = rect.origin.x + rect.size.width;
    const float maxY = rect.origin.y + rect.size.height;
    // The top corners take maxY, so y grows upward; marking the atlas dirty makes it upload the
    // changed quad.
    quad.tl.vertices = {minX, maxY, 0.f};
    quad.bl.vertices = {minX, minY, 0.f};
    quad.tr.vertices = {maxX, maxY, 0.f};
    quad.br.vertices = {maxX, minY, 0.f};
    m_textureAtlas->setDirty(true);
}

void LKDBAtlasNode::draw()
{
    if (!m_textureAtlas || !m_pShaderProgram || m_quadIndex >= m_textureAtlas->getTotalQuads())
        return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    lkGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    // The displayed colour and opacity go to u_color as fractions of 255; e.g. opacity 128 gives
    // about 0.502.
    m_pShaderProgram->setUniformLocationWith4f(m_uniformColor, m_displayedColor.r / 255.0f,
        m_displayedColor.g / 255.0f, m_displayedColor.b / 255.0f, m_displayedOpacity / 255.0f);
    m_textureAtlas->drawNumberOfQuads(1, m_quadIndex);
}

const lkColor3B& LKDBAtlasNode::getColor()
{
    // With opacity applied to RGB the node stores a darkened colour, so the colour as set is
    // returned instead.
    return m_opacityModifyRGB ? m_requestedColor : LKNode::getColor();
}

void LKDBAtlasNode::setColor(const lkColor3B& color)
{
    m_requestedColor = color;
    lkColor3B shown = color;
    if (m_opacityModifyRGB) {
        const unsigned opacity = m_displayedOpacity;
        // E.g. r 200 at displayed opacity 128 shows 200*128/255 = 100, using integer division.
        shown.r = static_cast<unsigned char>(color.r * opacity / 255);
        shown.g = static_cast<unsigned char>(color.g * opacity / 255);
        shown.b = static_cast<unsigned char>(color.b * opacity / 255);
    }
    LKNode::setColor(shown);
}

void LKDBAtlasNode::setOpacity(unsigned char opacity)
{
    LKNode::setOpacity(opacity);
    // Reapplied so that the darkening follows the new opacity.
    if (m_opacityModifyRGB)
        setColor(m_requestedColor);
}

void LKDBAtlasNode::setOpacityModifyRGB(bool value)
{
    // Read before the flag changes, so the colour as set survives the switch.
    const lkColor3B color = getColor();
    m_opacityModifyRGB = value;
    setColor(color);
}

LKTexture2D* LKDBAtlasNode::getTexture()
{
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void LKDBAtlasNode::setTexture(LKTexture2D* texture)
{
    if (!m_textureAtlas)
        return;
    m_textureAtlas->setTexture(texture);
    const bool premultiplied = texture && texture->hasPremultipliedAlpha();
    if (!premultiplied)
        m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    m_opacityModifyRGB = premultiplied;
}

void LKDBAtlasNode::setTextureAtlas(LKTextureAtlas* textureAtlas)
{
    // Retaining before releasing lets the same atlas be passed again without being freed.
    if (textureAtlas)
        textureAtlas->retain();
    if (m_textureAtlas)
        m_textureAtlas->release();
    m_textureAtlas = textureAtlas;
}

} // namespace lark
