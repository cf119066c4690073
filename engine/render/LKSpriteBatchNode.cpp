/*
 * Keeps a texture atlas whose quads stand for the sprites below this node, so draw can send them
 * all in one call. A sprite taken by addChild goes through appendChild, which gives it and each of
 * its sprite descendants the next atlas index and a quad, and flags the batch for reordering.
 * sortAllChildren then walks the tree in z order (negative-z children, the sprite, then the other
 * children) and swaps descendants entries and quads until position i holds quad i again.
 * insertChild and removeSpriteFromAtlas shift the indexes of later entries to keep that pairing.
 * Sprites learn of the batch through setBatchNode and are detached on removal and destruction.
 */
#include "render/LKSpriteBatchNode.h"

#include "base/LKArray.h"
#include "base/mxmath/mxGLMatrix.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKSprite.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKGrid.h"

#include <climits>

namespace lark {

namespace {

// Null when the entry is not a sprite, so callers skip non-sprite children; i must be below the
// array's count.
inline LKSprite* spriteAt(LKArray* array, unsigned int i)
{
    return dynamic_cast<LKSprite*>(array->data->arr[i]);
}

inline unsigned int childCount(LKNode* node)
{
    LKArray* children = node->getChildren();
    return children ? children->count() : 0;
}

// The sprite and all its sprite descendants: the quads it takes in a batch.
unsigned int quadsNeeded(LKSprite* sprite)
{
    unsigned int count = 1;
    LKArray* children = sprite->getChildren();
    // Non-sprite children, with everything under them, take no quad. Example: a sprite with two
    // sprite children, one of which has one sprite child, needs 4.
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        if (LKSprite* child = spriteAt(children, i))
            count += quadsNeeded(child);
    }
    return count;
}

} // namespace

// The node comes back even when initWithTexture fails; it then has no atlas, draws nothing and
// refuses children.
LKSpriteBatchNode* LKSpriteBatchNode::createWithTexture(LKTexture2D* texture, unsigned int capacity)
{
    LKSpriteBatchNode* batchNode = new LKSpriteBatchNode();
    batchNode->initWithTexture(texture, capacity);
    batchNode->autorelease();
    return batchNode;
}

// A null file, or one the texture cache cannot load, leaves the node without an atlas, as in
// createWithTexture.
LKSpriteBatchNode* LKSpriteBatchNode::create(const char* file, unsigned int capacity)
{
    LKSpriteBatchNode* batchNode = new LKSpriteBatchNode();
    batchNode->initWithFile(file, capacity);
    batchNode->autorelease();
    return batchNode;
}

LKSpriteBatchNode::LKSpriteBatchNode()
    : m_pobTextureAtlas(nullptr)
    , m_blendFunc(kLKBlendFuncPremultiplied)
    , m_pobDescendants(nullptr)
{
}

LKSpriteBatchNode::~LKSpriteBatchNode()
{
    // Sprites that outlive the batch node must not keep pointers to it or its atlas.
    if (m_pobDescendants) {
        for (unsigned int i = 0; i < m_pobDescendants->count(); ++i)
            static_cast<LKSprite*>(m_pobDescendants->data->arr[i])->setBatchNode(nullptr);
        m_pobDescendants->release();
    }
    if (m_pobTextureAtlas)
        m_pobTextureAtlas->release();
}

