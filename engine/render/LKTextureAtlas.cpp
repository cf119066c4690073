/*
 * Keeps up to a capacity of textured quads in a client array and mirrors them in a GL array buffer
 * and a static index buffer, both bound in one vertex array object. Each edit widens a single
 * changed run through markChanged. drawNumberOfQuads uploads the part of that run within the used
 * quads, or the whole array when the used quads outgrow the buffer's storage, then issues one
 * glDrawElements. Indices are 16-bit up to kMaxQuads quads and 32-bit above, and allocIndices
 * picks the width from the capacity. The quad cap and the wide-index override are file-level state
 * that every atlas reads, and initWithTexture must succeed before anything is drawn.
 */
#include "render/LKTextureAtlas.h"

#include "platform/LKCommon.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "render/lkGLExtensions.h"
#include "render/lkGLStateCache.h"
#include "scene/LKConfiguration.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace lark {

namespace {

// 96 bytes, as asserted below; every byte offset and size in the vertex buffer is a quad index
// times this.
const size_t kQuadBytes = sizeof(lkV3F_C4B_T2F_Quad);

// Read by getMaxQuads on each init and resize; changing it leaves the capacity of existing atlases
// as it is.
unsigned int s_quadCap = LKTextureAtlas::kDefaultQuadCap;
// While set, supportsWideIndices answers with the value below and does not ask the configuration.
bool s_wideIndicesForced = false;
bool s_wideIndicesForcedValue = false;

// The attribute stride and offsets and every quad offset into the buffer rely on this packing: 4
// vertices of 24 bytes make one 96-byte quad.
static_assert(sizeof(lkV3F_C4B_T2F) == 24, "a vertex is 24 bytes");
static_assert(sizeof(lkV3F_C4B_T2F_Quad) == 96, "a quad is 96 bytes");

// Whether [index, index + amount) lies within limit, without overflowing.
bool rangeWithin(unsigned int index, unsigned int amount, unsigned int limit)
{
    // Testing index against limit first keeps limit - index from wrapping. For index 10, amount 5,
    // limit 12: 5 <= 2 fails, and a sum index + amount could never overflow here.
    return index <= limit && amount <= limit - index;
}

// Quad i uses vertices 4i..4i+3 and index slots 6i..6i+5; for i = 2 that gives 8, 9, 10, 11, 10,
// 9. With 16384 quads the last index is 65535, the largest GLushort, so the 16-bit cast never
// wraps up to kMaxQuads.
template <typename Index> void fillIndices(Index* indices, unsigned int capacity)
{
    for (unsigned int i = 0; i < capacity; ++i) {
        Index first = static_cast<Index>(i * 4);
        Index* quad = indices + i * 6;
        quad[0] = first;
        quad[1] = first + 1;
        quad[2] = first + 2;
        quad[3] = first + 3;
        quad[4] = first + 2;
        quad[5] = first + 1;
    }
}

} // namespace

void LKTextureAtlas::fillQuadIndices(GLushort* indices, unsigned int quads)
{
    fillIndices(indices, quads);
}

void LKTextureAtlas::fillQuadIndices(GLuint* indices, unsigned int quads)
{
    fillIndices(indices, quads);
}

