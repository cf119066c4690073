/*
 * Draws part of a sprite's quad as a progress indicator, either a radial sweep around a midpoint
 * or a bar growing from it. Geometry is worked out in the sprite's unit square, as alpha points,
 * and fillVertex maps each one into the quad's positions and texture coordinates. In this file
 * only setPercentage leads to updateProgress; setSprite, setType and setReverseProgress just drop
 * the vertices. As a result, nothing draws again until the percentage changes. Vertices live in
 * one calloc'd array whose size ensureVertexData keeps, and updateColor copies the sprite's
 * top-left colour into all of them.
 */
#include "render/LKProgressTimer.h"

#include "base/LKPointExtension.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKSprite.h"
#include "render/LKTexture2D.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace lark {

// Two position floats, four colour bytes and two texture floats, packed, so that draw's stride and
// offsetof offsets match the attribute layout.
static_assert(sizeof(LKProgressTimer::Vertex) == 20, "the vertex layout is fixed");

namespace {

constexpr int kProgressCornerCount = 4;
// 2 pi as the single-precision constant the sweep uses.
constexpr float kTwoPi = 6.2831855f;

} // namespace

LKProgressTimer::LKProgressTimer()
    : m_eType(kLKProgressTimerTypeRadial)
    , m_fPercentage(0.0f)
    , m_pSprite(nullptr)
    , m_nVertexDataCount(0)
    , m_pVertexData(nullptr)
    , m_tMidpoint(LKPointZero)
    , m_tBarChangeRate(LKPointZero)
    , m_bReverseDirection(false)
{
}

LKProgressTimer::~LKProgressTimer()
{
    std::free(m_pVertexData);
    if (m_pSprite)
        m_pSprite->release();
}

LKProgressTimer* LKProgressTimer::create(LKSprite* sprite)
{
    LKProgressTimer* timer = new LKProgressTimer();
    // initWithSprite's result is not checked; it always returns true.
    timer->initWithSprite(sprite);
    timer->autorelease();
    return timer;
}

bool LKProgressTimer::initWithSprite(LKSprite* sprite)
{
    // The constructor already set 0, so this returns early and builds no vertices.
    setPercentage(0.0f);
    dropVertexData();
    setAnchorPoint(LKPoint(0.5f, 0.5f));
    m_eType = kLKProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(LKPoint(0.5f, 0.5f));
    setBarChangeRate(LKPoint(1.0f, 1.0f));
    setSprite(sprite);
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    return true;
}

void LKProgressTimer::setPercentage(float percentage)
{
    // An unchanged value rebuilds nothing, even after the vertices were dropped. Out-of-range
    // values are clamped, so 150 becomes 100.
    if (m_fPercentage == percentage)
        return;
    // NaN would carry into every vertex; it counts as empty.
    m_fPercentage = std::isnan(percentage) ? 0.0f : clampf(percentage, 0.0f, 100.0f);
    updateProgress();
}

void LKProgressTimer::setSprite(LKSprite* sprite)
{
    if (m_pSprite == sprite)
        return;
    if (sprite)
        sprite->retain();
    if (m_pSprite)
        m_pSprite->release();
    m_pSprite = sprite;
    // The timer takes the sprite's size, or zero with no sprite.
    setContentSize(m_pSprite ? m_pSprite->getContentSize() : LKSizeZero);
    dropVertexData();
}

void LKProgressTimer::setType(LKProgressTimerType type)
{
    if (type == m_eType)
        return;
    dropVertexData();
    m_eType = type;
}

void LKProgressTimer::setReverseProgress(bool reverse)
{
    if (reverse == m_bReverseDirection)
        return;
    m_bReverseDirection = reverse;
    dropVertexData();
}

LKPoint LKProgressTimer::getMidpoint()
{
    return m_tMidpoint;
}

void LKProgressTimer::setMidpoint(const LKPoint& midpoint)
{
    // Each coordinate is clamped to the range 0 to 1.
    m_tMidpoint = lkpClamp(midpoint, LKPointZero, LKPoint(1.0f, 1.0f));
}

