/*
 * Gives each child particle system a range of the atlas's quads, ranges lying one after another in
 * child order, each as long as the child's total particles. addChild puts the child at its z
 * position among the children and then opens its range through insertRange, which checks the
 * addressable limit, makes room and recomputes every start index. removeChild, resizeRange and
 * reorderChild shrink, grow or move a range and then recompute the indexes the same way. visit
 * draws the whole atlas in one call and never visits the children. Children write into the atlas
 * while their batch node is set, and the batch clears it when they leave or when it is destroyed.
 */
#include "nodes/LKParticleBatchNode.h"

#include "base/LKArray.h"
#include "base/mxmath/mxGLMatrix.h"
#include "nodes/LKParticleSystem.h"
#include "platform/LKCommon.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKGrid.h"

#include <algorithm>

namespace lark {

namespace {

// The cast is unchecked; addChild lets only particle systems in. The index must be below the
// children count.
inline LKParticleSystem* systemAt(LKArray* children, unsigned int index)
{
    return static_cast<LKParticleSystem*>(children->data->arr[index]);
}

} // namespace

// The atlas stays null until an init succeeds, and most methods check for it.
LKParticleBatchNode::LKParticleBatchNode()
    : m_pTextureAtlas(nullptr)
    , m_tBlendFunc(kLKBlendFuncPremultiplied)
{
}

LKParticleBatchNode::~LKParticleBatchNode()
{
    // Children that outlive the batch must not keep writing into its atlas.
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i)
        systemAt(m_pChildren, i)->setBatchNode(nullptr);
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
}

// When init fails, the half-made batch is released and null is returned.
LKParticleBatchNode* LKParticleBatchNode::createWithTexture(LKTexture2D* texture, unsigned int capacity)
{
    LKParticleBatchNode* batch = new LKParticleBatchNode();
    if (batch->initWithTexture(texture, capacity)) {
        batch->autorelease();
        return batch;
    }
    batch->release();
    return nullptr;
}

LKParticleBatchNode* LKParticleBatchNode::create(const char* imageFile, unsigned int capacity)
{
    LKParticleBatchNode* batch = new LKParticleBatchNode();
    if (batch->initWithFile(imageFile, capacity)) {
        batch->autorelease();
        return batch;
    }
    batch->release();
    return nullptr;
}

bool LKParticleBatchNode::initWithFile(const char* imageFile, unsigned int capacity)
{
    // A null file name gives a null texture, and the atlas init decides whether that fails.
    LKTexture2D* texture = imageFile ? LKTextureCache::sharedTextureCache()->addImage(imageFile) : nullptr;
    return initWithTexture(texture, capacity);
}

bool LKParticleBatchNode::initWithTexture(LKTexture2D* texture, unsigned int capacity)
{
    // The new atlas replaces the held one only once it has initialised; on failure the old atlas
    // stays.
    LKTextureAtlas* atlas = new LKTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
    m_pTextureAtlas = atlas;
    // Particles have no depth, as in their own buffers.
    m_pTextureAtlas->setFeedsVertexZ(false);
    // The capacity also sizes a new children array.
    if (!m_pChildren)
        m_pChildren = new LKArray(capacity);
    m_tBlendFunc = kLKBlendFuncPremultiplied;
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    return true;
}

// Children

unsigned int LKParticleBatchNode::positionForZOrder(int zOrder)
{
    // The position is the first child with a greater z. For children with z 0, 1, 1 and 3 and a
    // zOrder of 1, the result is 3, after both 1s.
    const unsigned int count = m_pChildren ? m_pChildren->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        if (systemAt(m_pChildren, i)->getZOrder() > zOrder)
            return i;
    }
    return count;
}