bool LKSpriteBatchNode::init()
{
    // A fresh empty texture with capacity 0, which initWithTexture turns into kDefaultCapacity.
    LKTexture2D* texture = new LKTexture2D();
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool LKSpriteBatchNode::initWithFile(const char* file, unsigned int capacity)
{
    LKTexture2D* texture = file ? LKTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    return initWithTexture(texture, capacity);
}

bool LKSpriteBatchNode::initWithTexture(LKTexture2D* texture, unsigned int capacity)
{
    m_blendFunc = kLKBlendFuncPremultiplied;
    if (capacity == 0)
        capacity = kDefaultCapacity;

    // On a repeated init the old atlas and its quads go before a new one is made, while the
    // children and descendants arrays stay.
    if (m_pobTextureAtlas) {
        m_pobTextureAtlas->release();
        m_pobTextureAtlas = nullptr;
    }
    LKTextureAtlas* atlas = new LKTextureAtlas();
    // On failure the atlas stays null, which addChild, appendChild and draw check to refuse
    // children and skip drawing.
    bool ok = atlas->initWithTexture(texture, capacity);
    if (ok)
        m_pobTextureAtlas = atlas;
    else
        atlas->release();

    // Straight alpha blending for a texture whose colours are not premultiplied; otherwise the
    // premultiplied default set above stays.
    if (m_pobTextureAtlas && !m_pobTextureAtlas->getTexture()->hasPremultipliedAlpha())
        m_blendFunc = kLKBlendFuncStraight;

    // Initial room for newly made children and descendants arrays; arrays that already exist are
    // kept as they are.
    unsigned int room = ok ? capacity : 0;
    if (!m_pChildren)
        m_pChildren = new LKArray(room);
    if (!m_pobDescendants)
        m_pobDescendants = new LKArray(room);

    // The shader is set even when the atlas could not be made.
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    return ok;
}

// Texture protocol

LKTexture2D* LKSpriteBatchNode::getTexture()
{
    return m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr;
}

void LKSpriteBatchNode::setTexture(LKTexture2D* texture)
{
    // With no atlas there is nothing to hold the texture. The blend func only switches to straight
    // here; a premultiplied texture keeps the blend func already in place.
    if (!m_pobTextureAtlas || !texture)
        return;
    m_pobTextureAtlas->setTexture(texture);
    if (!texture->hasPremultipliedAlpha())
        m_blendFunc = kLKBlendFuncStraight;
}

void LKSpriteBatchNode::setBlendFunc(lkBlendFunc blendFunc)
{
    m_blendFunc = blendFunc;
}

lkBlendFunc LKSpriteBatchNode::getBlendFunc()
{
    return m_blendFunc;
}

// Children

void LKSpriteBatchNode::addChild(LKNode* child, int zOrder, int tag)
{
    // A node that already has a parent, or that is this node or one of its ancestors, would break
    // the tree, so it is ignored.
    if (!child || !m_pobTextureAtlas || child->getParent() || isAncestorOrSelf(child))
        return;
    LKSprite* sprite = dynamic_cast<LKSprite*>(child);
    if (!sprite || sprite->getTexture() != m_pobTextureAtlas->getTexture())
        return;
    // Refused whole when its quads would not fit in what the atlas can address.
    const unsigned int limit = LKTextureAtlas::getMaxQuads();
    // The first test keeps limit minus the total from wrapping below zero. Example: with a limit
    // of 100 and 98 quads in use, a sprite with one sprite child needs 2 and is taken; one with
    // two sprite children needs 3 and is refused.
    if (m_pobTextureAtlas->getTotalQuads() > limit
        || quadsNeeded(sprite) > limit - m_pobTextureAtlas->getTotalQuads())
        return;
    LKNode::addChild(child, zOrder, tag);
    // LKNode::addChild may still refuse the child; quads are made only when it was taken.
    if (child->getParent() == this)
        appendChild(sprite);
}

void LKSpriteBatchNode::reorderChild(LKNode* child, int zOrder)
{
    if (!child || child->getParent() != this || zOrder == child->getZOrder())
        return;
    LKNode::reorderChild(child, zOrder);
}

void LKSpriteBatchNode::removeChild(LKNode* child, bool cleanup)
{
    if (!child || child->getParent() != this)
        return;
    // The quads go first, while the sprite still has its atlas index and batch node; non-sprite
    // children have no quads.
    if (LKSprite* sprite = dynamic_cast<LKSprite*>(child))
        removeSpriteFromAtlas(sprite);
    LKNode::removeChild(child, cleanup);
}

void LKSpriteBatchNode::removeChildAtIndex(unsigned int index, bool cleanup)
{
    // An index outside the children is ignored.
    if (m_pChildren && index < m_pChildren->count())
        removeChild(static_cast<LKNode*>(m_pChildren->data->arr[index]), cleanup);
}

void LKSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Every descendant is detached before the base class drops the children, so none keeps a
    // pointer to this node; the descendants list and the atlas are then emptied together so they
    // stay paired.
    for (unsigned int i = 0; m_pobDescendants && i < m_pobDescendants->count(); ++i)
        static_cast<LKSprite*>(m_pobDescendants->data->arr[i])->setBatchNode(nullptr);
    LKNode::removeAllChildrenWithCleanup(cleanup);
    if (m_pobDescendants)
        m_pobDescendants->removeAllObjects();
    if (m_pobTextureAtlas)
        m_pobTextureAtlas->removeAllQuads();
}