LKPoint LKProgressTimer::getBarChangeRate()
{
    return m_tBarChangeRate;
}

void LKProgressTimer::setBarChangeRate(const LKPoint& barChangeRate)
{
    m_tBarChangeRate = barChangeRate;
}

void LKProgressTimer::setColor(const lkColor3B& color)
{
    if (m_pSprite)
        m_pSprite->setColor(color);
    updateColor();
}

void LKProgressTimer::setOpacity(unsigned char opacity)
{
    if (m_pSprite)
        m_pSprite->setOpacity(opacity);
    updateColor();
}

const lkColor3B& LKProgressTimer::getColor()
{
    // With a sprite, colour and opacity are read from the sprite, the same object their setters
    // write to.
    return m_pSprite ? m_pSprite->getColor() : LKNode::getColor();
}

unsigned char LKProgressTimer::getOpacity()
{
    return m_pSprite ? m_pSprite->getOpacity() : LKNode::getOpacity();
}

// Geometry

void LKProgressTimer::dropVertexData()
{
    std::free(m_pVertexData);
    m_pVertexData = nullptr;
    m_nVertexDataCount = 0;
}

// Returns true only when a fresh, zeroed array was allocated, which tells callers to fill the
// fixed vertices. It returns false when an array of the same count is kept, or when allocation
// failed and m_pVertexData is null.
bool LKProgressTimer::ensureVertexData(int count)
{
    if (m_pVertexData && m_nVertexDataCount == count)
        return false;
    dropVertexData();
    m_pVertexData = static_cast<Vertex*>(std::calloc(static_cast<size_t>(count), sizeof(Vertex)));
    if (m_pVertexData)
        m_nVertexDataCount = count;
    return m_pVertexData != nullptr;
}

lkTex2F LKProgressTimer::textureCoordFromAlphaPoint(LKPoint alpha) const
{
    if (!m_pSprite)
        return lkTex2F { 0.0f, 0.0f };
    // Bottom-left and top-right give the minimum and maximum corners, and the alpha point
    // interpolates linearly between them.
    const lkV3F_C4B_T2F_Quad& quad = m_pSprite->getQuad();
    const lkTex2F& min = quad.bl.texCoords;
    const lkTex2F& max = quad.tr.texCoords;
    // A rotated frame has its texture axes swapped.
    if (m_pSprite->isTextureRectRotated())
        alpha = LKPoint(alpha.y, alpha.x);
    // For example, alpha (0.5, 0.5) gives the centre of the sprite's texture rectangle.
    return lkTex2F { min.u * (1.0f - alpha.x) + max.u * alpha.x, min.v * (1.0f - alpha.y) + max.v * alpha.y };
}

lkVertex2F LKProgressTimer::vertexFromAlphaPoint(const LKPoint& alpha) const
{
    if (!m_pSprite)
        return lkVertex2F { 0.0f, 0.0f };
    const lkV3F_C4B_T2F_Quad& quad = m_pSprite->getQuad();
    const lkVertex3F& min = quad.bl.vertices;
    const lkVertex3F& max = quad.tr.vertices;
    return lkVertex2F { min.x * (1.0f - alpha.x) + max.x * alpha.x,
        min.y * (1.0f - alpha.y) + max.y * alpha.y };
}

void LKProgressTimer::fillVertex(Vertex& vertex, const LKPoint& alpha) const
{
    vertex.texCoords = textureCoordFromAlphaPoint(alpha);
    vertex.vertices = vertexFromAlphaPoint(alpha);
}

LKPoint LKProgressTimer::boundaryTexCoord(int index) const
{
    // Corners in sweep order. Forward runs top-right, bottom-right, bottom-left, top-left, and
    // reverse is the same mirrored left to right.
    static const LKPoint forward[kProgressCornerCount]
        = { LKPoint(1, 1), LKPoint(1, 0), LKPoint(0, 0), LKPoint(0, 1) };
    static const LKPoint reverse[kProgressCornerCount]
        = { LKPoint(0, 1), LKPoint(0, 0), LKPoint(1, 0), LKPoint(1, 1) };
    // An out-of-range index gives the origin.
    if (index < 0 || index >= kProgressCornerCount)
        return LKPointZero;
    return m_bReverseDirection ? reverse[index] : forward[index];
}

