/*
 * Turns each particle of the base system into one textured, coloured square and draws all of them.
 * A self-drawing system owns a quad array and one index array, which is 16-bit or, above the atlas
 * quad cap, 32-bit. Both are copied into one vertex buffer and one index buffer recorded in a
 * vertex array object. During a step, updateQuadWithParticle fills the quads, postStep uploads
 * them and draw makes one indexed call for the m_uParticleIdx quads written. Under a batch node
 * the quads live in the batch's atlas from m_uAtlasIndex onwards, and the system's own arrays and
 * buffers are freed. The texture rectangle is kept in points so that it can be applied again
 * whenever quads are made afresh.
 */
#include "nodes/LKParticleSystemQuad.h"

#include "nodes/LKParticleBatchNode.h"
#include "platform/LKCommon.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKSpriteFrame.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/lkGLExtensions.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lark {

namespace {

const float kDegreesToRadians = 0.017453292f;
const size_t kQuadBytes = sizeof(lkV3F_C4B_T2F_Quad);

// A colour component as a byte, truncated; never from a value that is not a finite number in range.
inline GLubyte colourByte(float value)
{
    // Example: 0.5 scales to 127.5 and truncates to 127, 1.2 clamps to 255, and a negative value
    // gives 0.
    const float scaled = value * 255.0f;
    // The negated test also sends NaN to 0, since every comparison with NaN is false.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<GLubyte>(scaled);
}

} // namespace

// Zero names and null arrays mean that nothing exists yet; deleteBuffers, freeMemory and draw all
// test for them, so a system that was never initialised is skipped and destroyed without GL calls.
LKParticleSystemQuad::LKParticleSystemQuad()
    : m_pQuads(nullptr)
    , m_pIndices(nullptr)
    , m_pWideIndices(nullptr)
    , m_uVAOname(0)
    , m_pBuffersVBO { 0, 0 }
    , m_tTextureRect(LKRectZero)
{
}

LKParticleSystemQuad::~LKParticleSystemQuad()
{
    // Both calls accept members that are already empty, so a system whose initialisation failed
    // part-way is destroyed the same way.
    freeMemory();
    deleteBuffers();
}

LKParticleSystemQuad* LKParticleSystemQuad::create()
{
    // createWith autoreleases the system when init succeeds, and otherwise destroys it and returns
    // null.
    return createWith<LKParticleSystemQuad>([](LKParticleSystemQuad* system) { return system->init(); });
}

LKParticleSystemQuad* LKParticleSystemQuad::create(const char* plistFile)
{
    return createWith<LKParticleSystemQuad>(
        [plistFile](LKParticleSystemQuad* system) { return system->initWithFile(plistFile); });
}