void LKParticleBatchNode::addChild(LKNode* child, int zOrder, int tag)
{
    // Refuses a child that already has a parent, the batch itself or an ancestor, and any child
    // before an atlas exists.
    if (!child || child->getParent() || isAncestorOrSelf(child) || !m_pTextureAtlas)
        return;
    LKParticleSystem* system = dynamic_cast<LKParticleSystem*>(child);
    if (!system) {
        LKLog("LKParticleBatchNode: only particle systems can be children");
        return;
    }
    // The whole range must fit within the addressable limit before anything is changed.
    if (!canGrowBy(system->getTotalParticles(), system->getTotalParticles()))
        return;

    if (!m_pChildren)
        m_pChildren = new LKArray(4);
    // Only a child joining an empty batch sets the blend function.
    if (m_pChildren->count() == 0)
        setBlendFunc(system->getBlendFunc());

    // The child is inserted by hand at its z position, so the array order is the order the ranges
    // follow.
    const unsigned int position = positionForZOrder(zOrder);
    m_pChildren->insertObject(child, position);
    child->setTag(tag);
    child->_setZOrder(zOrder);
    child->setParent(this);
    if (m_bRunning) {
        // The extra reference keeps the child alive if onEnter takes it out.
        child->retain();
        child->onEnter();
        child->onEnterTransitionDidFinish();
        child->release();
    }
    // Scripts run by onEnter may have taken it out again.
    if (child->getParent() != this)
        return;

    unsigned int atlasIndex = 0;
    const unsigned int at = m_pChildren->indexOfObject(child);
    // The range starts where the previous child's range ends: a child after one at 100 with 50
    // particles starts at 150; the first child starts at 0.
    if (at > 0) {
        LKParticleSystem* previous = systemAt(m_pChildren, at - 1);
        atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
    }
    // A range that cannot be opened takes the child back out of the tree, without cleanup. The
    // batch node is set only once the range exists.
    if (!insertRange(system, atlasIndex)) {
        LKNode::removeChild(child, false);
        return;
    }
    system->setBatchNode(this);
}

void LKParticleBatchNode::insertChild(LKParticleSystem* system, unsigned int index)
{
    insertRange(system, index);
}

bool LKParticleBatchNode::canGrowBy(unsigned int quads, unsigned int particles)
{
    const unsigned int limit = LKTextureAtlas::getMaxQuads();
    const unsigned int used = m_pTextureAtlas->getTotalQuads();
    // Checking used <= limit first keeps limit - used from wrapping. With a limit of 1000 and 900
    // used, 100 quads fit and 101 do not.
    if (used <= limit && quads <= limit - used)
        return true;
    LKLog(
        "LKParticleBatchNode: a system of %u particles would take the batch past %u quads", particles, limit);
    return false;
}

bool LKParticleBatchNode::makeRoom(unsigned int index, unsigned int particles)
{
    const unsigned int used = m_pTextureAtlas->getTotalQuads();
    // The capacity grows exactly to the quads needed, and only when it is short.
    if (used + particles > m_pTextureAtlas->getCapacity()) {
        if (!m_pTextureAtlas->resizeCapacity(used + particles)) {
            LKLog("LKParticleBatchNode: the atlas cannot grow to %u quads", used + particles);
            return false;
        }
    }
    // The ranges behind the index move up; what they leave is cleared.
    if (index < used)
        m_pTextureAtlas->moveQuadsFromIndex(index, index + particles);
    m_pTextureAtlas->fillWithEmptyQuadsFromIndex(index, particles);
    m_pTextureAtlas->increaseTotalQuadsWith(particles);
    return true;
}

bool LKParticleBatchNode::insertRange(LKParticleSystem* system, unsigned int index)
{
    if (!system || !m_pTextureAtlas)
        return false;
    const unsigned int used = m_pTextureAtlas->getTotalQuads();
    // An index equal to the quads used appends the range.
    if (index > used) {
        LKLog("LKParticleBatchNode: atlas index %u is past the %u quads of the batch", index, used);
        return false;
    }
    const unsigned int particles = system->getTotalParticles();
    if (!canGrowBy(particles, particles) || !makeRoom(index, particles))
        return false;
    system->setAtlasIndex(index);
    // The recompute sets every start index from the child order, including this system's.
    updateAllAtlasIndexes();
    return true;
}

