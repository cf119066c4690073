/*
 * Grid effects draw a node into an offscreen texture and then draw that texture back as a mesh
 * whose vertices can be moved. LKGridBase owns the texture, a grabber that redirects drawing into
 * it, the cell step and the shader. beforeDraw switches to a pixel-based 2D projection and starts
 * the redirect, the node draws, and afterDraw restores the target and projection, applies the
 * node's camera and blits the mesh. LKGrid3D shares each vertex between neighbouring cells, so the
 * surface stays joined, while LKTiledGrid3D gives every tile four vertices of its own. Both keep a
 * copy of the vertices as laid out, which the original accessors read while the setters write the
 * live array.
 */
#include "scene/LKGrid.h"

#include "base/LKVertex.h"
#include "base/mxmath/mxGLMatrix.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "render/lkGLStateCache.h"
#include "scene/LKCamera.h"
#include "scene/LKDirector.h"
#include "scene/LKGrabber.h"
#include "scene/LKNode.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lark {

namespace {

// 16-bit indices reach this many vertices.
constexpr uint64_t kMaxMeshVertices = 65536;

// The counts come from a grid size that meshFits has already accepted.
template <typename T> T* allocateArray(size_t count)
{
    return static_cast<T*>(std::malloc(count * sizeof(T)));
}

template <typename T> void freeArray(T*& array)
{
    // Nulling the pointer lets the destructor and a later calculateVertexPoints free the same
    // member again without a double free.
    std::free(array);
    array = nullptr;
}

// Array position of a grid coordinate, computed in floating point and truncated; -1 outside the array.
int arrayIndex(float position, unsigned int count)
{
    // The negated comparison rejects NaN; e.g. 9.7 with a count of 12 gives 9, while 12.0 or -0.5
    // gives -1.
    if (!(position >= 0.0f) || position >= static_cast<float>(count))
        return -1;
    const int index = static_cast<int>(position);
    return static_cast<unsigned int>(index) < count ? index : -1;
}

// Whole columns and rows, at least one of each; NaN and sizes past what the arrays can index fail.
bool wholeGridSize(const LKSize& gridSize, unsigned int& columns, unsigned int& rows)
{
    // Fractions are truncated afterwards, so 10.6 by 4.2 gives 10 columns and 4 rows, and 0.9 in
    // either direction fails.
    if (!(gridSize.width >= 1.0f && gridSize.height >= 1.0f) || gridSize.width > 65535.0f
        || gridSize.height > 65535.0f)
        return false;
    columns = static_cast<unsigned int>(gridSize.width);
    rows = static_cast<unsigned int>(gridSize.height);
    return true;
}

} // namespace

// LKGridBase

LKGridBase::LKGridBase()
    : m_bActive(false)
    , m_nReuseGrid(0)
    , m_sGridSize(LKSizeZero)
    , m_pTexture(nullptr)
    , m_obStep(LKPointZero)
    , m_pGrabber(nullptr)
    , m_bIsTextureFlipped(false)
    , m_pShaderProgram(nullptr)
    , m_directorProjection(kLKDirectorProjectionDefault)
{
}

LKGridBase::~LKGridBase()
{
    if (m_pTexture)
        m_pTexture->release();
    if (m_pGrabber)
        m_pGrabber->release();
}

bool LKGridBase::initWithSize(const LKSize& gridSize)
{
    // Refused before the texture memory is taken.
    unsigned int columns = 0, rows = 0;
    if (!wholeGridSize(gridSize, columns, rows) || !meshFits(columns, rows))
        return false;

    LKDirector* director = LKDirector::sharedDirector();
    // The texture matches the window in pixels, since set2DProjection's viewport and orthographic
    // projection cover exactly that size.
    const LKSize size = director->getWinSizeInPixels();
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    const float largest = static_cast<float>(maxTextureSize);
    // Written so that NaN fails too.
    if (!(size.width >= 1.0f && size.height >= 1.0f && size.width <= largest && size.height <= largest))
        return false;
    // The rounded sizes are checked against the limit a second time, since rounding can push a
    // size that fit past it.
    const unsigned int width = lkNextPOT(static_cast<unsigned int>(size.width));
    const unsigned int height = lkNextPOT(static_cast<unsigned int>(size.height));
    if (width > static_cast<unsigned int>(maxTextureSize)
        || height > static_cast<unsigned int>(maxTextureSize))
        return false;

    // Four bytes per RGBA8888 pixel; calloc zeroes the buffer so the texture starts fully
    // transparent.
    const size_t length = static_cast<size_t>(width) * height * 4;
    void* data = std::calloc(length, 1);
    if (!data)
        return false;

    LKTexture2D* texture = new LKTexture2D();
    // The content size passed is the window size, so m_obStep later divides the window, not the
    // rounded texture, into cells.
    const bool made
        = texture->initWithData(data, length, kLKTexture2DPixelFormat_RGBA8888, width, height, size);
    std::free(data);
    if (!made) {
        texture->release();
        return false;
    }
    const bool ok = initWithSize(gridSize, texture, false);
    // The grid holds the only other reference.
    texture->release();
    return ok;
}

