#pragma once
// Draws every sprite below it from one texture atlas in one call. The descendants list holds the
// batched sprites in atlas order: the sprite at position i has atlas index i and quad i.

#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"

namespace lark {

class LKArray;
class LKSprite;
class LKTexture2D;
class LKTextureAtlas;

class LKSpriteBatchNode : public LKNode, public LKTextureProtocol {
public:
    // A requested capacity of 0.
    enum { kDefaultCapacity = 29 };

    // Autoreleased.
    static LKSpriteBatchNode* createWithTexture(
        LKTexture2D* texture, unsigned int capacity = kDefaultCapacity);
    static LKSpriteBatchNode* create(const char* file, unsigned int capacity = kDefaultCapacity);

    LKSpriteBatchNode();
    ~LKSpriteBatchNode() override;

    bool init() override;
    // False when no atlas can be made for the texture (null, or a capacity above what the atlas
    // addresses); the node then draws nothing and refuses children.
    bool initWithTexture(LKTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* file, unsigned int capacity);

    using LKNode::addChild;
    // Only sprites on the batch node's texture are taken.
    void addChild(LKNode* child, int zOrder, int tag) override;
    using LKNode::removeChild;
    void removeChild(LKNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(LKNode* child, int zOrder) override;
    void sortAllChildren() override;
    void draw() override;
    void visit() override;

    LKTexture2D* getTexture() override;
    void setTexture(LKTexture2D* texture) override;
    void setBlendFunc(lkBlendFunc blendFunc) override;
    lkBlendFunc getBlendFunc() override;

    LKTextureAtlas* getTextureAtlas() const { return m_pobTextureAtlas; }
    LKArray* getDescendants() const { return m_pobDescendants; }

    void appendChild(LKSprite* sprite);
    void insertChild(LKSprite* sprite, unsigned int index);
    void removeSpriteFromAtlas(LKSprite* sprite);
    void removeChildAtIndex(unsigned int index, bool cleanup);
    unsigned int rebuildIndexInOrder(LKSprite* sprite, unsigned int index);
    unsigned int highestAtlasIndexInChild(LKSprite* sprite);
    unsigned int lowestAtlasIndexInChild(LKSprite* sprite);
    unsigned int atlasIndexForChild(LKSprite* sprite, int zOrder);
    void reorderBatch(bool reorder);
    void insertQuadFromSprite(LKSprite* sprite, unsigned int index);
    LKSpriteBatchNode* addSpriteWithoutQuad(LKSprite* sprite, unsigned int zOrder, int tag);

protected:
    // Makes room for one more quad; false when the atlas cannot grow.
    bool growWhenFull();
    void updateAtlasIndex(LKSprite* sprite, int* currentIndex);
    void swap(int oldIndex, int newIndex);
    // rebuildIndexInOrder over any node: the batch node itself takes no index.
    unsigned int rebuildIndexInOrder(LKNode* node, unsigned int index);

    LKTextureAtlas* m_pobTextureAtlas;
    lkBlendFunc m_blendFunc;
    LKArray* m_pobDescendants;
};

} // namespace lark