// The offsets are byte offsets into whichever array buffer is bound, so it must be bound first.
// The 24-byte stride steps one vertex, and the colour bytes are normalized, so 255 reaches the
// shader as 1.0.
void LKTextureAtlas::setQuadVertexAttributes(GLint positionComponents)
{
    const GLsizei stride = sizeof(lkV3F_C4B_T2F);
    glEnableVertexAttribArray(kLKVertexAttrib_Position);
    glVertexAttribPointer(kLKVertexAttrib_Position, positionComponents, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const GLvoid*>(offsetof(lkV3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kLKVertexAttrib_Color);
    glVertexAttribPointer(kLKVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
        reinterpret_cast<const GLvoid*>(offsetof(lkV3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kLKVertexAttrib_TexCoords);
    glVertexAttribPointer(kLKVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const GLvoid*>(offsetof(lkV3F_C4B_T2F, texCoords)));
}

unsigned int LKTextureAtlas::getMaxQuads()
{
    // With the default cap of 1048576 and no 32-bit indices this gives 16384; with a cap of 1000
    // it gives 1000 either way.
    return supportsWideIndices() ? s_quadCap : std::min<unsigned int>(s_quadCap, kMaxQuads);
}

unsigned int LKTextureAtlas::getQuadCap()
{
    return s_quadCap;
}

void LKTextureAtlas::setQuadCap(unsigned int cap)
{
    s_quadCap = cap;
}

bool LKTextureAtlas::supportsWideIndices()
{
    if (s_wideIndicesForced)
        return s_wideIndicesForcedValue;
    // Asked again on each call, so the answer follows the configuration as it stands.
    return LKConfiguration::sharedConfiguration()->checkForGLExtension("GL_OES_element_index_uint");
}

void LKTextureAtlas::overrideWideIndicesForTesting(const bool* available)
{
    // Null clears the override; otherwise the pointed-to value is forced.
    s_wideIndicesForced = available != nullptr;
    s_wideIndicesForcedValue = available && *available;
}

// Zero names and null arrays mark an atlas with no GL objects or memory, which the destructor,
// mapBuffers and setFeedsVertexZ test for.
LKTextureAtlas::LKTextureAtlas()
    : m_pIndices(nullptr)
    , m_pWideIndices(nullptr)
    , m_uVAOname(0)
    , m_pBuffersVBO { 0, 0 }
    , m_bDirty(false)
    , m_uTotalQuads(0)
    , m_uCapacity(0)
    , m_pTexture(nullptr)
    , m_pQuads(nullptr)
    , m_uBufferQuads(0)
    , m_uChangedFrom(0)
    , m_uChangedTo(0)
{
}

LKTextureAtlas::~LKTextureAtlas()
{
    std::free(m_pQuads);
    std::free(m_pIndices);
    std::free(m_pWideIndices);
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1])
        glDeleteBuffers(2, m_pBuffersVBO);
    if (m_uVAOname) {
        lkGLDeleteVertexArrays(1, &m_uVAOname);
        // GL may give the name to the next vertex array object; the cache must not think it bound.
        lkGLBindVAO(0);
    }
    // Balances the retain taken by initWithTexture or setTexture.
    if (m_pTexture)
        m_pTexture->release();
}

LKTextureAtlas* LKTextureAtlas::create(const char* file, unsigned int capacity)
{
    LKTextureAtlas* atlas = new LKTextureAtlas();
    // On failure, release drops the only reference, and the destructor frees whatever init left
    // behind.
    if (atlas->initWithFile(file, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    atlas->release();
    return nullptr;
}

LKTextureAtlas* LKTextureAtlas::createWithTexture(LKTexture2D* texture, unsigned int capacity)
{
    LKTextureAtlas* atlas = new LKTextureAtlas();
    if (atlas->initWithTexture(texture, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    atlas->release();
    return nullptr;
}

bool LKTextureAtlas::initWithFile(const char* file, unsigned int capacity)
{
    // A null file skips the cache. initWithTexture retains the texture again for the atlas.
    LKTexture2D* texture = file ? LKTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    if (!texture) {
        LKLog("LKTextureAtlas: could not open file: %s", file ? file : "(null)");
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool LKTextureAtlas::initWithTexture(LKTexture2D* texture, unsigned int capacity)
{
    // Existing quads or a vertex array object mean the atlas was already initialized, so a second
    // init is refused.
    if (!texture || capacity > getMaxQuads() || m_pQuads || m_uVAOname)
        return false;
    // Checked before anything is allocated or retained, so this failure leaves the atlas as
    // constructed.
    if (!lkGLLoadExtensions()) {
        LKLog("LKTextureAtlas: the GL driver cannot hold vertex array objects or map buffers");
        return false;
    }

    m_uCapacity = capacity;
    m_uTotalQuads = 0;
    m_pTexture = texture;
    m_pTexture->retain();

    m_pQuads = static_cast<lkV3F_C4B_T2F_Quad*>(std::calloc(capacity, kQuadBytes));
    bool indices = allocIndices(capacity);
    // A capacity of 0 passes: calloc may then give null, and allocIndices(0) keeps no indices. The
    // rollback restores the constructed state, so the guard above lets a later init try again.
    if (capacity && !(m_pQuads && indices)) {
        std::free(m_pQuads);
        m_pQuads = nullptr;
        allocIndices(0);
        m_pTexture->release();
        m_pTexture = nullptr;
        m_uCapacity = 0;
        return false;
    }

    // The indices must be written before setupVBOandVAO copies them into the element buffer. The
    // quads uploaded there are the zeroed ones.
    setupIndices();
    setupVBOandVAO();
    m_bDirty = true;
    return true;
}

bool LKTextureAtlas::allocIndices(unsigned int capacity)
{
    // Both are freed, so at most one array exists; which one it is decides the index type and size
    // every draw uses.
    std::free(m_pIndices);
    std::free(m_pWideIndices);
    m_pIndices = nullptr;
    m_pWideIndices = nullptr;
    if (capacity == 0)
        return true;
    // For example, 16384 quads take 16-bit indices; 16385 take 32-bit ones, 24 bytes a quad.
    if (capacity > kMaxQuads)
        m_pWideIndices = static_cast<GLuint*>(std::calloc(capacity, 6 * sizeof(GLuint)));
    else
        m_pIndices = static_cast<GLushort*>(std::calloc(capacity, 6 * sizeof(GLushort)));
    return m_pIndices || m_pWideIndices;
}

size_t LKTextureAtlas::indexBytesPerQuad() const
{
    // 12 or 24 bytes; a draw from quad 10 with 16-bit indices starts 120 bytes into the element
    // buffer.
    return 6 * (m_pWideIndices ? sizeof(GLuint) : sizeof(GLushort));
}

void LKTextureAtlas::setupIndices()
{
    // Fills up to m_uCapacity, which callers must set before this.
    if (m_pWideIndices)
        fillIndices(m_pWideIndices, m_uCapacity);
    else if (m_pIndices)
        fillIndices(m_pIndices, m_uCapacity);
}

void LKTextureAtlas::setupVBOandVAO()
{
    // The vertex array object is bound first, so the attribute pointers and the element buffer
    // below are recorded in it.
    lkGLGenVertexArrays(1, &m_uVAOname);
    lkGLBindVAO(m_uVAOname);

    glGenBuffers(2, m_pBuffersVBO);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, kQuadBytes * m_uCapacity, m_pQuads, GL_DYNAMIC_DRAW);
    // The whole array is now in the buffer, so nothing is left to upload.
    m_uBufferQuads = m_uCapacity;
    m_uChangedFrom = m_uChangedTo = 0;

    // These arrays belong to the atlas's vertex array object, not to the state cache's default one.
    setQuadVertexAttributes(3);

    // Bound while the vertex array object is, so that it belongs to it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytesPerQuad() * m_uCapacity,
        m_pWideIndices ? static_cast<const void*>(m_pWideIndices) : m_pIndices, GL_STATIC_DRAW);

    // The vertex array object is unbound before the element buffer. Unbinding the element buffer
    // while the object is still bound would remove it from the object.
    lkGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void LKTextureAtlas::mapBuffers()
{
    // An atlas whose init failed has no buffers to fill.
    if (!m_pBuffersVBO[0])
        return;
    // With the default object bound, the element buffer bindings below leave the atlas's object
    // pointing at the same buffer, whose storage is replaced.
    lkGLBindVAO(0);

    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // glBufferData allocates fresh storage at the current capacity, which resizeCapacity needs.
    glBufferData(GL_ARRAY_BUFFER, kQuadBytes * m_uCapacity, m_pQuads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uBufferQuads = m_uCapacity;
    m_uChangedFrom = m_uChangedTo = 0;

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytesPerQuad() * m_uCapacity,
        m_pWideIndices ? static_cast<const void*>(m_pWideIndices) : m_pIndices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void LKTextureAtlas::setFeedsVertexZ(bool feeds)
{
    if (!m_uVAOname)
        return;
    // The pointer is recorded in the object together with the bound array buffer. The stride stays
    // one vertex, so 2 components read x and y and skip z.
    lkGLBindVAO(m_uVAOname);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glVertexAttribPointer(kLKVertexAttrib_Position, feeds ? 3 : 2, GL_FLOAT, GL_FALSE, sizeof(lkV3F_C4B_T2F),
        reinterpret_cast<const GLvoid*>(offsetof(lkV3F_C4B_T2F, vertices)));
    lkGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void LKTextureAtlas::setTexture(LKTexture2D* texture)
{
    // Retaining first keeps the texture alive when the atlas is handed the texture it already
    // holds. Null is allowed; draws then bind texture 0.
    if (texture)
        texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
}

void LKTextureAtlas::setDirty(bool dirty)
{
    m_bDirty = dirty;
    // The flag alone never keeps a change from the vertex buffer.
    if (dirty)
        markChanged(0, m_uCapacity);
}

void LKTextureAtlas::uploadChanged(unsigned int from, unsigned int to)
{
    // Clamped to the changed run and to the buffer's storage, so nothing is written past it. With
    // changes [2,10), a call for [0,6) and 20 quads in the buffer, quads 2 to 5 go up and [6,10)
    // is left.
    from = std::max(from, m_uChangedFrom);
    to = std::min({ to, m_uChangedTo, m_uBufferQuads });
    if (from >= to || !m_pBuffersVBO[0])
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(kQuadBytes * from),
        static_cast<GLsizeiptr>(kQuadBytes * (to - from)), m_pQuads + from);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // What is left to upload: a run inside the changed quads leaves them all, to be uploaded again.
    if (from == m_uChangedFrom && to == m_uChangedTo)
        m_uChangedFrom = m_uChangedTo = 0;
    else if (from == m_uChangedFrom)
        m_uChangedFrom = to;
    else if (to == m_uChangedTo)
        m_uChangedTo = from;
}

lkV3F_C4B_T2F_Quad* LKTextureAtlas::getQuads()
{
    // The caller may write anywhere, so the whole capacity counts as changed.
    m_bDirty = true;
    markChanged(0, m_uCapacity);
    return m_pQuads;
}

void LKTextureAtlas::uploadQuads(unsigned int index, unsigned int amount)
{
    if (!rangeWithin(index, amount, m_uCapacity))
        return;
    uploadChanged(index, index + amount);
    // Dirty clears only when no changed quad is left to upload.
    if (m_uChangedFrom >= m_uChangedTo)
        m_bDirty = false;
}

void LKTextureAtlas::setQuads(lkV3F_C4B_T2F_Quad* quads)
{
    if (quads) {
        m_pQuads = quads;
        // The new array is unknown to the buffer, so every quad is marked changed.
        markChanged(0, m_uCapacity);
    }
}

void LKTextureAtlas::updateQuad(const lkV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    if (!quad || index >= m_uCapacity)
        return;
    // The quads between the used ones and the index come into use as they are.
    markChanged(std::min(index, m_uTotalQuads), index + 1);
    m_uTotalQuads = std::max(index + 1, m_uTotalQuads);
    m_pQuads[index] = *quad;
    m_bDirty = true;
}

void LKTextureAtlas::insertQuad(const lkV3F_C4B_T2F_Quad* quad, unsigned int index)
{
    if (!quad || index > m_uTotalQuads || m_uTotalQuads >= m_uCapacity)
        return;
    // Copied first: the quad may be one of the atlas's own, which the move shifts.
    lkV3F_C4B_T2F_Quad inserted = *quad;
    // With 4 used quads and index 1, quads 1 to 3 move to 2 to 4 (288 bytes), then [1,5) is
    // marked. Index equal to the count appends with an empty move.
    std::memmove(m_pQuads + index + 1, m_pQuads + index, (m_uTotalQuads - index) * kQuadBytes);
    m_pQuads[index] = inserted;
    ++m_uTotalQuads;
    markChanged(index, m_uTotalQuads);
    m_bDirty = true;
}

void LKTextureAtlas::removeQuadAtIndex(unsigned int index)
{
    if (index >= m_uTotalQuads)
        return;
    // With 5 used quads, removing index 1 moves quads 2 to 4 down to 1 to 3 and marks [1,5). Slot
    // 4 keeps its old copy but is no longer used.
    std::memmove(m_pQuads + index, m_pQuads + index + 1, (m_uTotalQuads - index - 1) * kQuadBytes);
    markChanged(index, m_uTotalQuads);
    --m_uTotalQuads;
    m_bDirty = true;
}

void LKTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount)
{
    if (!rangeWithin(index, amount, m_uTotalQuads))
        return;
    // The range check passes for an empty run, so this stops the empty case.
    if (amount == 0)
        return;
    // With 6 used quads, index 1 and amount 2, quads 3 to 5 move to 1 to 3, [1,6) is marked and 4
    // stay used.
    std::memmove(m_pQuads + index, m_pQuads + index + amount, (m_uTotalQuads - index - amount) * kQuadBytes);
    markChanged(index, m_uTotalQuads);
    m_uTotalQuads -= amount;
    m_bDirty = true;
}

void LKTextureAtlas::removeAllQuads()
{
    // The quads and the changed run stay as they are; draws then stop at once, since start is
    // never below 0 used quads.
    m_uTotalQuads = 0;
}

bool LKTextureAtlas::resizeCapacity(unsigned int newCapacity)
{
    if (newCapacity == m_uCapacity)
        return true;
    if (newCapacity > getMaxQuads())
        return false;

    unsigned int oldCapacity = m_uCapacity;
    // The used count is clipped before the capacity changes, so it never exceeds the capacity.
    m_uTotalQuads = std::min(m_uTotalQuads, newCapacity);
    m_uCapacity = newCapacity;

    lkV3F_C4B_T2F_Quad* quads = nullptr;
    if (newCapacity == 0) {
        // realloc to 0 bytes may free and give null; an empty atlas simply has no arrays.
        std::free(m_pQuads);
        allocIndices(0);
    } else {
        quads = static_cast<lkV3F_C4B_T2F_Quad*>(std::realloc(m_pQuads, newCapacity * kQuadBytes));
        if (!quads) {
            // A failed realloc leaves the old block allocated, so it is freed here.
            std::free(m_pQuads);
        } else if (newCapacity > oldCapacity) {
            // The new tail is zeroed, as calloc does in init; from 10 to 16 quads that is 6 quads,
            // 576 bytes.
            std::memset(quads + oldCapacity, 0, (newCapacity - oldCapacity) * kQuadBytes);
        }
        // The indices are written afresh, and their width may change with the capacity.
        bool indices = allocIndices(newCapacity);

        if (!quads || !indices) {
            std::free(quads);
            allocIndices(0);
            m_pQuads = nullptr;
            m_uCapacity = m_uTotalQuads = 0;
            return false;
        }
    }

    m_pQuads = quads;
    setupIndices();
    // Gives the buffers storage at the new capacity with every quad in it, and clears the changed
    // run.
    mapBuffers();
    m_bDirty = true;
    return true;
}

void LKTextureAtlas::increaseTotalQuadsWith(unsigned int amount)
{
    if (!rangeWithin(m_uTotalQuads, amount, m_uCapacity))
        return;
    // Quads coming into use are marked, so the next draw uploads what they hold.
    markChanged(m_uTotalQuads, m_uTotalQuads + amount);
    m_uTotalQuads += amount;
}

void LKTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex)
{
    // Both runs must lie within the used quads.
    if (!rangeWithin(oldIndex, amount, m_uTotalQuads) || !rangeWithin(newIndex, amount, m_uTotalQuads))
        return;
    if (oldIndex == newIndex || amount == 0)
        return;
    // A rotation of the span both runs cover moves the run and shifts the quads between, in place.
    if (newIndex < oldIndex)
        std::rotate(m_pQuads + newIndex, m_pQuads + oldIndex, m_pQuads + oldIndex + amount);
    else
        std::rotate(m_pQuads + oldIndex, m_pQuads + oldIndex + amount, m_pQuads + newIndex + amount);
    // With 10 used quads, oldIndex 2, amount 3 and newIndex 5, rotating [2,8) sends quads 2 to 4
    // to 5 to 7 and 5 to 7 to 2 to 4; [2,8) is marked.
    markChanged(std::min(oldIndex, newIndex), std::max(oldIndex, newIndex) + amount);
    m_bDirty = true;
}

void LKTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex)
{
    if (index > m_uTotalQuads)
        return;
    // Moves the tail from index to the used count; the count itself does not change.
    unsigned int moved = m_uTotalQuads - index;
    if (!rangeWithin(newIndex, moved, m_uCapacity) || moved == 0)
        return;
    // The runs may overlap, so memmove is used. With 8 used, index 5 and newIndex 2, quads 5 to 7
    // land at 2 to 4, and slots 5 to 7 keep their contents.
    std::memmove(m_pQuads + newIndex, m_pQuads + index, moved * kQuadBytes);
    markChanged(newIndex, newIndex + moved);
}

void LKTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount)
{
    if (!rangeWithin(index, amount, m_uCapacity) || amount == 0)
        return;
    std::memset(m_pQuads + index, 0, amount * kQuadBytes);
    markChanged(index, index + amount);
}

void LKTextureAtlas::drawQuads()
{
    drawNumberOfQuads(m_uTotalQuads, 0);
}

void LKTextureAtlas::drawNumberOfQuads(unsigned int count, unsigned int start)
{
    // Indices past the used quads would read past the vertex buffer, which holds only those.
    if (start >= m_uTotalQuads)
        return;
    // With 10 used quads, start 7 and count 5, only 3 are drawn.
    count = std::min(count, m_uTotalQuads - start);
    if (count == 0)
        return;

    lkGLBindTexture2D(m_pTexture ? m_pTexture->getName() : 0);

    // Only the changed quads that are drawn go up, into the storage the buffer has: new storage each
    // time (orphaning) costs the driver far more than the copy. Changes past the used quads wait.
    if (m_uTotalQuads > m_uBufferQuads) {
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        // Fresh storage at the full capacity holds every quad, so the changed run is moot.
        glBufferData(GL_ARRAY_BUFFER, kQuadBytes * m_uCapacity, m_pQuads, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_uBufferQuads = m_uCapacity;
        m_uChangedFrom = m_uChangedTo = 0;
    } else {
        uploadChanged(0, m_uTotalQuads);
    }
    // Cleared even though changes past the used quads may still be pending.
    m_bDirty = false;

    // Binding the object brings the attribute arrays and the element buffer. With 16-bit indices,
    // start 3 and count 2, the draw reads 12 indices from byte 36.
    lkGLBindVAO(m_uVAOname);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6),
        m_pWideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const GLvoid*>(start * indexBytesPerQuad()));
    ++g_uNumberOfDraws;
}

} // namespace lark