bool LKGridBase::initWithSize(const LKSize& gridSize, LKTexture2D* texture, bool flipped)
{
    unsigned int columns = 0, rows = 0;
    // Checked again because a caller may pass its own texture; meshFits is the subclass's own
    // vertex limit.
    if (!texture || !wholeGridSize(gridSize, columns, rows) || !meshFits(columns, rows))
        return false;
    const LKSize wholeSize(static_cast<float>(columns), static_cast<float>(rows));

    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = wholeSize;
    // Retained before the old texture is released, so passing the texture the grid already holds
    // does not free it.
    texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
    m_bIsTextureFlipped = flipped;

    const LKSize contentSize = m_pTexture->getContentSize();
    // e.g. a content size of 480 by 320 over a 15 by 10 grid gives steps of 32 by 32.
    m_obStep = LKPoint(contentSize.width / m_sGridSize.width, contentSize.height / m_sGridSize.height);

    if (m_pGrabber)
        m_pGrabber->release();
    // Replaced on every init, so the framebuffer and its depth and stencil buffer match the
    // current texture's size.
    m_pGrabber = new LKGrabber();
    // Drawing into an incomplete framebuffer would silently show nothing.
    if (!m_pGrabber->grab(m_pTexture))
        return false;

    m_pShaderProgram = LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTexture);
    if (!m_pShaderProgram)
        return false;
    // Runs after construction has finished, so the subclass's override is reached and builds the
    // mesh from m_obStep and the texture.
    calculateVertexPoints();
    return true;
}

// The base draws and builds nothing; the subclasses supply the mesh.
void LKGridBase::blit() { }

void LKGridBase::reuse() { }

void LKGridBase::calculateVertexPoints() { }

void LKGridBase::setActive(bool active)
{
    m_bActive = active;
    // Switching off reapplies the director's projection, which resets the viewport and matrices
    // that set2DProjection changed.
    if (!active) {
        LKDirector* director = LKDirector::sharedDirector();
        director->setProjection(director->getProjection());
    }
}

void LKGridBase::set2DProjection()
{
    const LKSize size = LKDirector::sharedDirector()->getWinSizeInPixels();
    // Pixel coordinates from 0 to the window size map straight onto the grabbed texture's used
    // area.
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));

    mxGLMatrixMode(GL_PROJECTION);
    mxGLLoadIdentity();
    mxMat4 orthographic;
    mxMat4OrthographicProjection(&orthographic, 0, size.width, 0, size.height, -1, 1);
    mxGLMultMatrix(&orthographic);
    mxGLMatrixMode(GL_MODELVIEW);
    mxGLLoadIdentity();
    lkSetProjectionMatrixDirty();
}

void LKGridBase::beforeDraw()
{
    // Saved so afterDraw can put back the projection the scene was drawn with, whatever its kind.
    m_directorProjection = LKDirector::sharedDirector()->getProjection();
    set2DProjection();
    m_pGrabber->beforeRender(m_pTexture);
}

void LKGridBase::afterDraw(LKNode* target)
{
    // The target is restored first so the mesh below is drawn into the framebuffer that was bound
    // before, under the scene's projection.
    m_pGrabber->afterRender(m_pTexture);
    LKDirector::sharedDirector()->setProjection(m_directorProjection);

    if (target) {
        LKCamera* camera = target->getCamera();
        // The camera is applied around the node's anchor point: moving the origin there first
        // makes its transform pivot on the anchor rather than on the origin.
        if (camera->isDirty()) {
            const LKPoint& anchor = target->getAnchorPointInPoints();
            mxGLTranslatef(anchor.x, anchor.y, 0.0f);
            camera->locate();
            mxGLTranslatef(-anchor.x, -anchor.y, 0.0f);
        }
    }

    lkGLBindTexture2D(m_pTexture->getName());
    blit();
}

