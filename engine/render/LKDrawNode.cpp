/*
 * Collects dots, round-ended segments and polygons as triangles in one CPU-side vertex array and
 * draws all of them with a single glDrawArrays. Each append reserves room through ensureCapacity,
 * writes after the current count and sets the dirty flag; render then resends the array to the GL
 * buffer before drawing. init must succeed first, making the array, the buffer and, where
 * supported, a vertex array object holding the attribute layout; draw does nothing otherwise.
 */
#include "render/LKDrawNode.h"

#include "base/LKPointExtension.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/lkGLExtensions.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace lark {

// Two position floats (8 bytes), four colour bytes and two texture floats (8 bytes) add up to 20;
// the stride and offsets in pointAttributesAtBuffer rely on this.
static_assert(sizeof(lkV2F_C4B_T2F) == 20, "the GL buffer layout takes 20-byte vertices");

namespace {

constexpr unsigned int kInitialCapacity = 512;
// The buffer's size in bytes, and so its vertex count, stays within a GLsizei.
constexpr uint64_t kMaxVertices = INT_MAX / sizeof(lkV2F_C4B_T2F);

// Channels outside 0 to 1 (scripts pass any number) are held to the byte range.
unsigned char toByte(float channel)
{
    const float scaled = channel * 255;
    // The negated test sends both negative values and NaN to 0; a positive value is truncated, so
    // 0.5 gives 127.5 and then 127.
    if (!(scaled > 0))
        return 0;
    return scaled >= 255 ? 255 : static_cast<unsigned char>(scaled);
}

lkColor4B toBytes(const lkColor4F& c)
{
    return lkColor4B { toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a) };
}

lkV2F_C4B_T2F vertex(const LKPoint& position, const lkColor4B& color, const LKPoint& texCoord)
{
    return lkV2F_C4B_T2F { { position.x, position.y }, color, { texCoord.x, texCoord.y } };
}

LKPoint perp(const LKPoint& v)
{
    return LKPoint(-v.y, v.x);
}

float dot(const LKPoint& a, const LKPoint& b)
{
    return a.x * b.x + a.y * b.y;
}

// Where a polygon corner is pushed out to, per unit of width, and the normal of its next edge.
struct Extrusion {
    LKPoint offset;
    LKPoint normal;
};

} // namespace

LKDrawNode* LKDrawNode::create()
{
    LKDrawNode* node = new LKDrawNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

LKDrawNode::LKDrawNode()
    : m_uVao(0)
    , m_uVbo(0)
    , m_uBufferCapacity(0)
    , m_nBufferCount(0)
    , m_pBuffer(nullptr)
    , m_sBlendFunc(kLKBlendFuncPremultiplied)
    , m_bDirty(false)
{
}

LKDrawNode::~LKDrawNode()
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    if (m_uVbo)
        glDeleteBuffers(1, &m_uVbo);
    if (m_uVao) {
        lkGLDeleteVertexArrays(1, &m_uVao);
        // GL may hand the name out again; the cache must not think it is still bound.
        lkGLBindVAO(0);
    }
}

bool LKDrawNode::init()
{
    m_sBlendFunc = kLKBlendFuncPremultiplied;
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionLengthTextureColor));
    // A second init keeps the buffers the first one made.
    if (m_uVbo)
        return true;

    // The CPU array is made before any GL name; if it cannot be allocated the buffer name stays 0,
    // and draw then returns early.
    if (!ensureCapacity(kInitialCapacity))
        return false;

    lkGLGenVertexArrays(1, &m_uVao);
    glGenBuffers(1, &m_uVbo);
    if (m_uVao) {
        lkGLBindVAO(m_uVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(lkV2F_C4B_T2F) * m_uBufferCapacity, m_pBuffer, GL_STREAM_DRAW);
        // These arrays belong to the node's vertex array object.
        glEnableVertexAttribArray(kLKVertexAttrib_Position);
        glEnableVertexAttribArray(kLKVertexAttrib_Color);
        glEnableVertexAttribArray(kLKVertexAttrib_TexCoords);
        pointAttributesAtBuffer();
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        lkGLBindVAO(0);
    }
    // Without a vertex array object nothing was uploaded above, so the first render has to send
    // the buffer data.
    m_bDirty = true;
    return true;
}

bool LKDrawNode::ensureCapacity(unsigned int count)
{
    const uint64_t needed = static_cast<uint64_t>(m_nBufferCount) + count;
    if (needed <= m_uBufferCapacity)
        return true;
    // Grows by at least doubling. Example: capacity 512, count 510, request 6 gives needed 516 and
    // a new capacity of 512 + max(512, 6) = 1024. If growth would pass kMaxVertices, the exact
    // need is tried instead, and only if that is also over does the call fail.
    uint64_t capacity = static_cast<uint64_t>(m_uBufferCapacity) + std::max(m_uBufferCapacity, count);
    if (capacity > kMaxVertices)
        capacity = needed;
    if (capacity > kMaxVertices)
        return false;
    // On failure realloc leaves the old block and its vertices as they were, so the node keeps
    // what it had and only this append is dropped.
    void* grown = std::realloc(m_pBuffer, static_cast<size_t>(capacity) * sizeof(lkV2F_C4B_T2F));
    if (!grown)
        return false;
    m_pBuffer = static_cast<lkV2F_C4B_T2F*>(grown);
    m_uBufferCapacity = static_cast<unsigned int>(capacity);
    return true;
}