bool LKParticleBatchNode::resizeRange(LKParticleSystem* system, unsigned int totalParticles)
{
    // There is nothing to resize for a system that is not a child.
    if (!system || system->getParent() != this || !m_pTextureAtlas)
        return true;
    const unsigned int used = m_pTextureAtlas->getTotalQuads();
    // Clamping to the quads used keeps the range inside the atlas and keeps used - start from
    // wrapping.
    const unsigned int start = std::min(system->getAtlasIndex(), used);
    const unsigned int current = std::min(system->getTotalParticles(), used - start);
    if (totalParticles > current) {
        const unsigned int extra = totalParticles - current;
        // The extra room opens at the end of the current range, so the ranges behind it move up.
        if (!canGrowBy(extra, totalParticles) || !makeRoom(start + current, extra))
            return false;
    } else if (totalParticles < current) {
        // The ranges behind move down; the quads they leave at the end are cleared.
        const unsigned int fewer = current - totalParticles;
        // For example, with a start of 100, 50 current and 30 wanted, quads 130 to 149 go, the
        // ranges behind move down 20, and the 20 freed at the end are cleared.
        m_pTextureAtlas->removeQuadsAtIndex(start + totalParticles, fewer);
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getTotalQuads(), fewer);
    }
    // The system starts its particles afresh: none of its old quads may stay on screen.
    m_pTextureAtlas->fillWithEmptyQuadsFromIndex(start, totalParticles);
    m_pTextureAtlas->setDirty(true);
    // The system's total has not changed yet, so the coming total is passed for it.
    updateAllAtlasIndexes(system, totalParticles);
    return true;
}

void LKParticleBatchNode::removeChild(LKNode* child, bool cleanup)
{
    if (!child || child->getParent() != this)
        return;
    // Every child is a particle system, since addChild lets no other in.
    LKParticleSystem* system = static_cast<LKParticleSystem*>(child);
    // Alive until the removal is complete: the children array may hold the last reference.
    system->retain();
    LKNode::removeChild(child, cleanup);

    const unsigned int used = m_pTextureAtlas ? m_pTextureAtlas->getTotalQuads() : 0;
    // The system still holds its old atlas index here, so its range can be found after the tree
    // removal.
    const unsigned int start = std::min(system->getAtlasIndex(), used);
    const unsigned int particles = std::min(system->getTotalParticles(), used - start);
    if (m_pTextureAtlas) {
        m_pTextureAtlas->removeQuadsAtIndex(start, particles);
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getTotalQuads(), particles);
    }
    // The system draws by itself again, and the remaining children close the gap.
    system->setBatchNode(nullptr);
    updateAllAtlasIndexes();
    system->release();
}

void LKParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Children are detached before the tree removal may release them; the quads are dropped
    // afterwards.
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i)
        systemAt(m_pChildren, i)->setBatchNode(nullptr);
    LKNode::removeAllChildrenWithCleanup(cleanup);
    if (m_pTextureAtlas)
        m_pTextureAtlas->removeAllQuads();
}

