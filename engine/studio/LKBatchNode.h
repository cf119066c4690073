/*
 * Declares a node that owns texture atlases keyed by texture name and lends them to child
 * armatures. Adding or removing a child switches the armature in or out of batching, and draw
 * flushes each atlas once per run of armatures that use it.
 */
#pragma once
// A node that draws several armatures through shared texture atlases.

#include "scene/LKNode.h"

namespace lark {
class LKDictionary;
class LKTexture2D;
class LKTextureAtlas;
} // namespace lark

namespace lark::extension {

class LKBatchNode : public LKNode {
public:
    static LKBatchNode* create();

    LKBatchNode();
    ~LKBatchNode() override;

    bool init() override;
    void addChild(LKNode* child) override;
    void addChild(LKNode* child, int zOrder) override;
    void addChild(LKNode* child, int zOrder, int tag) override;
    void removeChild(LKNode* child, bool cleanup) override;
    using LKNode::removeChild;
    void draw() override;
    void visit() override;

    virtual LKTextureAtlas* getTexureAtlasWithTexture(LKTexture2D* texture);

protected:
    // The atlas whose quads are not yet drawn; it is valid only during draw.
    LKTextureAtlas* m_pAtlas = nullptr;
    // Retained dictionary from texture name to atlas, created in init.
    LKDictionary* m_pTextureAtlasDic = nullptr;
};

} // namespace lark::extension