void LKDrawNode::pointAttributesAtBuffer()
{
    const GLsizei stride = sizeof(lkV2F_C4B_T2F);
    // These are byte offsets into the bound buffer, not pointers; the colour bytes are normalised,
    // so 255 reaches the program as 1.0.
    glVertexAttribPointer(kLKVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const GLvoid*>(offsetof(lkV2F_C4B_T2F, vertices)));
    glVertexAttribPointer(kLKVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
        reinterpret_cast<const GLvoid*>(offsetof(lkV2F_C4B_T2F, colors)));
    glVertexAttribPointer(kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const GLvoid*>(offsetof(lkV2F_C4B_T2F, texCoords)));
}

void LKDrawNode::render()
{
    if (m_bDirty) {
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        // The whole capacity is sent, not just the used count, so the GL buffer keeps the array's
        // size after growth; the draw below reads only the first m_nBufferCount vertices.
        glBufferData(GL_ARRAY_BUFFER, sizeof(lkV2F_C4B_T2F) * m_uBufferCapacity, m_pBuffer, GL_STREAM_DRAW);
        m_bDirty = false;
    }
    if (m_uVao) {
        lkGLBindVAO(m_uVao);
    } else {
        // Without vertex array objects the arrays are pointed at the buffer for every draw.
        lkGLEnableVertexAttribs(kLKVertexAttribFlag_PosColorTex);
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        pointAttributesAtBuffer();
    }
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_nBufferCount));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
}

void LKDrawNode::draw()
{
    // A node whose init failed has no buffers.
    if (!m_pShaderProgram || !m_uVbo)
        return;
    // use comes first because the glUniform calls made by setUniformsForBuiltins act on the
    // program in use.
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    lkGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    render();
}

void LKDrawNode::drawDot(const LKPoint& pos, float radius, const lkColor4F& color)
{
    if (!ensureCapacity(6))
        return;
    const lkColor4B c = toBytes(color);
    // The corners carry texture coordinates from (-1, -1) to (1, 1): each is the corner's offset
    // from the centre in units of radius.
    const lkV2F_C4B_T2F a = vertex(LKPoint(pos.x - radius, pos.y - radius), c, LKPoint(-1, -1));
    const lkV2F_C4B_T2F b = vertex(LKPoint(pos.x - radius, pos.y + radius), c, LKPoint(-1, 1));
    const lkV2F_C4B_T2F cc = vertex(LKPoint(pos.x + radius, pos.y + radius), c, LKPoint(1, 1));
    const lkV2F_C4B_T2F d = vertex(LKPoint(pos.x + radius, pos.y - radius), c, LKPoint(1, -1));
    lkV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;
    out[0] = a;
    out[1] = b;
    out[2] = cc;
    out[3] = a;
    out[4] = cc;
    out[5] = d;
    m_nBufferCount += 6;
    m_bDirty = true;
}

void LKDrawNode::drawSegment(const LKPoint& from, const LKPoint& to, float radius, const lkColor4F& color)
{
    if (!ensureCapacity(18))
        return;
    const lkColor4B c = toBytes(color);
    const LKPoint& a = from;
    const LKPoint& b = to;

    // A segment of no length gets some normal, so that it still draws as a disc.
    const LKPoint n = lkpNormalize(perp(b - a));
    // t points from b back towards a, so A and B lie one radius beyond b and G and H one radius
    // beyond a; C, D, E and F are the body's corners.
    const LKPoint t = perp(n);
    const LKPoint nw = n * radius;
    const LKPoint tw = t * radius;
    const LKPoint A = b - (nw + tw);
    const LKPoint B = b + (nw - tw);
    const LKPoint C = b - nw;
    const LKPoint D = b + nw;
    const LKPoint E = a - nw;
    const LKPoint F = a + nw;
    const LKPoint G = a - (nw - tw);
    const LKPoint H = a + (nw + tw);

    lkV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;
    // Two triangles close the cap past b, two form the body from C-D to E-F, and two close the cap
    // past a; each texture coordinate is the vertex's offset from its endpoint divided by the
    // radius.
    const lkV2F_C4B_T2F triangles[18] = {
        vertex(A, c, -(n + t)),
        vertex(B, c, n - t),
        vertex(C, c, -n),

        vertex(D, c, n),
        vertex(B, c, n - t),
        vertex(C, c, -n),

        vertex(D, c, n),
        vertex(E, c, -n),
        vertex(C, c, -n),

        vertex(D, c, n),
        vertex(E, c, -n),
        vertex(F, c, n),

        vertex(G, c, t - n),
        vertex(E, c, -n),
        vertex(F, c, n),

        vertex(G, c, t - n),
        vertex(H, c, n + t),
        vertex(F, c, n),
    };
    for (int i = 0; i < 18; ++i)
        out[i] = triangles[i];
    m_nBufferCount += 18;
    m_bDirty = true;
}