void LKGridBase::textureMetrics(float& width, float& height, float& imageHeight) const
{
    // width and height are the whole texture in pixels and imageHeight only the part drawn into,
    // so dividing positions by width and height samples just that part.
    width = static_cast<float>(m_pTexture->getPixelsWide());
    height = static_cast<float>(m_pTexture->getPixelsHigh());
    imageHeight = m_pTexture->getContentSizeInPixels().height;
}

void LKGridBase::drawMesh(
    const void* vertices, const void* texCoords, const unsigned short* indices, unsigned int indexCount)
{
    // A failed mesh allocation leaves the arrays null, and the frame then draws nothing for the
    // grid.
    if (!m_pShaderProgram || !vertices || !texCoords || !indices)
        return;
    lkGLEnableVertexAttribs(kLKVertexAttribFlag_Position | kLKVertexAttribFlag_TexCoords);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();

    // Client-side arrays: no buffer object may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Tightly packed: three floats per position and two per texture coordinate.
    glVertexAttribPointer(kLKVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, indices);
    ++g_uNumberOfDraws;
}

// LKGrid3D

LKGrid3D::LKGrid3D()
    : m_pTexCoordinates(nullptr)
    , m_pVertices(nullptr)
    , m_pOriginalVertices(nullptr)
    , m_pIndices(nullptr)
{
}

LKGrid3D::~LKGrid3D()
{
    freeArray(m_pTexCoordinates);
    freeArray(m_pVertices);
    freeArray(m_pOriginalVertices);
    freeArray(m_pIndices);
}