// Sorting

void LKSpriteBatchNode::sortAllChildren()
{
    // Skipped unless the reorder flag is set, as appendChild does.
    if (!m_bReorderChildDirty)
        return;
    LKNode::sortAllChildren();
    if (m_pChildren && m_pChildren->count() > 0) {
        // Grandchildren are sorted first, so the walk below meets every level in z order.
        for (unsigned int i = 0; i < m_pChildren->count(); ++i)
            static_cast<LKNode*>(m_pChildren->data->arr[i])->sortAllChildren();
        // Indexes are handed out from 0 in tree order; updateAtlasIndex swaps entries and quads as
        // it goes. Non-sprite children and their subtrees get no index.
        int index = 0;
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (LKSprite* sprite = spriteAt(m_pChildren, i))
                updateAtlasIndex(sprite, &index);
        }
    }
    m_bReorderChildDirty = false;
}

void LKSpriteBatchNode::swap(int oldIndex, int newIndex)
{
    // Both indexes must lie inside the descendants list and the atlas quads.
    LKObject** entries = m_pobDescendants->data->arr;
    lkV3F_C4B_T2F_Quad* quads = m_pobTextureAtlas->getQuads();
    // Entry and quad move together so each position keeps its quad.
    std::swap(entries[oldIndex], entries[newIndex]);
    std::swap(quads[oldIndex], quads[newIndex]);
    // The sprite that moved away takes the place the other left.
    static_cast<LKSprite*>(entries[oldIndex])->setAtlasIndex(static_cast<unsigned int>(oldIndex));
}

void LKSpriteBatchNode::updateAtlasIndex(LKSprite* sprite, int* currentIndex)
{
    // Gives the sprite the next index and, when it sat elsewhere, swaps its entry and quad into
    // that slot; the swap happens only when both indexes lie inside the descendants list.
    auto place = [this, sprite, currentIndex]() {
        unsigned int oldIndex = sprite->getAtlasIndex();
        sprite->setAtlasIndex(static_cast<unsigned int>(*currentIndex));
        sprite->setOrderOfArrival(0);
        unsigned int count = m_pobDescendants->count();
        if (oldIndex != static_cast<unsigned int>(*currentIndex) && oldIndex < count
            && static_cast<unsigned int>(*currentIndex) < count)
            swap(static_cast<int>(oldIndex), *currentIndex);
        ++*currentIndex;
    };

    LKArray* children = sprite->getChildren();
    unsigned int count = children ? children->count() : 0;
    if (count == 0) {
        place();
        return;
    }
    bool needsPlace = true;
    // Children are sorted by z here, so a first child with z >= 0 means the sprite comes before
    // all of them.
    if (static_cast<LKNode*>(children->data->arr[0])->getZOrder() >= 0) {
        place();
        needsPlace = false;
    }
    for (unsigned int i = 0; i < children->count(); ++i) {
        LKSprite* child = spriteAt(children, i);
        if (!child)
            continue;
        // The sprite goes right before its first sprite child with z >= 0. Example: children with
        // z -1, 0 and 3 give the -1 child's subtree the first indexes, then the sprite, then the 0
        // and 3 subtrees.
        if (needsPlace && child->getZOrder() >= 0) {
            place();
            needsPlace = false;
        }
        updateAtlasIndex(child, currentIndex);
    }
    // Every sprite child had negative z, so the sprite goes after them all.
    if (needsPlace)
        place();
}