void LKDrawNode::drawPolygon(const LKPoint* verts, unsigned int count, const lkColor4F& fillColor,
    float borderWidth, const lkColor4F& borderColor)
{
    // Fewer than 2 points have no edge to go round, and the vertex count below would not hold them.
    if (!verts || count < 2 || static_cast<uint64_t>(count) * 9 - 6 > kMaxVertices)
        return;
    // 3 * (count - 2) fill vertices plus 6 per edge: a square (count 4) takes 6 + 24 = 30, and two
    // points take 0 + 12 = 12.
    const unsigned int vertexCount = 9 * count - 6;
    Extrusion* extrude = new (std::nothrow) Extrusion[count];
    if (!extrude)
        return;
    if (!ensureCapacity(vertexCount)) {
        delete[] extrude;
        return;
    }

    for (unsigned int i = 0; i < count; ++i) {
        const LKPoint& v0 = verts[(i + count - 1) % count];
        const LKPoint& v1 = verts[i];
        const LKPoint& v2 = verts[(i + 1) % count];
        const LKPoint n1 = lkpNormalize(perp(v1 - v0));
        const LKPoint n2 = lkpNormalize(perp(v2 - v1));
        // Edges that turn back onto each other have no mitre; the corner is not pushed out then.
        const float turn = dot(n1, n2) + 1.0f;
        // Dividing n1 + n2 by 1 + n1·n2 puts the corner where both edges meet once each is moved
        // one unit along its normal: a right angle gives n1 + n2, of length about 1.41, and a
        // straight run gives n itself.
        const LKPoint offset = turn > 1e-6f ? (n1 + n2) * (1.0f / turn) : LKPoint(0, 0);
        extrude[i] = Extrusion { offset, n2 };
    }

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    const lkColor4B fill = toBytes(fillColor);
    const lkColor4B border = toBytes(borderColor);
    const LKPoint zero(0, 0);
    lkV2F_C4B_T2F* out = m_pBuffer + m_nBufferCount;

    // Without a border the fill is pulled in by half a point to meet the inner side of the band;
    // with a border the fill reaches the vertices and the border covers both sides of them.
    const float inset = outline ? 0.0f : 0.5f;
    // A fan from the first point. Writing i + 2 < count avoids the wrap of count - 2 when count is
    // 2, where no fill triangle is made.
    for (unsigned int i = 0; i + 2 < count; ++i) {
        *out++ = vertex(verts[0] - extrude[0].offset * inset, fill, zero);
        *out++ = vertex(verts[i + 1] - extrude[i + 1].offset * inset, fill, zero);
        *out++ = vertex(verts[i + 2] - extrude[i + 2].offset * inset, fill, zero);
    }

    const float width = outline ? borderWidth : 0.5f;
    const lkColor4B edgeColor = outline ? border : fill;
    // One quad per edge, with the last edge wrapping to vertex 0; it spans each corner's offset
    // times width on both sides, with the edge normal as the outer texture coordinate.
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int j = (i + 1) % count;
        const LKPoint& e = extrude[i].normal;
        const LKPoint inner0 = verts[i] - extrude[i].offset * width;
        const LKPoint inner1 = verts[j] - extrude[j].offset * width;
        const LKPoint outer0 = verts[i] + extrude[i].offset * width;
        const LKPoint outer1 = verts[j] + extrude[j].offset * width;
        // Without a border the inner side is solid: only the outer half point fades.
        const LKPoint innerTex = outline ? -e : zero;
        *out++ = vertex(inner0, edgeColor, innerTex);
        *out++ = vertex(inner1, edgeColor, innerTex);
        *out++ = vertex(outer1, edgeColor, e);
        *out++ = vertex(inner0, edgeColor, innerTex);
        *out++ = vertex(outer0, edgeColor, e);
        *out++ = vertex(outer1, edgeColor, e);
    }

    m_nBufferCount += vertexCount;
    m_bDirty = true;
    delete[] extrude;
}

void LKDrawNode::clear()
{
    m_nBufferCount = 0;
    m_bDirty = true;
}

lkBlendFunc LKDrawNode::getBlendFunc() const
{
    return m_sBlendFunc;
}

void LKDrawNode::setBlendFunc(const lkBlendFunc& blendFunc)
{
    m_sBlendFunc = blendFunc;
}

} // namespace lark