void LKProgressTimer::updateColor()
{
    if (!m_pSprite || !m_pVertexData)
        return;
    // The top-left vertex's colour is used for every vertex.
    const lkColor4B color = m_pSprite->getQuad().tl.colors;
    for (int i = 0; i < m_nVertexDataCount; ++i)
        m_pVertexData[i].colors = color;
}

void LKProgressTimer::updateProgress()
{
    switch (m_eType) {
    case kLKProgressTimerTypeRadial:
        updateRadial();
        break;
    case kLKProgressTimerTypeBar:
        updateBar();
        break;
    default:
        break;
    }
}

void LKProgressTimer::updateRadial()
{
    if (!m_pSprite)
        return;
    const float alpha = m_fPercentage / 100.0f;
    // Forward rotates by 2π(1 - alpha), so 25% gives 1.5π; reverse rotates by 2π·alpha.
    const float angle = kTwoPi * (m_bReverseDirection ? alpha : 1.0f - alpha);

    const LKPoint topMiddle(m_tMidpoint.x, 1.0f);
    const LKPoint sweepPoint = lkpRotateByAngle(topMiddle, m_tMidpoint, angle);

    int index = 0;
    LKPoint hitPoint;
    // Exactly 0 gives three vertices with the sweep ending at topMiddle, which encloses nothing.
    // Exactly 1 gives all four corners before the sweep closes at topMiddle. Both cases skip the
    // intersection search.
    if (alpha == 0.0f) {
        hitPoint = topMiddle;
        index = 0;
    } else if (alpha == 1.0f) {
        hitPoint = topMiddle;
        index = kProgressCornerCount;
    } else {
        // Edge i runs from corner i-1 to corner i, and t is the distance along the ray from the
        // midpoint through sweepPoint. The smallest non-negative t picks the edge the sweep hits
        // first, and its index is the number of corners already passed.
        float minT = FLT_MAX;
        for (int i = 0; i <= kProgressCornerCount; ++i) {
            LKPoint edgeA = boundaryTexCoord(i % kProgressCornerCount);
            LKPoint edgeB = boundaryTexCoord((i + kProgressCornerCount - 1) % kProgressCornerCount);
            // The top edge is split at the midpoint: its right part is tried first, its left part last.
            if (i == 0)
                edgeB = lkpLerp(edgeA, edgeB, 1.0f - m_tMidpoint.x);
            else if (i == kProgressCornerCount)
                edgeA = lkpLerp(edgeA, edgeB, 1.0f - m_tMidpoint.x);

            float s = 0.0f, t = 0.0f;
            if (!lkpLineIntersect(edgeA, edgeB, m_tMidpoint, sweepPoint, &s, &t))
                continue;
            // On the split top edge, the hit must lie within the half being tried.
            if ((i == 0 || i == kProgressCornerCount) && !(0.0f <= s && s <= 1.0f))
                continue;
            if (t >= 0.0f && t < minT) {
                minT = t;
                index = i;
            }
        }
        hitPoint = m_tMidpoint + (sweepPoint - m_tMidpoint) * minT;
    }

    // The fan is the midpoint, topMiddle, the passed corners and the hit point; for example, index
    // 2 gives 5 vertices.
    const bool allocated = ensureVertexData(index + 3);
    if (!m_pVertexData)
        return;
    updateColor();

    // The fixed vertices are filled only on a fresh allocation; the hit point is refreshed every
    // time.
    if (allocated) {
        fillVertex(m_pVertexData[0], m_tMidpoint);
        fillVertex(m_pVertexData[1], topMiddle);
        for (int i = 0; i < index; ++i)
            fillVertex(m_pVertexData[i + 2], boundaryTexCoord(i));
    }
    fillVertex(m_pVertexData[m_nVertexDataCount - 1], hitPoint);
}

