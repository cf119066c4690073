/*
 * Records a ribbon of points behind a moving head and draws it as one textured triangle strip.
 * setPosition only stores the head. update, scheduled by initWithFade, ages each point by delta
 * times the fade rate and compacts out the dead ones. It then appends the head when it has moved
 * far enough, rebuilds the strip vertices and, when the point count changed, the texture
 * coordinates. Five parallel buffers, sized by initWithFade, hold for each point its life and
 * position plus two strip vertices, two texture coordinates and two RGBA colours; draw sends them
 * straight from memory.
 */
#include "render/LKMotionStreak.h"

#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>

#include <climits>
#include <cmath>
#include <new>

namespace lark {

namespace {

// Two vertices per point must fit one draw call.
constexpr double kMaxPoints = INT_MAX / 2;

// Squared, so it can be compared with m_fMinSeg, which initWithFade stores already squared.
float distanceSquared(const LKPoint& a, const LKPoint& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

LKMotionStreak* LKMotionStreak::create(
    float fade, float minSeg, float stroke, const lkColor3B& color, const char* path)
{
    // initWithFade's result is not checked; it returns true on every path.
    LKMotionStreak* streak = new LKMotionStreak();
    streak->initWithFade(fade, minSeg, stroke, color, path);
    streak->autorelease();
    return streak;
}

LKMotionStreak* LKMotionStreak::create(
    float fade, float minSeg, float stroke, const lkColor3B& color, LKTexture2D* texture)
{
    LKMotionStreak* streak = new LKMotionStreak();
    streak->initWithFade(fade, minSeg, stroke, color, texture);
    streak->autorelease();
    return streak;
}

LKMotionStreak::LKMotionStreak()
    : m_bFastMode(false)
    , m_bStartingPositionInitialized(false)
    , m_pTexture(nullptr)
    , m_tBlendFunc(kLKBlendFuncStraight)
    , m_tPositionR(LKPointZero)
    , m_fStroke(0.0f)
    , m_fFadeDelta(0.0f)
    , m_fMinSeg(0.0f)
    , m_uMaxPoints(0)
    , m_uNuPoints(0)
    , m_uPreviousNuPoints(0)
    , m_pPointVertexes(nullptr)
    , m_pPointState(nullptr)
    , m_pVertices(nullptr)
    , m_pColorPointer(nullptr)
    , m_pTexCoords(nullptr)
{
}

LKMotionStreak::~LKMotionStreak()
{
    // Balances the retain taken in setTexture.
    if (m_pTexture)
        m_pTexture->release();
    freeBuffers();
}

void LKMotionStreak::freeBuffers()
{
    delete[] m_pPointState;
    delete[] m_pPointVertexes;
    delete[] m_pVertices;
    delete[] m_pColorPointer;
    delete[] m_pTexCoords;
    // Nulling the pointers lets freeBuffers run again, from a later initWithFade or the
    // destructor, without freeing twice.
    m_pPointState = nullptr;
    m_pPointVertexes = nullptr;
    m_pVertices = nullptr;
    m_pColorPointer = nullptr;
    m_pTexCoords = nullptr;
}

bool LKMotionStreak::initWithFade(
    float fade, float minSeg, float stroke, const lkColor3B& color, const char* path)
{
    // A null path gives no texture, and draw then draws nothing.
    LKTexture2D* texture = path ? LKTextureCache::sharedTextureCache()->addImage(path) : nullptr;
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool LKMotionStreak::initWithFade(
    float fade, float minSeg, float stroke, const lkColor3B& color, LKTexture2D* texture)
{
    // Calls the node's own setter, because this class's setPosition override only moves the ribbon
    // head.
    LKNode::setPosition(LKPointZero);
    setAnchorPoint(LKPointZero);
    ignoreAnchorPointForPosition(true);
    m_bStartingPositionInitialized = false;
    m_tPositionR = LKPointZero;
    m_bFastMode = true;

    // For example, stroke 10 with minSeg -1 gives 2, which is stored squared as 4.
    m_fMinSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    m_fMinSeg *= m_fMinSeg;

    // A fade time of 0, below 0 or not a number would divide by zero or size the buffers from a
    // negative count: the points then live until the next update.
    if (!(fade > 0.0f))
        fade = 0.0f;
    m_fStroke = stroke;
    m_fFadeDelta = fade > 0.0f ? 1.0f / fade : INFINITY;
    // Computed in double so that a huge fade cannot overflow before the size check. For example,
    // fade 0.5 gives floor(30) + 2 = 32 points, and fade 0 gives 2.
    const double maxPoints = std::floor(static_cast<double>(fade) * 60.0) + 2.0;
    m_uNuPoints = 0;
    m_uPreviousNuPoints = 0;

    freeBuffers();
    m_uMaxPoints = 0;
    // Above kMaxPoints nothing is allocated and m_uMaxPoints stays 0, so update never appends a
    // point.
    if (maxPoints <= kMaxPoints) {
        const unsigned int count = static_cast<unsigned int>(maxPoints);
        // With nothrow, a failed allocation shows up as null instead of throwing, so the
        // all-or-nothing check below can handle it.
        m_pPointState = new (std::nothrow) float[count];
        m_pPointVertexes = new (std::nothrow) LKPoint[count];
        m_pVertices = new (std::nothrow) lkVertex2F[count * 2];
        m_pTexCoords = new (std::nothrow) lkTex2F[count * 2];
        m_pColorPointer = new (std::nothrow) unsigned char[count * 8];
        // A ribbon too long for memory records nothing.
        if (m_pPointState && m_pPointVertexes && m_pVertices && m_pTexCoords && m_pColorPointer)
            m_uMaxPoints = count;
        else
            freeBuffers();
    }

    m_tBlendFunc = kLKBlendFuncStraight;
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    setTexture(texture);
    setColor(color);
    // Without this, update never runs and nothing is recorded.
    scheduleUpdate();
    return true;
}

void LKMotionStreak::setPosition(const LKPoint& position)
{
    // Until the first call, update returns at once, so no points are aged or recorded.
    m_bStartingPositionInitialized = true;
    m_tPositionR = position;
}

void LKMotionStreak::tintWithColor(const lkColor3B& colors)
{
    setColor(colors);
    // Each point owns 8 colour bytes, 4 for each of its two strip vertices; only the RGB bytes are
    // written, so the fading alpha at offset 3 stays.
    for (unsigned int i = 0; i < m_uNuPoints * 2; ++i) {
        unsigned char* vertexColor = m_pColorPointer + i * 4;
        vertexColor[0] = colors.r;
        vertexColor[1] = colors.g;
        vertexColor[2] = colors.b;
    }
}

void LKMotionStreak::reset()
{
    // Points are dropped by count alone; the buffers and their capacity stay.
    m_uNuPoints = 0;
}

LKTexture2D* LKMotionStreak::getTexture()
{
    return m_pTexture;
}

void LKMotionStreak::setTexture(LKTexture2D* texture)
{
    if (texture == m_pTexture)
        return;
    if (texture)
        texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
}

void LKMotionStreak::setBlendFunc(lkBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

lkBlendFunc LKMotionStreak::getBlendFunc()
{
    return m_tBlendFunc;
}

unsigned char LKMotionStreak::getOpacity()
{
    // Opacity always reads 0 and its setters do nothing, because each vertex's alpha is set from
    // its point's remaining life.
    return 0;
}

void LKMotionStreak::setOpacity(unsigned char opacity)
{
    (void)opacity;
}

void LKMotionStreak::setOpacityModifyRGB(bool value)
{
    (void)value;
}

bool LKMotionStreak::isOpacityModifyRGB()
{
    return false;
}

void LKMotionStreak::update(float delta)
{
    if (!m_bStartingPositionInitialized)
        return;

    // For example, fade 0.5 gives a rate of 2, so a delta of 1/60 takes about 0.033 of life and a
    // new point lasts about 30 updates.
    float lifeLost = delta * m_fFadeDelta;
    // 0 times an endless fade rate, or time running backwards, takes no life.
    if (!(lifeLost > 0.0f))
        lifeLost = 0.0f;

    unsigned int dead = 0;
    // dead counts the points removed so far; each survivor moves down by that many slots, which
    // keeps the points ordered from oldest to newest.
    for (unsigned int i = 0; i < m_uNuPoints; ++i) {
        m_pPointState[i] -= lifeLost;
        if (m_pPointState[i] <= 0.0f) {
            ++dead;
            continue;
        }
        const unsigned int newIndex = i - dead;
        if (dead > 0) {
            m_pPointState[newIndex] = m_pPointState[i];
            m_pPointVertexes[newIndex] = m_pPointVertexes[i];
            m_pVertices[newIndex * 2] = m_pVertices[i * 2];
            m_pVertices[newIndex * 2 + 1] = m_pVertices[i * 2 + 1];
            // Only the RGB bytes are copied; the alpha is rewritten just below from the surviving
            // life.
            for (unsigned int byte = 0; byte < 3; ++byte) {
                m_pColorPointer[newIndex * 8 + byte] = m_pColorPointer[i * 8 + byte];
                m_pColorPointer[newIndex * 8 + 4 + byte] = m_pColorPointer[i * 8 + 4 + byte];
            }
        }
        // Life stays within (0, 1] here, so the alpha stays within 1 to 255.
        const unsigned char alpha = static_cast<unsigned char>(m_pPointState[newIndex] * 255.0f);
        m_pColorPointer[newIndex * 8 + 3] = alpha;
        m_pColorPointer[newIndex * 8 + 7] = alpha;
    }
    m_uNuPoints -= dead;

    // When the buffers are full, the head is not recorded this frame.
    if (m_uNuPoints < m_uMaxPoints) {
        const unsigned int n = m_uNuPoints;
        bool append = true;
        if (n > 0) {
            // The head is compared with the last point against minSeg squared and with the point
            // before it against twice that. For example, with a stored 4, a head closer than 2 to
            // the last point or closer than about 2.83 to the one before is skipped.
            const bool nearLast = distanceSquared(m_pPointVertexes[n - 1], m_tPositionR) < m_fMinSeg;
            const bool nearBeforeLast
                = n != 1 && distanceSquared(m_pPointVertexes[n - 2], m_tPositionR) < m_fMinSeg * 2;
            append = !nearLast && !nearBeforeLast;
        }
        if (append) {
            m_pPointVertexes[n] = m_tPositionR;
            m_pPointState[n] = 1.0f;
            const lkColor3B& color = getDisplayedColor();
            unsigned char* vertexColor = m_pColorPointer + n * 8;
            for (int side = 0; side < 2; ++side) {
                vertexColor[side * 4 + 0] = color.r;
                vertexColor[side * 4 + 1] = color.g;
                vertexColor[side * 4 + 2] = color.b;
                vertexColor[side * 4 + 3] = 255;
            }
            // In fast mode only the new end of the strip is computed. lkVertexLineToPolygon gets a
            // start of n and a count of 1 once earlier points exist, and a start of 0 and a count
            // of 2 for the second point, so the first point's vertices are built along with it.
            if (m_bFastMode && n > 0) {
                if (n > 1)
                    lkVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, n, 1);
                else
                    lkVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, 0, 2);
            }
            ++m_uNuPoints;
        }
    }

    // Outside fast mode, the whole strip is rebuilt from the compacted points on every update.
    if (!m_bFastMode)
        lkVertexLineToPolygon(m_pPointVertexes, m_fStroke, m_pVertices, 0, m_uNuPoints);

    // v runs along the ribbon from 0 to (n-1)/n, and u is 0 and 1 across it. For example, 4 points
    // give v values of 0, 0.25, 0.5 and 0.75. These are recomputed only when the count changed.
    if (m_uNuPoints && m_uPreviousNuPoints != m_uNuPoints) {
        const float texDelta = 1.0f / m_uNuPoints;
        for (unsigned int i = 0; i < m_uNuPoints; ++i) {
            m_pTexCoords[i * 2] = lkTex2F { 0.0f, texDelta * i };
            m_pTexCoords[i * 2 + 1] = lkTex2F { 1.0f, texDelta * i };
        }
        m_uPreviousNuPoints = m_uNuPoints;
    }
}

void LKMotionStreak::draw()
{
    // Without a texture there is nothing to run along the ribbon.
    if (m_uNuPoints <= 1 || !m_pShaderProgram || !m_pTexture)
        return;

    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);
    lkGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    lkGLBindTexture2D(m_pTexture->getName());

    // Unbinding the array buffer makes the attribute pointers below client memory addresses.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kLKVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pVertices);
    glVertexAttribPointer(kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, m_pTexCoords);
    glVertexAttribPointer(kLKVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, m_pColorPointer);
    // Two vertices per point.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(m_uNuPoints * 2));
    ++g_uNumberOfDraws;
}

} // namespace lark
