#pragma once
// Textured quads that share one texture, kept in client memory and mirrored in a GL vertex buffer
// that is refreshed at the next draw after a change; any run of them draws with one indexed call.

#include "base/LKObject.h"
#include "base/LKTypes.h"

#include <GLES2/gl2.h>

#include <cstddef>

namespace lark {

class LKTexture2D;

class LKTextureAtlas : public LKObject {
public:
    // 16-bit indices address at most this many quads.
    enum { kMaxQuads = 16384 };
    // The default of the quad cap.
    enum { kDefaultQuadCap = 1048576 };

    // Quads an atlas may hold: kMaxQuads, or the quad cap where the driver draws 32-bit indices;
    // never more than the cap.
    static unsigned int getMaxQuads();
    // Bounds every atlas (and every particle pool), for memory.
    static unsigned int getQuadCap();
    static void setQuadCap(unsigned int cap);
    // Whether the driver draws 32-bit indices (GL_OES_element_index_uint), as the configuration
    // read it; false before the driver was asked.
    static bool supportsWideIndices();
    // Forces the answer of supportsWideIndices for tests; null gives the driver's again.
    static void overrideWideIndicesForTesting(const bool* available);

    // Six indices a quad, two triangles: 4i, 4i + 1, 4i + 2, 4i + 3, 4i + 2, 4i + 1.
    static void fillQuadIndices(GLushort* indices, unsigned int quads);
    static void fillQuadIndices(GLuint* indices, unsigned int quads);
    // Enables the position, colour and texture-coordinate arrays of interleaved quad vertices in the
    // bound array buffer, for the bound vertex array object; 2 position components feed x and y only.
    static void setQuadVertexAttributes(GLint positionComponents);

    LKTextureAtlas();
    ~LKTextureAtlas() override;

    // Autoreleased; null when init fails.
    static LKTextureAtlas* create(const char* file, unsigned int capacity);
    static LKTextureAtlas* createWithTexture(LKTexture2D* texture, unsigned int capacity);

    // The texture comes from the texture cache; false when it does not load.
    bool initWithFile(const char* file, unsigned int capacity);

    // False for a null texture, a capacity above getMaxQuads(), a driver without the OES vertex array
    // object and map buffer extensions, or when memory runs out.
    bool initWithTexture(LKTexture2D* texture, unsigned int capacity);

    // Index and count arguments outside the used quads (or the capacity, where stated) are refused:
    // nothing changes.

    // Copies the quad to the index (below the capacity); the used quads reach at least up to it.
    void updateQuad(const lkV3F_C4B_T2F_Quad* quad, unsigned int index);
    // Moves the quads from the index (at most the used count) up by one to make room; needs a free
    // quad.
    void insertQuad(const lkV3F_C4B_T2F_Quad* quad, unsigned int index);
    void removeQuadAtIndex(unsigned int index);
    void removeQuadsAtIndex(unsigned int index, unsigned int amount);
    // Not marked dirty.
    void removeAllQuads();
    // Keeps the quads that fit; the new quads are zero. False (and refused) above getMaxQuads(); false,
    // with everything freed and the capacity 0, when memory runs out.
    bool resizeCapacity(unsigned int newCapacity);
    // Within the capacity; not marked dirty.
    void increaseTotalQuadsWith(unsigned int amount);
    // Moves the run of amount quads at oldIndex so that it starts at newIndex; the quads between
    // shift over and keep their order. Both runs lie within the used quads.
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    // Moves the quads from index to the end of the used ones so that they start at newIndex, within
    // the capacity; not marked dirty.
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    // Zeroes quads within the capacity; not marked dirty.
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);

    void drawQuads();
    // Draws count quads from start with the current program and blend state, in one call that adds 1
    // to g_uNumberOfDraws. Quads past the used ones are not drawn.
    void drawNumberOfQuads(unsigned int count, unsigned int start = 0);

    // Refills both GL buffers from the client arrays.
    void mapBuffers();
    // Whether draws feed each vertex's z (the default) or only x and y, as a particle system's own
    // buffers do: the driver then fetches less.
    void setFeedsVertexZ(bool feeds);

    bool isDirty() const { return m_bDirty; }
    // True also marks every quad changed; false leaves changes still to be uploaded as they are.
    void setDirty(bool dirty);

    virtual unsigned int getTotalQuads() { return m_uTotalQuads; }
    virtual unsigned int getCapacity() { return m_uCapacity; }
    virtual LKTexture2D* getTexture() { return m_pTexture; }
    // Retains the new texture before releasing the old one.
    virtual void setTexture(LKTexture2D* texture);
    // Marks the atlas dirty: the caller may write to the quads.
    virtual lkV3F_C4B_T2F_Quad* getQuads();
    // The quads from the index on, for writing amount of them: only those count as changed. Null for
    // a run past the capacity.
    lkV3F_C4B_T2F_Quad* getQuadsAt(unsigned int index, unsigned int amount)
    {
        if (index > m_uCapacity || amount > m_uCapacity - index)
            return nullptr;
        m_bDirty = true;
        markChanged(index, index + amount);
        return m_pQuads + index;
    }
    // Uploads what changed of those quads now, while the caller has them in cache, so that the next
    // draw need not.
    void uploadQuads(unsigned int index, unsigned int amount);
    // Only replaces the pointer: the array must hold the capacity, and the atlas frees it. Null is
    // refused.
    virtual void setQuads(lkV3F_C4B_T2F_Quad* quads);

    LKTextureAtlas(const LKTextureAtlas&) = delete;
    LKTextureAtlas& operator=(const LKTextureAtlas&) = delete;

protected:
    void setupIndices();
    void setupVBOandVAO();
    // Fresh index storage for the capacity: 16-bit while the quads fit them, else 32-bit.
    bool allocIndices(unsigned int capacity);
    size_t indexBytesPerQuad() const;
    void markChanged(unsigned int from, unsigned int to)
    {
        if (from >= to)
            return;
        if (m_uChangedFrom >= m_uChangedTo) {
            m_uChangedFrom = from;
            m_uChangedTo = to;
        } else {
            m_uChangedFrom = from < m_uChangedFrom ? from : m_uChangedFrom;
            m_uChangedTo = to > m_uChangedTo ? to : m_uChangedTo;
        }
    }
    // Uploads the changed quads within [from, to) and forgets them.
    void uploadChanged(unsigned int from, unsigned int to);

    GLushort* m_pIndices;
    // In place of m_pIndices when the capacity is beyond kMaxQuads.
    GLuint* m_pWideIndices;
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];
    bool m_bDirty;
    unsigned int m_uTotalQuads;
    unsigned int m_uCapacity;
    LKTexture2D* m_pTexture;
    lkV3F_C4B_T2F_Quad* m_pQuads;
    // Quads the vertex buffer holds now: a draw past them refreshes it even when nothing changed.
    unsigned int m_uBufferQuads;
    // The run of quads the vertex buffer lacks (empty when from is not below to); a draw uploads its
    // part within the used quads.
    unsigned int m_uChangedFrom;
    unsigned int m_uChangedTo;
};

} // namespace lark