void LKParticleBatchNode::reorderChild(LKNode* child, int zOrder)
{
    if (!child || child->getParent() != this || zOrder == child->getZOrder())
        return;
    LKParticleSystem* system = static_cast<LKParticleSystem*>(child);

    if (m_pChildren->count() > 1) {
        const unsigned int oldPosition = m_pChildren->indexOfObject(child);
        unsigned int newPosition = positionForZOrder(zOrder);
        // Taking the child out of an earlier slot shifts later slots down by one. For children
        // with z 0 (this one), 2 and 5 and a new z of 3, position 2 becomes 1, which gives the
        // order 2, 3, 5.
        if (oldPosition < newPosition)
            --newPosition;
        if (oldPosition != newPosition) {
            child->retain();
            m_pChildren->removeObjectAtIndex(oldPosition);
            m_pChildren->insertObject(child, newPosition);
            child->release();

            // The old start is read before the recompute overwrites it, so that the block of quads
            // can be moved to the new start.
            const unsigned int oldAtlasIndex = system->getAtlasIndex();
            updateAllAtlasIndexes();
            if (m_pTextureAtlas)
                m_pTextureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(), system->getAtlasIndex());
            // The system refreshes its quads at their new place.
            system->updateWithNoTime();
        }
    }
    // A lone child only changes its z.
    child->_setZOrder(zOrder);
}

void LKParticleBatchNode::updateAllAtlasIndexes(LKParticleSystem* resized, unsigned int resizedTotal)
{
    unsigned int index = 0;
    // For totals 50, 30 and 20, the starts become 0, 50 and 80.
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        LKParticleSystem* system = systemAt(m_pChildren, i);
        system->setAtlasIndex(index);
        index += system == resized ? resizedTotal : system->getTotalParticles();
    }
}

void LKParticleBatchNode::disableParticle(unsigned int particleIndex)
{
    if (!m_pTextureAtlas || particleIndex >= m_pTextureAtlas->getTotalQuads())
        return;
    // Zeroing x and y at all four corners makes a degenerate quad; its colours and texture
    // coordinates stay as they were.
    lkV3F_C4B_T2F_Quad* quad = m_pTextureAtlas->getQuadsAt(particleIndex, 1);
    quad->br.vertices.x = quad->br.vertices.y = 0;
    quad->tr.vertices.x = quad->tr.vertices.y = 0;
    quad->tl.vertices.x = quad->tl.vertices.y = 0;
    quad->bl.vertices.x = quad->bl.vertices.y = 0;
}

// Drawing

void LKParticleBatchNode::draw()
{
    // With nothing to draw or no shader, no GL state is touched.
    if (!m_pTextureAtlas || m_pTextureAtlas->getTotalQuads() == 0 || !m_pShaderProgram)
        return;
    lkGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    lkGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    m_pTextureAtlas->drawQuads();
}

void LKParticleBatchNode::visit()
{
    visitFrame([](LKNode& node, LKGridBase* grid) {
        // When visitFrame passes a grid, the ancestors' transforms are applied first.
        if (grid)
            node.transformAncestors();
        node.transform();
        node.draw();
    });
}

// Texture and blending

LKTexture2D* LKParticleBatchNode::getTexture()
{
    // Null before an atlas exists.
    return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
}

void LKParticleBatchNode::setTexture(LKTexture2D* texture)
{
    if (!m_pTextureAtlas)
        return;
    m_pTextureAtlas->setTexture(texture);
    // Straight alpha replaces the blend function only while it is still the premultiplied default;
    // a custom blend function is kept.
    if (texture && !texture->hasPremultipliedAlpha() && m_tBlendFunc.src == kLKBlendFuncPremultiplied.src
        && m_tBlendFunc.dst == kLKBlendFuncPremultiplied.dst)
        m_tBlendFunc = kLKBlendFuncStraight;
}

void LKParticleBatchNode::setBlendFunc(lkBlendFunc blendFunc)
{
    m_tBlendFunc = blendFunc;
}

lkBlendFunc LKParticleBatchNode::getBlendFunc()
{
    return m_tBlendFunc;
}

LKTextureAtlas* LKParticleBatchNode::getTextureAtlas()
{
    return m_pTextureAtlas;
}

void LKParticleBatchNode::setTextureAtlas(LKTextureAtlas* textureAtlas)
{
    // Retaining before releasing keeps the atlas alive when the same atlas is set again.
    if (textureAtlas)
        textureAtlas->retain();
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
    m_pTextureAtlas = textureAtlas;
}

} // namespace lark
