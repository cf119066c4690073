#pragma once
// Nodes that draw one figure with the drawing primitives every frame: a circle (or ellipse or arc
// fan), a rectangle, a point and a polygon, each centred on the middle of the node's content.

#include "scene/LKNode.h"

namespace lark {

class LKPointArray;

class LKShapeNode : public LKNode {
public:
    LKShapeNode();

    // beforeDraw, drawProc, afterDraw.
    void draw() override;

    const lkColor4F& getLineColor() const { return m_lineColor; }
    void setLineColor(const lkColor4F& color) { m_lineColor = color; }
    float getLineWidth() const { return m_lineWidth; }
    void setLineWidth(float width) { m_lineWidth = width; }
    // Kept for scripts; drawing does not use the stipple.
    unsigned short getLineStipple() const { return m_lineStipple; }
    void setLineStipple(unsigned short pattern) { m_lineStipple = pattern; }
    bool isLineStippleEnabled() const { return m_lineStippleEnabled; }
    void setLineStippleEnabled(bool enabled) { m_lineStippleEnabled = enabled; }

protected:
    // Line width and draw colour from the node.
    virtual void beforeDraw();
    virtual void drawProc() = 0;
    // Puts the line width and draw colour back to 1 and white.
    virtual void afterDraw();

    // The middle of the content rectangle.
    LKPoint getCenter() const;

    lkColor4F m_lineColor;
    float m_lineWidth;
    unsigned short m_lineStipple;
    bool m_lineStippleEnabled;
};

class LKCircleShape : public LKShapeNode {
public:
    static LKCircleShape* create(float radius);
    static LKCircleShape* create(float radius, bool fill);

    explicit LKCircleShape(float radius);

    float getRadius() const { return m_radius; }
    void setRadius(float radius) { m_radius = radius; }
    // Radians.
    float getAngle() const { return m_angle; }
    void setAngle(float angle) { m_angle = angle; }
    unsigned int getSegments() const { return m_segments; }
    void setSegments(unsigned int segments) { m_segments = segments; }
    bool isDrawLineToCenter() const { return m_drawLineToCenter; }
    void setDrawLineToCenter(bool drawLineToCenter) { m_drawLineToCenter = drawLineToCenter; }
    // The circle's own stretch; the node's transform scale is left alone (setScale still sets it).
    float getScaleX() override { return m_scaleX; }
    void setScaleX(float scaleX) override { m_scaleX = scaleX; }
    float getScaleY() override { return m_scaleY; }
    void setScaleY(float scaleY) override { m_scaleY = scaleY; }
    bool isFill() const { return m_fill; }
    void setFill(bool fill) { m_fill = fill; }

protected:
    void drawProc() override;

    float m_radius;
    float m_angle;
    unsigned int m_segments;
    bool m_drawLineToCenter;
    float m_scaleX;
    float m_scaleY;
    bool m_fill;
};

class LKRectShape : public LKShapeNode {
public:
    static LKRectShape* create(const LKSize& size);

    explicit LKRectShape(const LKSize& size);

    const LKSize& getSize() const { return m_size; }
    void setSize(const LKSize& size) { m_size = size; }
    bool isFill() const { return m_fill; }
    void setFill(bool fill) { m_fill = fill; }

protected:
    void drawProc() override;

    LKSize m_size;
    bool m_fill;
};

class LKPointShape : public LKShapeNode {
public:
    static LKPointShape* create();

protected:
    void drawProc() override;
};

class LKPolygonShape : public LKShapeNode {
public:
    // A null or empty array gives a polygon without vertices, which draws nothing.
    static LKPolygonShape* create(LKPointArray* vertices);

    LKPolygonShape();
    ~LKPolygonShape() override;

    // Copies the points, replacing any held before; null points count as none.
    bool initWithVertices(const LKPoint* vertices, unsigned int count);
    bool initWithVertices(LKPointArray* vertices);

    unsigned int getNumberOfVertices() const { return m_numberOfVertices; }
    bool isFill() const { return m_fill; }
    void setFill(bool fill) { m_fill = fill; }
    bool isClose() const { return m_close; }
    void setClose(bool close) { m_close = close; }

    LKPolygonShape(const LKPolygonShape&) = delete;
    LKPolygonShape& operator=(const LKPolygonShape&) = delete;

protected:
    void drawProc() override;

    LKPoint* m_vertices;
    LKPoint* m_drawVertices;
    unsigned int m_numberOfVertices;
    bool m_fill;
    bool m_close;
};

} // namespace lark