void LKSpriteBatchNode::reorderBatch(bool reorder)
{
    // Passing false, as addSpriteWithoutQuad does, keeps sortAllChildren from reassigning indexes.
    m_bReorderChildDirty = reorder;
}

// Atlas bookkeeping

bool LKSpriteBatchNode::growWhenFull()
{
    unsigned int capacity = m_pobTextureAtlas->getCapacity();
    if (m_pobTextureAtlas->getTotalQuads() < capacity)
        return true;
    const unsigned int limit = LKTextureAtlas::getMaxQuads();
    // At the limit the atlas cannot grow, and the caller gets false.
    if (capacity >= limit)
        return false;
    // Always grows by at least one: 0 becomes 1, 2 becomes 4, 29 becomes 40; capped at the limit.
    unsigned int grown = (capacity + 1) * 4 / 3;
    if (grown > limit)
        grown = limit;
    return m_pobTextureAtlas->resizeCapacity(grown);
}

void LKSpriteBatchNode::appendChild(LKSprite* sprite)
{
    if (!sprite || !m_pobTextureAtlas)
        return;
    // The sprite goes at the end; the flag lets the next sortAllChildren move it to its z-order
    // place.
    m_bReorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    // When the atlas cannot grow, the sprite and its children get no descendants entry or quad.
    if (!growWhenFull())
        return;

    m_pobDescendants->addObject(sprite);
    // Entry and quad take the same last position, so list position and atlas index stay equal.
    unsigned int index = m_pobDescendants->count() - 1;
    sprite->setAtlasIndex(index);
    m_pobTextureAtlas->insertQuad(&sprite->getQuad(), index);

    LKArray* children = sprite->getChildren();
    // Children follow their parent, each at the end, so the subtree lies in pre-order until the
    // next sort.
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        if (LKSprite* child = spriteAt(children, i))
            appendChild(child);
    }
}

void LKSpriteBatchNode::insertChild(LKSprite* sprite, unsigned int index)
{
    if (!sprite || !m_pobTextureAtlas)
        return;
    // An index past the end is clamped to an append.
    if (index > m_pobDescendants->count())
        index = m_pobDescendants->count();
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    if (!growWhenFull())
        return;
    m_pobTextureAtlas->insertQuad(&sprite->getQuad(), index);

    m_pobDescendants->insertObject(sprite, index);
    // Every entry after the inserted one moved up by one, so its atlas index follows.
    for (unsigned int i = index + 1; i < m_pobDescendants->count(); ++i) {
        LKSprite* later = static_cast<LKSprite*>(m_pobDescendants->data->arr[i]);
        later->setAtlasIndex(later->getAtlasIndex() + 1);
    }

    LKArray* children = sprite->getChildren();
    // Each sprite child goes where atlasIndexForChild places it relative to its parent and
    // siblings, which needs the parent already inserted.
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        if (LKSprite* child = spriteAt(children, i))
            insertChild(child, atlasIndexForChild(child, child->getZOrder()));
    }
}