LKParticleSystemQuad* LKParticleSystemQuad::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleSystemQuad>([numberOfParticles](LKParticleSystemQuad* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

// Example: 20,000 particles without wide-index support give LKTextureAtlas::kMaxQuads plus a log
// line, while any count up to that cap, or any count with wide indices, is returned unchanged.
unsigned int LKParticleSystemQuad::drawableCount(unsigned int requested)
{
    if (requested <= LKTextureAtlas::kMaxQuads || LKTextureAtlas::supportsWideIndices())
        return requested;
    LKLog("LKParticleSystemQuad: %u particles need 32-bit indices, which the driver does not draw; the pool "
          "holds %u",
        requested, static_cast<unsigned int>(LKTextureAtlas::kMaxQuads));
    return LKTextureAtlas::kMaxQuads;
}

bool LKParticleSystemQuad::initWithTotalParticles(unsigned int numberOfParticles)
{
    // A refused count fails before the base makes any pool, and this path releases the system
    // itself.
    if (!acceptsParticleCount(numberOfParticles)) {
        releaseAfterFailedInit();
        return false;
    }
    // The base may release this system when its pool is refused: nothing of it is touched after.
    if (!LKParticleSystem::initWithTotalParticles(drawableCount(numberOfParticles)))
        return false;
    // allocMemory returns true without arrays while batched, so only a self-drawing system can
    // fail here.
    if (!allocMemory()) {
        LKLog("LKParticleSystemQuad: no memory for the quads of %u particles", m_uTotalParticles);
        // Updates are stopped before the release so that no scheduled step reaches a system
        // without quads.
        unscheduleUpdate();
        releaseAfterFailedInit();
        return false;
    }
    // The indices must be filled before setupVBOandVAO copies them into the static index buffer.
    initIndices();
    setupVBOandVAO();
    // A batch clears the range of a system made afresh in it.
    if (m_pBatchNode && m_pTexture)
        initTexCoordsWithRect(m_tTextureRect);
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    return true;
}

bool LKParticleSystemQuad::allocMemory()
{
    // Earlier arrays are freed first, so calling this again, for example when leaving a batch,
    // keeps nothing old.
    freeMemory();
    if (m_pBatchNode)
        return true;
    // At least one of each, so that a system of no particles still has its arrays.
    const size_t count = std::max(1u, m_uAllocatedParticles);
    m_pQuads = static_cast<lkV3F_C4B_T2F_Quad*>(std::calloc(count, kQuadBytes));
    // The index width follows the allocated count, and freeMemory has nulled both pointers, so
    // after a success exactly one index pointer is non-null.
    if (m_uAllocatedParticles > LKTextureAtlas::kMaxQuads)
        m_pWideIndices = static_cast<unsigned int*>(std::calloc(count, 6 * sizeof(GLuint)));
    else
        m_pIndices = static_cast<unsigned short*>(std::calloc(count, 6 * sizeof(GLushort)));
    if (m_pQuads && (m_pIndices || m_pWideIndices))
        return true;
    // A partial allocation is undone, so all three pointers are null again on failure.
    freeMemory();
    return false;
}

void LKParticleSystemQuad::freeMemory()
{
    std::free(m_pQuads);
    std::free(m_pIndices);
    std::free(m_pWideIndices);
    m_pQuads = nullptr;
    m_pIndices = nullptr;
    m_pWideIndices = nullptr;
}

// Six indices per allocated quad go into whichever index array exists; with neither (batched, or
// allocation failed) nothing is written.
void LKParticleSystemQuad::initIndices()
{
    if (m_pWideIndices)
        LKTextureAtlas::fillQuadIndices(m_pWideIndices, m_uAllocatedParticles);
    else if (m_pIndices)
        LKTextureAtlas::fillQuadIndices(m_pIndices, m_uAllocatedParticles);
}

void LKParticleSystemQuad::deleteBuffers()
{
    // Both names came from one glGenBuffers call and are deleted together.
    if (m_pBuffersVBO[0] || m_pBuffersVBO[1]) {
        glDeleteBuffers(2, m_pBuffersVBO);
        m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
    }
    if (m_uVAOname) {
        lkGLDeleteVertexArrays(1, &m_uVAOname);
        m_uVAOname = 0;
        // GL may hand the name to the next vertex array object; the cache must not think it bound.
        lkGLBindVAO(0);
    }
}

void LKParticleSystemQuad::setupVBOandVAO()
{
    deleteBuffers();
    // Without own quads (batched) or when lkGLLoadExtensions fails, no buffers are made,
    // m_uVAOname stays 0 and draw returns early.
    if (!m_pQuads || !lkGLLoadExtensions())
        return;

    lkGLGenVertexArrays(1, &m_uVAOname);
    lkGLBindVAO(m_uVAOname);
    glGenBuffers(2, m_pBuffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    // Sized for every allocated quad, e.g. 150 particles take 150 × kQuadBytes, although postStep
    // later uploads only m_uTotalParticles of them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuadBytes * m_uAllocatedParticles), m_pQuads,
        GL_DYNAMIC_DRAW);
    // The z of each vertex is not fed.
    LKTextureAtlas::setQuadVertexAttributes(2);

    // The element buffer binding is stored in the bound vertex array object, so draw only has to
    // bind the VAO.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    if (m_pWideIndices)
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(6 * sizeof(GLuint) * m_uAllocatedParticles),
            m_pWideIndices, GL_STATIC_DRAW);
    else
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
            static_cast<GLsizeiptr>(6 * sizeof(GLushort) * m_uAllocatedParticles), m_pIndices, GL_STATIC_DRAW);

    // The VAO is unbound before the element buffer so that clearing the element binding does not
    // remove it from the VAO.
    lkGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// count starts at 0, so every early return reports an empty range.
lkV3F_C4B_T2F_Quad* LKParticleSystemQuad::quadRange(unsigned int* count)
{
    *count = 0;
    if (!m_pBatchNode) {
        *count = m_pQuads ? m_uTotalParticles : 0;
        return m_pQuads;
    }
    LKTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
    if (!atlas || m_uAtlasIndex >= atlas->getCapacity())
        return nullptr;
    // Never past the atlas, whatever the system's total became after it joined the batch.
    *count = std::min(m_uTotalParticles, atlas->getCapacity() - m_uAtlasIndex);
    return atlas->getQuads() + m_uAtlasIndex;
}

// Texture

void LKParticleSystemQuad::initTexCoordsWithRect(const LKRect& pointRect)
{
    m_tTextureRect = pointRect;
    // Example: at a content scale of 2, a rectangle 32 points wide at x 0 on a 64-pixel-wide
    // texture maps to left 0 and right 1.
    const float scale = LKDirector::sharedDirector()->getContentScaleFactor();
    const LKRect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
        pointRect.size.height * scale);

    // Without a texture, the rectangle's own point size is the divisor.
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (m_pTexture) {
        wide = static_cast<float>(m_pTexture->getPixelsWide());
        high = static_cast<float>(m_pTexture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    // The image's first row is its top.
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    unsigned int count = 0;
    lkV3F_C4B_T2F_Quad* quads = quadRange(&count);
    for (unsigned int i = 0; i < count; ++i) {
        quads[i].bl.texCoords = { left, bottom };
        quads[i].br.texCoords = { right, bottom };
        quads[i].tl.texCoords = { left, top };
        quads[i].tr.texCoords = { right, top };
    }
}

void LKParticleSystemQuad::setTexture(LKTexture2D* texture)
{
    if (!texture) {
        LKParticleSystem::setTexture(nullptr);
        return;
    }
    const LKSize& size = texture->getContentSize();
    setTextureWithRect(texture, LKRect(0, 0, size.width, size.height));
}

void LKParticleSystemQuad::setTextureWithRect(LKTexture2D* texture, const LKRect& rect)
{
    // The base setter runs only when the GL name changes, so the same texture with a new rectangle
    // only remaps coordinates.
    if (!m_pTexture || !texture || texture->getName() != m_pTexture->getName())
        LKParticleSystem::setTexture(texture);
    initTexCoordsWithRect(rect);
}

void LKParticleSystemQuad::setDisplayFrame(LKSpriteFrame* spriteFrame)
{
    LKTexture2D* texture = spriteFrame ? spriteFrame->getTexture() : nullptr;
    if (!texture)
        return;
    // GL names are compared, so a frame on the current texture leaves its coordinates untouched.
    if (!m_pTexture || texture->getName() != m_pTexture->getName())
        setTexture(texture);
}

// Quads

void LKParticleSystemQuad::updateQuadWithParticle(sLKParticle* particle, const LKPoint& newPosition)
{
    if (!particle)
        return;
    lkV3F_C4B_T2F_Quad* quad = nullptr;
    // Batched: the quad sits at the system's offset in the atlas plus the particle's own atlas
    // index.
    if (m_pBatchNode) {
        LKTextureAtlas* atlas = m_pBatchNode->getTextureAtlas();
        // Only this quad counts as changed; null past the atlas.
        quad = atlas ? atlas->getQuadsAt(m_uAtlasIndex + particle->atlasIndex, 1) : nullptr;
        if (!quad)
            return;
    } else {
        // Self-drawing: quads are written in update order at m_uParticleIdx, so draw covers
        // exactly the first m_uParticleIdx quads.
        if (!m_pQuads || m_uParticleIdx >= m_uAllocatedParticles)
            return;
        quad = m_pQuads + m_uParticleIdx;
    }

    const lkColor4F& c = particle->color;
    // With opacity-modified RGB each channel is multiplied by alpha, e.g. r 1 and a 0.5 give 127
    // for both r and a.
    const lkColor4B colour = m_bOpacityModifyRGB
        ? lkColor4B { colourByte(c.r * c.a), colourByte(c.g * c.a), colourByte(c.b * c.a), colourByte(c.a) }
        : lkColor4B { colourByte(c.r), colourByte(c.g), colourByte(c.b), colourByte(c.a) };
    quad->bl.colors = colour;
    quad->br.colors = colour;
    quad->tl.colors = colour;
    quad->tr.colors = colour;

    const float half = particle->size * 0.5f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    // Example: rotation 90 gives r = -π/2, cos 0 and sin -1, so bl moves to (x - half, y + half),
    // the top-left corner, which is a clockwise quarter turn.
    if (particle->rotation != 0) {
        // A positive rotation turns the square clockwise on screen.
        const float r = -particle->rotation * kDegreesToRadians;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        quad->bl.vertices.x = -half * cr + half * sr + x;
        quad->bl.vertices.y = -half * sr - half * cr + y;
        quad->br.vertices.x = half * cr + half * sr + x;
        quad->br.vertices.y = half * sr - half * cr + y;
        quad->tr.vertices.x = half * cr - half * sr + x;
        quad->tr.vertices.y = half * sr + half * cr + y;
        quad->tl.vertices.x = -half * cr - half * sr + x;
        quad->tl.vertices.y = -half * sr + half * cr + y;
    } else {
        quad->bl.vertices.x = x - half;
        quad->bl.vertices.y = y - half;
        quad->br.vertices.x = x + half;
        quad->br.vertices.y = y - half;
        quad->tl.vertices.x = x - half;
        quad->tl.vertices.y = y + half;
        quad->tr.vertices.x = x + half;
        quad->tr.vertices.y = y + half;
    }
}

void LKParticleSystemQuad::postStep()
{
    // Only a self-drawing system with a vertex buffer uploads, and each step sends
    // m_uTotalParticles quads from offset 0.
    if (!m_pBuffersVBO[0] || !m_pQuads)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuadBytes * m_uTotalParticles), m_pQuads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void LKParticleSystemQuad::draw()
{
    // Nothing without a texture, without buffers (a system that was never initialised) or with no
    // particle updated.
    if (!m_pTexture || !m_uVAOname || m_uParticleIdx == 0 || !m_pShaderProgram)
        return;
    lkGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    lkGLBindTexture2D(m_pTexture->getName());
    lkGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    lkGLBindVAO(m_uVAOname);
    // Six indices per quad for its two triangles, typed as the allocated index array, e.g. 40
    // updated particles give 240 indices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_uParticleIdx * 6),
        m_pWideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    ++g_uNumberOfDraws;
}

// Batching and size

void LKParticleSystemQuad::setBatchNode(LKParticleBatchNode* batchNode)
{
    if (m_pBatchNode == batchNode)
        return;
    // The old batch is kept because its texture is needed after the base has switched batches.
    LKParticleBatchNode* oldBatch = m_pBatchNode;
    LKParticleSystem::setBatchNode(batchNode);

    if (!batchNode) {
        // Self-drawing again: own quads with the batch's texture mapped whole.
        if (!allocMemory())
            LKLog("LKParticleSystemQuad: no memory for the quads of %u particles", m_uAllocatedParticles);
        initIndices();
        // oldBatch is not null here, because an equal batch returned early, so leaving one means
        // there was one.
        if (LKTexture2D* texture = oldBatch->getTexture())
            setTexture(texture);
        else if (m_pTexture)
            initTexCoordsWithRect(m_tTextureRect);
        // The buffers come last, after the indices and texture coordinates they copy are in the
        // arrays.
        setupVBOandVAO();
    } else if (!oldBatch) {
        // The quads move into the batch's atlas, within its capacity.
        LKTextureAtlas* atlas = batchNode->getTextureAtlas();
        // Only a move from self-drawing into a batch copies quads; a move from one batch to
        // another copies nothing.
        if (atlas && m_pQuads && m_uAtlasIndex < atlas->getCapacity()) {
            const unsigned int count = std::min(m_uTotalParticles, atlas->getCapacity() - m_uAtlasIndex);
            std::memcpy(atlas->getQuads() + m_uAtlasIndex, m_pQuads, count * kQuadBytes);
        }
        // From here on, quadRange and updateQuadWithParticle write the atlas instead of own
        // arrays.
        freeMemory();
        deleteBuffers();
    }
}

void LKParticleSystemQuad::setTotalParticles(unsigned int totalParticles)
{
    if (!acceptsParticleCount(totalParticles))
        return;
    totalParticles = drawableCount(totalParticles);
    const unsigned int before = m_uTotalParticles;

    // Growing beyond the allocation needs new particles and, when self-drawing, new quads and
    // indices.
    if (totalParticles > m_uAllocatedParticles) {
        // Everything is made first, so that a failure leaves the system as it was.
        sLKParticle* particles = new (std::nothrow) sLKParticle[totalParticles]();
        lkV3F_C4B_T2F_Quad* quads = nullptr;
        void* indices = nullptr;
        if (!m_pBatchNode) {
            quads = static_cast<lkV3F_C4B_T2F_Quad*>(std::calloc(totalParticles, kQuadBytes));
            indices = std::calloc(totalParticles,
                6 * (totalParticles > LKTextureAtlas::kMaxQuads ? sizeof(GLuint) : sizeof(GLushort)));
        }
        if (!particles || (!m_pBatchNode && (!quads || !indices))) {
            LKLog("LKParticleSystemQuad: no memory for %u particles", totalParticles);
            delete[] particles;
            std::free(quads);
            std::free(indices);
            return;
        }
        // The batch makes room last: nothing can fail after it did.
        if (!followTotalInBatch(totalParticles)) {
            delete[] particles;
            return;
        }

        delete[] m_pParticles;
        m_pParticles = particles;
        m_uAllocatedParticles = totalParticles;
        m_uTotalParticles = totalParticles;
        if (!m_pBatchNode) {
            // freeMemory nulls both index pointers, so only the matching one is then set.
            freeMemory();
            m_pQuads = quads;
            if (totalParticles > LKTextureAtlas::kMaxQuads)
                m_pWideIndices = static_cast<unsigned int*>(indices);
            else
                m_pIndices = static_cast<unsigned short*>(indices);
            initIndices();
            // The new quads would otherwise all sample the texture's corner.
            if (m_pTexture)
                initTexCoordsWithRect(m_tTextureRect);
            setupVBOandVAO();
        }
        // The counters restart because the new particle array starts zeroed.
        m_uParticleCount = 0;
        m_uParticleIdx = 0;
    } else {
        // Shrinking, or growing within the allocation, keeps every array; only the total changes,
        // so postStep uploads fewer or more quads.
        if (!followTotalInBatch(totalParticles))
            return;
        m_uTotalParticles = totalParticles;
    }
    // The atlas indices are renumbered only when the total actually changed.
    if (m_pBatchNode && totalParticles != before) {
        numberAtlasIndices();
        // The batch cleared the range it resized, texture coordinates too.
        if (m_pTexture)
            initTexCoordsWithRect(m_tTextureRect);
    }
    // Every path that reaches here changed the pool or the total, so the emission restarts.
    resetSystem();
}

} // namespace lark