void LKProgressTimer::updateBar()
{
    if (!m_pSprite)
        return;
    const float alpha = m_fPercentage / 100.0f;
    // A change rate of 1 on an axis gives alpha/2 and a rate of 0 gives a constant 0.5. For
    // example, rate (1, 0), alpha 0.5 and midpoint (0, 0.5) give (-0.25, 0)-(0.25, 1), which
    // slides to (0, 0)-(0.5, 1).
    const LKPoint halfExtent(((1.0f - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x) * 0.5f,
        ((1.0f - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y) * 0.5f);
    LKPoint min = m_tMidpoint - halfExtent;
    LKPoint max = m_tMidpoint + halfExtent;
    // Keep the bar inside the unit square by sliding it, not by cutting it.
    if (min.x < 0.0f) {
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    // Forward: one 4-vertex strip covers the bar's rectangle.
    if (!m_bReverseDirection) {
        ensureVertexData(4);
        if (!m_pVertexData)
            return;
        fillVertex(m_pVertexData[0], LKPoint(min.x, max.y));
        fillVertex(m_pVertexData[1], LKPoint(min.x, min.y));
        fillVertex(m_pVertexData[2], LKPoint(max.x, max.y));
        fillVertex(m_pVertexData[3], LKPoint(max.x, min.y));
    } else {
        // Reverse: the left edge (0, 1) and right edge (6, 7) are fixed and filled only on
        // allocation, and 2 to 5 are the bar's edges. draw shows the two strips outside the bar.
        if (ensureVertexData(8)) {
            fillVertex(m_pVertexData[0], LKPoint(0.0f, 1.0f));
            fillVertex(m_pVertexData[1], LKPoint(0.0f, 0.0f));
            fillVertex(m_pVertexData[6], LKPoint(1.0f, 1.0f));
            fillVertex(m_pVertexData[7], LKPoint(1.0f, 0.0f));
        }
        if (!m_pVertexData)
            return;
        fillVertex(m_pVertexData[2], LKPoint(min.x, max.y));
        fillVertex(m_pVertexData[3], LKPoint(min.x, min.y));
        fillVertex(m_pVertexData[4], LKPoint(max.x, max.y));
        fillVertex(m_pVertexData[5], LKPoint(max.x, min.y));
    }
    // fillVertex sets no colours and calloc leaves them zero, so colours are applied after the
    // positions.
    updateColor();
}

// Drawing

void LKProgressTimer::draw()
{
    // With no vertices built yet, for example before the first percentage change, nothing draws.
    if (!m_pVertexData || !m_pSprite || !m_pShaderProgram)
        return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();

    const lkBlendFunc blend = m_pSprite->getBlendFunc();
    lkGLBlendFunc(blend.src, blend.dst);
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);
    LKTexture2D* texture = m_pSprite->getTexture();
    // With no texture, 0 is bound.
    lkGLBindTexture2D(texture ? texture->getName() : 0);

    const GLsizei stride = sizeof(Vertex);
    const char* base = reinterpret_cast<const char*>(m_pVertexData);
    // Unbinding the array buffer makes the attribute pointers client memory addresses.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(
        kLKVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, vertices));
    glVertexAttribPointer(
        kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, texCoords));
    glVertexAttribPointer(
        kLKVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(Vertex, colors));

    if (m_eType == kLKProgressTimerTypeRadial) {
        // A fan around the midpoint vertex.
        glDrawArrays(GL_TRIANGLE_FAN, 0, m_nVertexDataCount);
    } else if (m_eType == kLKProgressTimerTypeBar) {
        if (!m_bReverseDirection) {
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount);
        } else {
            // Vertices 0 to 3 cover the left of the bar and 4 to 7 the right; the extra draw call
            // is counted here.
            glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount / 2);
            glDrawArrays(GL_TRIANGLE_STRIP, 4, m_nVertexDataCount / 2);
            ++g_uNumberOfDraws;
        }
    }
    ++g_uNumberOfDraws;
}

} // namespace lark