void LKSpriteBatchNode::removeSpriteFromAtlas(LKSprite* sprite)
{
    if (!sprite || !m_pobTextureAtlas)
        return;
    // The quad is found by the sprite's atlas index, so that index must be current when this is
    // called.
    m_pobTextureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);

    unsigned int index = m_pobDescendants->indexOfObject(sprite);
    if (index < m_pobDescendants->count()) {
        // The array's reference goes; the parent still holds the sprite.
        m_pobDescendants->removeObjectAtIndex(index);
        // Later sprites move down by one, including this sprite's own descendants; the recursion
        // below then finds their quads at the lowered indexes.
        for (unsigned int i = index; i < m_pobDescendants->count(); ++i) {
            LKSprite* later = static_cast<LKSprite*>(m_pobDescendants->data->arr[i]);
            later->setAtlasIndex(later->getAtlasIndex() - 1);
        }
    }

    LKArray* children = sprite->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        if (LKSprite* child = spriteAt(children, i))
            removeSpriteFromAtlas(child);
    }
}

unsigned int LKSpriteBatchNode::rebuildIndexInOrder(LKSprite* sprite, unsigned int index)
{
    return rebuildIndexInOrder(static_cast<LKNode*>(sprite), index);
}

// Only atlas indexes change; quads and the descendants list stay put. Returns the next free index.
// Example: a sprite with childless sprite children at z -1 and 2, started at 4, gives the -1 child
// 4, itself 5, the 2 child 6, and returns 7.
unsigned int LKSpriteBatchNode::rebuildIndexInOrder(LKNode* node, unsigned int index)
{
    if (!node)
        return index;
    LKArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        LKSprite* child = spriteAt(children, i);
        // Non-sprite children and their subtrees take no index.
        if (child && child->getZOrder() < 0)
            index = rebuildIndexInOrder(static_cast<LKNode*>(child), index);
    }
    if (node != this) {
        if (LKSprite* sprite = dynamic_cast<LKSprite*>(node)) {
            sprite->setAtlasIndex(index);
            ++index;
        }
    }
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        LKSprite* child = spriteAt(children, i);
        if (child && child->getZOrder() >= 0)
            index = rebuildIndexInOrder(static_cast<LKNode*>(child), index);
    }
    return index;
}

// Follows the last child down to the deepest last sprite, whose index is the highest in the
// subtree when the subtree is laid out in z order; a non-sprite last child ends the walk. A null
// sprite gives 0.
unsigned int LKSpriteBatchNode::highestAtlasIndexInChild(LKSprite* sprite)
{
    while (sprite) {
        LKArray* children = sprite->getChildren();
        LKSprite* last
            = children && children->count() > 0 ? spriteAt(children, children->count() - 1) : nullptr;
        if (!last)
            return sprite->getAtlasIndex();
        sprite = last;
    }
    return 0;
}

// Follows the first child down instead, giving the lowest index under the same layout.
unsigned int LKSpriteBatchNode::lowestAtlasIndexInChild(LKSprite* sprite)
{
    while (sprite) {
        LKArray* children = sprite->getChildren();
        LKSprite* first = children && children->count() > 0 ? spriteAt(children, 0) : nullptr;
        if (!first)
            return sprite->getAtlasIndex();
        sprite = first;
    }
    return 0;
}

unsigned int LKSpriteBatchNode::atlasIndexForChild(LKSprite* sprite, int zOrder)
{
    // A sprite with no parent goes first.
    if (!sprite || !sprite->getParent())
        return 0;
    LKNode* parent = sprite->getParent();
    LKArray* brothers = parent->getChildren();
    unsigned int childIndex = brothers ? brothers->indexOfObject(sprite) : UINT_MAX;
    bool inBrothers = brothers && childIndex < brothers->count();
    LKSprite* previous = inBrothers && childIndex > 0 ? spriteAt(brothers, childIndex - 1) : nullptr;

    // A direct child of this node goes right after its previous sibling's subtree, or at 0 when it
    // is first or the previous sibling is not a sprite.
    if (parent == this) {
        if (!inBrothers || childIndex == 0)
            return 0;
        return previous ? highestAtlasIndexInChild(previous) + 1 : 0;
    }

    LKSprite* parentSprite = dynamic_cast<LKSprite*>(parent);
    if (!parentSprite)
        return 0;
    // The first sibling goes before its parent when its z is negative, taking the parent's index,
    // and otherwise right after it. Example: parent at 5, z -1 gives 5, z 2 gives 6.
    if (!inBrothers || childIndex == 0)
        return zOrder < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // A previous sibling on the same side of zero puts this sprite after that sibling's subtree; a
    // negative previous sibling with this z non-negative puts it right after the parent.
    if (previous
        && ((previous->getZOrder() < 0 && zOrder < 0) || (previous->getZOrder() >= 0 && zOrder >= 0)))
        return highestAtlasIndexInChild(previous) + 1;
    return parentSprite->getAtlasIndex() + 1;
}

