#pragma once
// A node that keeps dots, thick segments and polygons as coloured triangles in one vertex buffer
// and draws them all with one draw call. The texture coordinates cut round shapes out of the
// triangles in the program's fragment stage.

#include "base/LKVertex.h"
#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"

namespace lark {

// One vertex of the draw node's buffer: 20 bytes, position at 0, colour at 8, coordinates at 12.
struct _lkV2F_C4B_T2F {
    lkVertex2F vertices;
    lkColor4B colors;
    lkTex2F texCoords;
};
typedef _lkV2F_C4B_T2F lkV2F_C4B_T2F;

class LKDrawNode : public LKNode {
public:
    static LKDrawNode* create();

    LKDrawNode();
    ~LKDrawNode() override;

    bool init() override;
    void draw() override;

    // A disc.
    void drawDot(const LKPoint& pos, float radius, const lkColor4F& color);
    // A segment of the given half width with round ends.
    void drawSegment(const LKPoint& from, const LKPoint& to, float radius, const lkColor4F& color);
    // A filled polygon with a border when the border colour and width allow one, else with a
    // half-point smoothed edge. Null points or fewer than 2 points append nothing.
    void drawPolygon(const LKPoint* verts, unsigned int count, const lkColor4F& fillColor, float borderWidth,
        const lkColor4F& borderColor);
    // Drops every triangle; the buffer keeps its memory.
    void clear();

    lkBlendFunc getBlendFunc() const;
    void setBlendFunc(const lkBlendFunc& blendFunc);

    LKDrawNode(const LKDrawNode&) = delete;
    LKDrawNode& operator=(const LKDrawNode&) = delete;

protected:
    // Room for count more vertices; false when the buffer could not grow.
    bool ensureCapacity(unsigned int count);
    void render();
    // Points the three vertex arrays at the bound vertex buffer.
    void pointAttributesAtBuffer();

    unsigned int m_uVao;
    unsigned int m_uVbo;
    unsigned int m_uBufferCapacity;
    unsigned int m_nBufferCount;
    lkV2F_C4B_T2F* m_pBuffer;
    lkBlendFunc m_sBlendFunc;
    bool m_bDirty;
};

} // namespace lark
