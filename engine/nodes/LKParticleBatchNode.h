#pragma once
// Draws the quads of several particle systems that share one texture with a single call: its
// children are particle systems that write their quads into consecutive ranges of its atlas, each
// as long as the child's total particles, in child order.

#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"

namespace lark {

class LKParticleSystem;
class LKTexture2D;
class LKTextureAtlas;

class LKParticleBatchNode : public LKNode, public LKTextureProtocol {
public:
    LKParticleBatchNode();
    ~LKParticleBatchNode() override;

    // Autoreleased; null when no atlas of that capacity can be made for the texture.
    static LKParticleBatchNode* createWithTexture(LKTexture2D* texture, unsigned int capacity);
    // The image comes from the texture cache.
    static LKParticleBatchNode* create(const char* imageFile, unsigned int capacity);

    bool initWithTexture(LKTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* imageFile, unsigned int capacity);

    using LKNode::addChild;
    // Only particle systems are taken, and only while their quads fit what the atlas can address;
    // another is refused with a log line. The first child gives the batch its blend function.
    void addChild(LKNode* child, int zOrder, int tag) override;
    // Places the system's range at the atlas index, moving the quads from there up; an index past
    // the atlas's quads is refused.
    void insertChild(LKParticleSystem* system, unsigned int index);
    using LKNode::removeChild;
    // The child draws by itself again.
    void removeChild(LKNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Moves the child's range of quads with it.
    void reorderChild(LKNode* child, int zOrder) override;
    // Makes a child's range as long as the total it is about to take, moving the ranges behind it,
    // and clears the whole range. False, with a log line and nothing changed, when the atlas cannot
    // grow that far; true for a system that is not a child.
    bool resizeRange(LKParticleSystem* system, unsigned int totalParticles);

    // Collapses one quad of the atlas so that it draws nothing; an index outside the atlas's quads
    // is refused.
    void disableParticle(unsigned int particleIndex);

    void draw() override;
    // Draws the atlas in one call; the children are never visited.
    void visit() override;

    LKTexture2D* getTexture() override;
    void setTexture(LKTexture2D* texture) override;
    void setBlendFunc(lkBlendFunc blendFunc) override;
    lkBlendFunc getBlendFunc() override;

    virtual LKTextureAtlas* getTextureAtlas();
    // Retained.
    virtual void setTextureAtlas(LKTextureAtlas* textureAtlas);

    LKParticleBatchNode(const LKParticleBatchNode&) = delete;
    LKParticleBatchNode& operator=(const LKParticleBatchNode&) = delete;

private:
    bool insertRange(LKParticleSystem* system, unsigned int index);
    // Each child's range starts where the one before it ends; the resized child counts with its
    // coming total.
    void updateAllAtlasIndexes(LKParticleSystem* resized = nullptr, unsigned int resizedTotal = 0);
    // Whether the atlas has room for more quads, within what it may address; logs the system's
    // total when not.
    bool canGrowBy(unsigned int quads, unsigned int particles);
    // Room for the quads at the index, the quads from there on moved up; the room is cleared.
    bool makeRoom(unsigned int index, unsigned int particles);
    // The position among the children where a child of this z-order goes: after those of equal z.
    unsigned int positionForZOrder(int zOrder);

    LKTextureAtlas* m_pTextureAtlas;
    lkBlendFunc m_tBlendFunc;
};

} // namespace lark
