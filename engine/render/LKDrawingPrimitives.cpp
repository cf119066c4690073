/*
 * Draws untextured shapes straight from caller or stack memory, one glDrawArrays each, through a
 * single shared colour program that is fetched lazily from the shader cache and retained until
 * lkDrawFree. prepare is the common path: it makes the program current, loads the matrices and
 * colour, and points the position attribute at the caller's packed float pairs. The outline and
 * point calls use the global colour set by lkDrawColor4F; the solid calls take their own colour.
 */
#include "render/LKDrawingPrimitives.h"

#include "base/LKGeometry.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace lark {

bool s_bInitialized = false;
lkColor4F s_tColor = { 1.0f, 1.0f, 1.0f, 1.0f };

namespace {

LKGLProgram* s_pShader = nullptr;
GLint s_nColorLocation = -1;
GLint s_nPointSizeLocation = -1;
constexpr GLfloat kPointSize = 1.0f;

// Points are read in place: two floats each, nothing between them.
static_assert(sizeof(LKPoint) == 2 * sizeof(GLfloat), "points must be packed float pairs");

void lazyInit()
{
    if (s_bInitialized)
        return;
    s_pShader = LKShaderCache::sharedShaderCache()->programForKey(kLKShader_Position_uColor);
    if (!s_pShader)
        return;
    // Retained here and released in lkDrawFree, which balances the count.
    s_pShader->retain();
    s_nColorLocation = s_pShader->getUniformLocationForName("u_color");
    s_nPointSizeLocation = s_pShader->getUniformLocationForName("u_pointSize");
    // Set only after the program is found, so a missing program is looked up again on the next
    // call.
    s_bInitialized = true;
}

// Program, built-in uniforms, colour and the position array; false when there is no program.
bool prepare(const lkColor4F& color, const void* positions)
{
    lazyInit();
    if (!s_pShader)
        return false;
    s_pShader->use();
    s_pShader->setUniformsForBuiltins();
    s_pShader->setUniformLocationWith4fv(s_nColorLocation, &color.r, 1);
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_Position);
    // The position pointer below is a client-memory address; with an array buffer bound, GL would
    // read it as an offset into that buffer instead.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kLKVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    return true;
}

// Counts beyond what one GL draw call takes are refused.
bool drawableCount(const void* points, unsigned int count)
{
    return points && count > 0 && count <= static_cast<unsigned int>(INT_MAX);
}

} // namespace

void lkDrawFree()
{
    if (s_pShader)
        s_pShader->release();
    s_pShader = nullptr;
    s_nColorLocation = -1;
    s_nPointSizeLocation = -1;
    s_bInitialized = false;
}

void lkDrawColor4F(float r, float g, float b, float a)
{
    s_tColor = { r, g, b, a };
}

void lkDrawPoint(const LKPoint& point)
{
    if (!prepare(s_tColor, &point))
        return;
    // Set after prepare, which made the program current, so the uniform reaches it.
    s_pShader->setUniformLocationWith1f(s_nPointSizeLocation, kPointSize);
    glDrawArrays(GL_POINTS, 0, 1);
    ++g_uNumberOfDraws;
}

void lkDrawLine(const LKPoint& origin, const LKPoint& destination)
{
    const LKPoint vertices[2] = { origin, destination };
    if (!prepare(s_tColor, vertices))
        return;
    glDrawArrays(GL_LINES, 0, 2);
    ++g_uNumberOfDraws;
}

void lkDrawRect(LKPoint origin, LKPoint destination)
{
    // Four separate line draws, so a rectangle costs four draw calls.
    lkDrawLine(LKPoint(origin.x, origin.y), LKPoint(destination.x, origin.y));
    lkDrawLine(LKPoint(destination.x, origin.y), LKPoint(destination.x, destination.y));
    lkDrawLine(LKPoint(destination.x, destination.y), LKPoint(origin.x, destination.y));
    lkDrawLine(LKPoint(origin.x, destination.y), LKPoint(origin.x, origin.y));
}

void lkDrawSolidRect(LKPoint origin, LKPoint destination, lkColor4F color)
{
    const LKPoint vertices[4] = {
        origin,
        LKPoint(destination.x, origin.y),
        destination,
        LKPoint(origin.x, destination.y),
    };
    lkDrawSolidPoly(vertices, 4, color);
}

void lkDrawSolidPoly(const LKPoint* poli, unsigned int numberOfPoints, lkColor4F color)
{
    if (!drawableCount(poli, numberOfPoints) || !prepare(color, poli))
        return;
    glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(numberOfPoints));
    ++g_uNumberOfDraws;
}

void lkDrawPoly(const LKPoint* poli, unsigned int numberOfPoints, bool closePolygon)
{
    if (!drawableCount(poli, numberOfPoints) || !prepare(s_tColor, poli))
        return;
    glDrawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, 0, static_cast<GLsizei>(numberOfPoints));
    ++g_uNumberOfDraws;
}

void lkDrawCircle(const LKPoint& center, float radius, float angle, unsigned int segments,
    bool drawLineToCenter, float scaleX, float scaleY, bool fill)
{
    // The block holds segments + 2 points and one draw call takes them all: both must fit.
    if (segments == 0 || segments > static_cast<unsigned int>(INT_MAX) - 2)
        return;
    const size_t blockPoints = static_cast<size_t>(segments) + 2;
    // calloc multiplies count by size itself; the block is freed after the draw, and also when
    // prepare fails.
    LKPoint* vertices = static_cast<LKPoint*>(std::calloc(blockPoints, sizeof(LKPoint)));
    if (!vertices)
        return;

    const float coef = 6.2831855f / segments;
    // i runs up to segments inclusive, giving segments + 1 rim points, and the centre fills the
    // last slot: with 8 segments the block holds 10 points, of which 9 or 10 are drawn.
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = angle + i * coef;
        vertices[i].x = center.x + scaleX * radius * cosf(rads);
        vertices[i].y = center.y + scaleY * radius * sinf(rads);
    }
    vertices[segments + 1] = center;

    if (prepare(s_tColor, vertices)) {
        const GLsizei count = static_cast<GLsizei>(drawLineToCenter ? segments + 2 : segments + 1);
        glDrawArrays(fill ? GL_TRIANGLE_FAN : GL_LINE_STRIP, 0, count);
        ++g_uNumberOfDraws;
    }
    std::free(vertices);
}

} // namespace lark