LKGrid3D* LKGrid3D::create(const LKSize& gridSize)
{
    LKGrid3D* grid = new LKGrid3D();
    if (grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    grid->release();
    return nullptr;
}

LKGrid3D* LKGrid3D::create(const LKSize& gridSize, LKTexture2D* texture, bool flipped)
{
    LKGrid3D* grid = new LKGrid3D();
    if (grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    grid->release();
    return nullptr;
}

bool LKGrid3D::meshFits(unsigned int columns, unsigned int rows) const
{
    // (C+1)(R+1) shared vertices; e.g. 255 by 255 needs 65536 and fits, while 256 by 255 needs
    // 65792 and is refused.
    return (static_cast<uint64_t>(columns) + 1) * (static_cast<uint64_t>(rows) + 1) <= kMaxMeshVertices;
}

void LKGrid3D::calculateVertexPoints()
{
    float width = 0.0f, height = 0.0f, imageHeight = 0.0f;
    textureMetrics(width, height, imageHeight);

    const unsigned int C = columns();
    const unsigned int R = rows();
    const unsigned int points = pointCount();

    // Old arrays are freed first so a repeated init does not leak them.
    freeArray(m_pVertices);
    freeArray(m_pOriginalVertices);
    freeArray(m_pTexCoordinates);
    freeArray(m_pIndices);
    m_pVertices = allocateArray<lkVertex3F>(points);
    m_pOriginalVertices = allocateArray<lkVertex3F>(points);
    m_pTexCoordinates = allocateArray<float>(points * 2);
    m_pIndices = allocateArray<unsigned short>(static_cast<size_t>(C) * R * 6);
    // On any failure all four arrays are left null, which blit and pointIndex treat as no mesh.
    if (!m_pVertices || !m_pOriginalVertices || !m_pTexCoordinates || !m_pIndices) {
        freeArray(m_pVertices);
        freeArray(m_pOriginalVertices);
        freeArray(m_pTexCoordinates);
        freeArray(m_pIndices);
        return;
    }

    for (unsigned int x = 0; x < C; ++x) {
        for (unsigned int y = 0; y < R; ++y) {
            const float x1 = static_cast<float>(x) * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = static_cast<float>(y) * m_obStep.y;
            const float y2 = y1 + m_obStep.y;

            // Vertices are laid out column by column, index = x * (R + 1) + y; e.g. with R = 2 the
            // cell at (1, 0) has a = 3, b = 6, c = 7, d = 4.
            const unsigned short a = static_cast<unsigned short>(x * (R + 1) + y);
            const unsigned short b = static_cast<unsigned short>((x + 1) * (R + 1) + y);
            const unsigned short c = static_cast<unsigned short>((x + 1) * (R + 1) + (y + 1));
            const unsigned short d = static_cast<unsigned short>(x * (R + 1) + (y + 1));

            // Index slots follow cells row by row, independently of the vertex layout.
            unsigned short* cell = &m_pIndices[6 * (static_cast<size_t>(y) * C + x)];
            // Two triangles per cell, a-b-d and b-c-d, sharing the b-d diagonal.
            cell[0] = a;
            cell[1] = b;
            cell[2] = d;
            cell[3] = b;
            cell[4] = c;
            cell[5] = d;

            const unsigned short corner[4] = { a, b, c, d };
            const lkVertex3F position[4]
                = { { x1, y1, 0.0f }, { x2, y1, 0.0f }, { x2, y2, 0.0f }, { x1, y2, 0.0f } };
            for (int i = 0; i < 4; ++i) {
                // Shared corners are written once per adjacent cell, each time with the same
                // position and coordinates.
                m_pVertices[corner[i]] = position[i];
                float* tex = &m_pTexCoordinates[2 * static_cast<size_t>(corner[i])];
                tex[0] = position[i].x / width;
                // Flipped textures measure t down from imageHeight: with a 1024-pixel-high texture
                // and imageHeight 640, y = 0 gives 0.625 and y = 640 gives 0.
                tex[1]
                    = m_bIsTextureFlipped ? (imageHeight - position[i].y) / height : position[i].y / height;
            }
        }
    }
    // originalVertex reads this copy, so setVertex changes never alter it.
    std::memcpy(m_pOriginalVertices, m_pVertices, points * sizeof(lkVertex3F));
}

void LKGrid3D::blit()
{
    drawMesh(m_pVertices, m_pTexCoordinates, m_pIndices, columns() * rows() * 6);
}

void LKGrid3D::reuse()
{
    // Each pending reuse adopts the current vertices as the new originals, so the next effect
    // starts from where the previous one left the mesh; the counter drops by one per call.
    if (m_nReuseGrid > 0) {
        if (m_pVertices && m_pOriginalVertices)
            std::memcpy(m_pOriginalVertices, m_pVertices, pointCount() * sizeof(lkVertex3F));
        --m_nReuseGrid;
    }
}

int LKGrid3D::pointIndex(const LKPoint& pos) const
{
    if (!m_pVertices)
        return -1;
    // Matches the column-major layout: on a 4 by 3 grid, (2, 1) gives 2 * 4 + 1 = 9.
    return arrayIndex(pos.x * (m_sGridSize.height + 1) + pos.y, pointCount());
}

lkVertex3F LKGrid3D::originalVertex(const LKPoint& pos)
{
    const int index = pointIndex(pos);
    // Out of range, or no mesh, gives the zero vertex.
    return index < 0 ? lkVertex3F { 0.0f, 0.0f, 0.0f } : m_pOriginalVertices[index];
}

void LKGrid3D::setVertex(const LKPoint& pos, const lkVertex3F& vertex)
{
    const int index = pointIndex(pos);
    // Positions outside the array are ignored.
    if (index >= 0)
        m_pVertices[index] = vertex;
}

// LKTiledGrid3D

LKTiledGrid3D::LKTiledGrid3D()
    : m_pTexCoordinates(nullptr)
    , m_pVertices(nullptr)
    , m_pOriginalVertices(nullptr)
    , m_pIndices(nullptr)
{
}

LKTiledGrid3D::~LKTiledGrid3D()
{
    freeArray(m_pTexCoordinates);
    freeArray(m_pVertices);
    freeArray(m_pOriginalVertices);
    freeArray(m_pIndices);
}

LKTiledGrid3D* LKTiledGrid3D::create(const LKSize& gridSize)
{
    LKTiledGrid3D* grid = new LKTiledGrid3D();
    if (grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    grid->release();
    return nullptr;
}

LKTiledGrid3D* LKTiledGrid3D::create(const LKSize& gridSize, LKTexture2D* texture, bool flipped)
{
    LKTiledGrid3D* grid = new LKTiledGrid3D();
    if (grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    grid->release();
    return nullptr;
}

bool LKTiledGrid3D::meshFits(unsigned int columns, unsigned int rows) const
{
    // Four unshared vertices per tile; e.g. 128 by 128 tiles need exactly 65536 and fit.
    return static_cast<uint64_t>(columns) * rows * 4 <= kMaxMeshVertices;
}

void LKTiledGrid3D::calculateVertexPoints()
{
    float width = 0.0f, height = 0.0f, imageHeight = 0.0f;
    textureMetrics(width, height, imageHeight);

    const unsigned int C = columns();
    const unsigned int R = rows();
    const size_t tiles = tileCount();

    freeArray(m_pVertices);
    freeArray(m_pOriginalVertices);
    freeArray(m_pTexCoordinates);
    freeArray(m_pIndices);
    m_pVertices = allocateArray<lkVertex3F>(tiles * 4);
    m_pOriginalVertices = allocateArray<lkVertex3F>(tiles * 4);
    m_pTexCoordinates = allocateArray<float>(tiles * 8);
    m_pIndices = allocateArray<unsigned short>(tiles * 6);
    if (!m_pVertices || !m_pOriginalVertices || !m_pTexCoordinates || !m_pIndices) {
        freeArray(m_pVertices);
        freeArray(m_pOriginalVertices);
        freeArray(m_pTexCoordinates);
        freeArray(m_pIndices);
        return;
    }

    // Tile t = x * R + y, counted column by column, which tileIndex reproduces.
    size_t t = 0;
    for (unsigned int x = 0; x < C; ++x) {
        for (unsigned int y = 0; y < R; ++y, ++t) {
            const float x1 = static_cast<float>(x) * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = static_cast<float>(y) * m_obStep.y;
            const float y2 = y1 + m_obStep.y;

            // Corners go bottom-left, bottom-right, top-left, top-right, the order in which
            // setTile writes a quad's bl, br, tl and tr.
            lkVertex3F* v = &m_pVertices[4 * t];
            v[0] = { x1, y1, 0.0f };
            v[1] = { x2, y1, 0.0f };
            v[2] = { x1, y2, 0.0f };
            v[3] = { x2, y2, 0.0f };

            const float t1 = m_bIsTextureFlipped ? (imageHeight - y1) / height : y1 / height;
            const float t2 = m_bIsTextureFlipped ? (imageHeight - y2) / height : y2 / height;
            float* tex = &m_pTexCoordinates[8 * t];
            tex[0] = x1 / width;
            tex[1] = t1;
            tex[2] = x2 / width;
            tex[3] = t1;
            tex[4] = x1 / width;
            tex[5] = t2;
            tex[6] = x2 / width;
            tex[7] = t2;

            // At most 65532 by meshFits, so first and first + 3 fit in 16 bits.
            const unsigned short first = static_cast<unsigned short>(4 * t);
            unsigned short* index = &m_pIndices[6 * t];
            // Triangles 0-1-2 and 1-2-3 share the bottom-right to top-left diagonal.
            index[0] = first;
            index[1] = static_cast<unsigned short>(first + 1);
            index[2] = static_cast<unsigned short>(first + 2);
            index[3] = static_cast<unsigned short>(first + 1);
            index[4] = static_cast<unsigned short>(first + 2);
            index[5] = static_cast<unsigned short>(first + 3);
        }
    }
    std::memcpy(m_pOriginalVertices, m_pVertices, tiles * 4 * sizeof(lkVertex3F));
}

void LKTiledGrid3D::blit()
{
    drawMesh(m_pVertices, m_pTexCoordinates, m_pIndices, tileCount() * 6);
}

void LKTiledGrid3D::reuse()
{
    if (m_nReuseGrid > 0) {
        if (m_pVertices && m_pOriginalVertices)
            std::memcpy(m_pOriginalVertices, m_pVertices, tileCount() * 4 * sizeof(lkVertex3F));
        --m_nReuseGrid;
    }
}

int LKTiledGrid3D::tileIndex(const LKPoint& pos) const
{
    if (!m_pVertices)
        return -1;
    // On a 4 by 3 grid, (2, 1) gives 2 * 3 + 1 = 7.
    return arrayIndex(pos.x * m_sGridSize.height + pos.y, tileCount());
}

lkQuad3 LKTiledGrid3D::originalTile(const LKPoint& pos)
{
    const int index = tileIndex(pos);
    // Out of range, or no mesh, gives a value-initialised quad.
    if (index < 0)
        return lkQuad3 {};
    const lkVertex3F* v = &m_pOriginalVertices[4 * static_cast<size_t>(index)];
    return lkQuad3 { v[0], v[1], v[2], v[3] };
}

void LKTiledGrid3D::setTile(const LKPoint& pos, const lkQuad3& coords)
{
    const int index = tileIndex(pos);
    if (index < 0)
        return;
    lkVertex3F* v = &m_pVertices[4 * static_cast<size_t>(index)];
    v[0] = coords.bl;
    v[1] = coords.br;
    v[2] = coords.tl;
    v[3] = coords.tr;
}

} // namespace lark