void LKSpriteBatchNode::insertQuadFromSprite(LKSprite* sprite, unsigned int index)
{
    const unsigned int limit = LKTextureAtlas::getMaxQuads();
    // Indexes at or past the atlas limit are ignored.
    if (!sprite || !m_pobTextureAtlas || index >= limit)
        return;
    // Grows until the index is within capacity and one slot is free, in the same (capacity + 1) *
    // 4 / 3 steps as growWhenFull; returns with nothing inserted at the limit or when a resize
    // fails.
    while (index >= m_pobTextureAtlas->getCapacity()
        || m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        unsigned int capacity = m_pobTextureAtlas->getCapacity();
        if (capacity >= limit)
            return;
        unsigned int grown = (capacity + 1) * 4 / 3;
        if (grown > limit)
            grown = limit;
        if (!m_pobTextureAtlas->resizeCapacity(grown))
            return;
    }
    // Unlike appendChild, no descendants entry or child link is made; updateTransform is called at
    // once rather than waiting for draw.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    m_pobTextureAtlas->insertQuad(&sprite->getQuad(), index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

LKSpriteBatchNode* LKSpriteBatchNode::addSpriteWithoutQuad(LKSprite* sprite, unsigned int zOrder, int tag)
{
    // Returns this for chaining even when nothing is added.
    if (!sprite || sprite->getParent() || !m_pobDescendants)
        return this;
    // The z order doubles as the atlas index, and the entry goes before the first one whose index
    // is not below it, keeping the list sorted by index. Example: indexes 0, 2, 5 and zOrder 3 put
    // the sprite third.
    sprite->setAtlasIndex(zOrder);
    unsigned int i = 0;
    while (i < m_pobDescendants->count()
        && static_cast<LKSprite*>(m_pobDescendants->data->arr[i])->getAtlasIndex() < zOrder)
        ++i;
    m_pobDescendants->insertObject(sprite, i);
    // LKNode::addChild is called directly, so this class's texture and quad checks are skipped and
    // no quad is inserted.
    LKNode::addChild(sprite, static_cast<int>(zOrder), tag);
    // Clears the reorder flag so sortAllChildren keeps the indexes given here.
    reorderBatch(false);
    return this;
}

// Drawing

void LKSpriteBatchNode::draw()
{
    // Nothing to draw without quads or a shader.
    if (!m_pobTextureAtlas || m_pobTextureAtlas->getTotalQuads() == 0 || !m_pShaderProgram)
        return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // Each child's updateTransform runs before the quads are drawn; then every quad goes out in
    // one drawQuads call with this node's blend func.
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i)
        static_cast<LKNode*>(m_pChildren->data->arr[i])->updateTransform();
    lkGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_pobTextureAtlas->drawQuads();
}

void LKSpriteBatchNode::visit()
{
    // With a grid the ancestors' transforms are applied first. The lambda visits no children;
    // their quads are drawn through the atlas in draw.
    visitFrame([](LKNode& node, LKGridBase* grid) {
        if (grid)
            node.transformAncestors();
        node.sortAllChildren();
        node.transform();
        node.draw();
    });
}

} // namespace lark
