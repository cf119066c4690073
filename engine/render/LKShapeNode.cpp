/*
 * Draws each shape node in three steps: draw sets the GL line width and the primitives' draw
 * colour from the node, lets the subclass's drawProc issue its primitive, then puts width 1 and
 * white back. Every figure is placed around getCenter, the middle of the node's content size, so a
 * node whose content size is zero centres its figure on its own origin. The create factories
 * return autoreleased nodes. A polygon keeps two arrays of the same length: the vertices as given,
 * and a scratch copy that is refilled with the centre added each frame.
 */
#include "render/LKShapeNode.h"

#include "base/LKPointArray.h"
#include "render/LKDrawingPrimitives.h"

#include <GLES2/gl2.h>

#include <new>

namespace lark {

// Shape node

LKShapeNode::LKShapeNode()
    : m_lineColor { 0.0f, 0.0f, 0.0f, 1.0f }
    , m_lineWidth(1.0f)
    , m_lineStipple(0xFFFF)
    , m_lineStippleEnabled(false)
{
}

void LKShapeNode::draw()
{
    beforeDraw();
    drawProc();
    afterDraw();
}

void LKShapeNode::beforeDraw()
{
    // The width stays set until afterDraw resets it.
    glLineWidth(m_lineWidth);
    lkDrawColor4F(m_lineColor.r, m_lineColor.g, m_lineColor.b, m_lineColor.a);
}

void LKShapeNode::afterDraw()
{
    // Resetting width and colour here stops the next shape or primitive from inheriting this
    // node's line style.
    glLineWidth(1.0f);
    lkDrawColor4F(1.0f, 1.0f, 1.0f, 1.0f);
}

LKPoint LKShapeNode::getCenter() const
{
    const LKSize& size = getContentSize();
    // A content size of 100 by 40 gives a centre of (50, 20).
    return LKPoint(size.width / 2, size.height / 2);
}

// Circle

LKCircleShape* LKCircleShape::create(float radius)
{
    LKCircleShape* shape = new LKCircleShape(radius);
    // The caller gets a node the autorelease pool will release unless it is retained, for example
    // by being added as a child.
    shape->autorelease();
    return shape;
}

LKCircleShape* LKCircleShape::create(float radius, bool fill)
{
    // Uses the one-argument factory, so the result is already autoreleased before fill is set.
    LKCircleShape* shape = create(radius);
    shape->setFill(fill);
    return shape;
}

LKCircleShape::LKCircleShape(float radius)
    : m_radius(radius)
    , m_angle(0.0f)
    , m_segments(32)
    , m_drawLineToCenter(false)
    , m_scaleX(1.0f)
    , m_scaleY(1.0f)
    , m_fill(false)
{
}

void LKCircleShape::drawProc()
{
    lkDrawCircle(getCenter(), m_radius, m_angle, m_segments, m_drawLineToCenter, m_scaleX, m_scaleY, m_fill);
}

// Rectangle

LKRectShape* LKRectShape::create(const LKSize& size)
{
    LKRectShape* shape = new LKRectShape(size);
    shape->autorelease();
    return shape;
}

LKRectShape::LKRectShape(const LKSize& size)
    : m_size(size)
    , m_fill(false)
{
}

void LKRectShape::drawProc()
{
    const LKPoint center = getCenter();
    const float halfWidth = m_size.width / 2;
    const float halfHeight = m_size.height / 2;
    // The top is at the larger y: a 30 by 10 rectangle around (50, 20) runs from (35, 25) to (65,
    // 15).
    const LKPoint topLeft(center.x - halfWidth, center.y + halfHeight);
    const LKPoint bottomRight(center.x + halfWidth, center.y - halfHeight);
    if (m_fill) {
        // The solid rectangle takes the colour as an argument; the outline path sets the draw
        // colour again and draws with it.
        lkDrawSolidRect(topLeft, bottomRight, m_lineColor);
    } else {
        lkDrawColor4F(m_lineColor.r, m_lineColor.g, m_lineColor.b, m_lineColor.a);
        lkDrawRect(topLeft, bottomRight);
    }
}

// Point

LKPointShape* LKPointShape::create()
{
    LKPointShape* shape = new LKPointShape();
    shape->autorelease();
    return shape;
}

void LKPointShape::drawProc()
{
    lkDrawPoint(getCenter());
}

// Polygon

LKPolygonShape* LKPolygonShape::create(LKPointArray* vertices)
{
    LKPolygonShape* shape = new LKPolygonShape();
    shape->initWithVertices(vertices);
    shape->autorelease();
    return shape;
}

LKPolygonShape::LKPolygonShape()
    : m_vertices(nullptr)
    , m_drawVertices(nullptr)
    , m_numberOfVertices(0)
    , m_fill(false)
    , m_close(false)
{
}

LKPolygonShape::~LKPolygonShape()
{
    delete[] m_vertices;
    delete[] m_drawVertices;
}

bool LKPolygonShape::initWithVertices(const LKPoint* vertices, unsigned int count)
{
    // Freeing the old arrays first lets initWithVertices be called again without leaking, and the
    // reset to empty holds for every early return below.
    delete[] m_vertices;
    delete[] m_drawVertices;
    m_vertices = nullptr;
    m_drawVertices = nullptr;
    m_numberOfVertices = 0;
    // A null pointer or zero count leaves an empty polygon and still reports success.
    if (!vertices || count == 0)
        return true;

    m_vertices = new (std::nothrow) LKPoint[count];
    m_drawVertices = new (std::nothrow) LKPoint[count];
    // If either allocation fails, both are dropped so the polygon is left empty, never half
    // filled.
    if (!m_vertices || !m_drawVertices) {
        delete[] m_vertices;
        delete[] m_drawVertices;
        m_vertices = nullptr;
        m_drawVertices = nullptr;
        return true;
    }
    for (unsigned int i = 0; i < count; ++i) {
        m_vertices[i] = vertices[i];
        // Both arrays start equal; only m_drawVertices is overwritten later.
        m_drawVertices[i] = vertices[i];
    }
    m_numberOfVertices = count;
    return true;
}

bool LKPolygonShape::initWithVertices(LKPointArray* vertices)
{
    if (!vertices)
        return initWithVertices(nullptr, 0);
    // The points come back as an array this method frees with delete[] after they have been
    // copied.
    LKPoint* points = vertices->fetchPoints();
    // A null fetch is passed on with a count of zero, so it ends as an empty polygon.
    const bool result = initWithVertices(points, points ? vertices->count() : 0);
    delete[] points;
    return result;
}

void LKPolygonShape::drawProc()
{
    // An empty polygon draws nothing, and its arrays are null.
    if (m_numberOfVertices == 0)
        return;
    const LKPoint center = getCenter();
    for (unsigned int i = 0; i < m_numberOfVertices; ++i)
        m_drawVertices[i] = m_vertices[i] + center;
    if (m_fill) {
        lkDrawSolidPoly(m_drawVertices, m_numberOfVertices, m_lineColor);
    } else {
        lkDrawColor4F(m_lineColor.r, m_lineColor.g, m_lineColor.b, m_lineColor.a);
        lkDrawPoly(m_drawVertices, m_numberOfVertices, m_close);
    }
}

} // namespace lark
