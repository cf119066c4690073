#pragma once
// Meshes a node can be drawn through: while a node's grid is active, the node and its children are
// drawn into the grid's texture, which is then drawn on the mesh that grid actions deform. LKGrid3D
// shares corner vertices between neighbouring cells; in LKTiledGrid3D every cell is a quad of its own.

#include "base/LKGeometry.h"
#include "base/LKObject.h"
#include "base/LKTypes.h"

namespace lark {

enum lkDirectorProjection : int;

class LKGLProgram;
class LKGrabber;
class LKNode;
class LKTexture2D;

// The four corners of one tile.
struct _lkQuad3 {
    lkVertex3F bl;
    lkVertex3F br;
    lkVertex3F tl;
    lkVertex3F tr;
};
typedef _lkQuad3 lkQuad3;

class LKGridBase : public LKObject {
public:
    LKGridBase();
    ~LKGridBase() override;

    // The grid's own texture, the power-of-two size at or above the window in pixels. Grid sizes are
    // whole columns and rows (fractions are dropped); less than one of either, a mesh beyond 16-bit
    // indices, or a framebuffer that cannot take the texture fail.
    bool initWithSize(const LKSize& gridSize);
    bool initWithSize(const LKSize& gridSize, LKTexture2D* texture, bool flipped);

    virtual void blit();
    // Takes the deformed mesh as the new undeformed one while reuses are pending.
    virtual void reuse();
    // Rebuilds the mesh arrays for the grid size and step.
    virtual void calculateVertexPoints();

    bool isActive() const { return m_bActive; }
    // Switching off puts the director's projection back.
    void setActive(bool active);
    int getReuseGrid() const { return m_nReuseGrid; }
    void setReuseGrid(int reuseGrid) { m_nReuseGrid = reuseGrid; }
    const LKSize& getGridSize() const { return m_sGridSize; }
    void setGridSize(const LKSize& gridSize) { m_sGridSize = gridSize; }
    const LKPoint& getStep() const { return m_obStep; }
    void setStep(const LKPoint& step) { m_obStep = step; }
    bool isTextureFlipped() const { return m_bIsTextureFlipped; }
    LKTexture2D* getTexture() const { return m_pTexture; }

    // Around the target's drawing: into the texture, then the texture on the mesh.
    void beforeDraw();
    void afterDraw(LKNode* target);
    // Window-pixel orthographic projection with an identity model-view.
    void set2DProjection();

    LKGridBase(const LKGridBase&) = delete;
    LKGridBase& operator=(const LKGridBase&) = delete;

protected:
    // Whether a mesh of that many columns and rows can be indexed with 16 bits.
    virtual bool meshFits(unsigned int columns, unsigned int rows) const = 0;
    unsigned int columns() const { return static_cast<unsigned int>(m_sGridSize.width); }
    unsigned int rows() const { return static_cast<unsigned int>(m_sGridSize.height); }
    // Texture width, height and content height in pixels, as the coordinates need them.
    void textureMetrics(float& width, float& height, float& imageHeight) const;
    // Points the program at the mesh and draws it.
    void drawMesh(
        const void* vertices, const void* texCoords, const unsigned short* indices, unsigned int indexCount);

    bool m_bActive;
    int m_nReuseGrid;
    LKSize m_sGridSize;
    LKTexture2D* m_pTexture;
    LKPoint m_obStep;
    LKGrabber* m_pGrabber;
    bool m_bIsTextureFlipped;
    LKGLProgram* m_pShaderProgram;
    lkDirectorProjection m_directorProjection;
};

class LKGrid3D : public LKGridBase {
public:
    // Autoreleased; null when initialisation fails.
    static LKGrid3D* create(const LKSize& gridSize);
    static LKGrid3D* create(const LKSize& gridSize, LKTexture2D* texture, bool flipped);

    LKGrid3D();
    ~LKGrid3D() override;

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    // Grid point (i, j) is element i * (rows + 1) + j; a point beyond the mesh reads as zero and is
    // not written.
    lkVertex3F originalVertex(const LKPoint& pos);
    void setVertex(const LKPoint& pos, const lkVertex3F& vertex);

protected:
    bool meshFits(unsigned int columns, unsigned int rows) const override;
    // -1 outside the mesh.
    int pointIndex(const LKPoint& pos) const;
    unsigned int pointCount() const { return (columns() + 1) * (rows() + 1); }

    float* m_pTexCoordinates;
    lkVertex3F* m_pVertices;
    lkVertex3F* m_pOriginalVertices;
    unsigned short* m_pIndices;
};

class LKTiledGrid3D : public LKGridBase {
public:
    // Autoreleased; null when initialisation fails.
    static LKTiledGrid3D* create(const LKSize& gridSize);
    static LKTiledGrid3D* create(const LKSize& gridSize, LKTexture2D* texture, bool flipped);

    LKTiledGrid3D();
    ~LKTiledGrid3D() override;

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    // Tile (x, y) is tile x * rows + y; a tile beyond the mesh reads as zero and is not written.
    lkQuad3 originalTile(const LKPoint& pos);
    void setTile(const LKPoint& pos, const lkQuad3& coords);

protected:
    bool meshFits(unsigned int columns, unsigned int rows) const override;
    // -1 outside the mesh.
    int tileIndex(const LKPoint& pos) const;
    unsigned int tileCount() const { return columns() * rows(); }

    float* m_pTexCoordinates;
    lkVertex3F* m_pVertices;
    lkVertex3F* m_pOriginalVertices;
    unsigned short* m_pIndices;
};

} // namespace lark
