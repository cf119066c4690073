/*
 * Lets armatures added as children draw through texture atlases this node owns, one atlas per
 * texture name, so armatures that come one after another and share an atlas draw in one batch.
 * addChild marks an armature as batched and points each of its skins at this node's atlas for the
 * skin's texture. removeChild points the skins back at the armature's own atlases. During draw,
 * m_pAtlas carries the pending atlas from one armature to the next. It is flushed whenever the
 * next armature uses a different atlas, and once more at the end.
 */
#include "studio/LKBatchNode.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/lkGLStateCache.h"
#include "scene/LKGrid.h"
#include "studio/LKArmature.h"
#include "studio/LKBone.h"
#include "studio/LKDisplayManager.h"
#include "studio/LKSkin.h"

#include "base/mxmath/mxGLMatrix.h"

namespace lark::extension {

namespace {

// Points every skin of the armature's bones at the atlas the owner gives for its texture, in the
// space it now draws in.
template <typename AtlasFor> void retargetSkins(LKArmature* armature, AtlasFor atlasFor)
{
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(armature->getBoneDic(), element)
    {
        LKArray* displays = static_cast<LKBone*>(element->getObject())->getDisplayManager()->getDecorativeDisplayList();
        for (unsigned int i = 0; displays && i < displays->count(); ++i) {
            // Only displays that are skins have an atlas to move; other displays are left as they
            // are.
            auto* skin = dynamic_cast<LKSkin*>(static_cast<LKDecorativeDisplay*>(displays->objectAtIndex(i))->getDisplay());
            if (skin) {
                skin->setTextureAtlas(atlasFor(skin->getTexture()));
                // Batched quads carry the armature's transform; drawn ones do not.
                skin->updateArmatureTransform();
            }
        }
    }
}

} // namespace

LKBatchNode* LKBatchNode::create()
{
    return lkCreateAutoreleased<LKBatchNode>([](LKBatchNode* node) { return node->init(); });
}

LKBatchNode::LKBatchNode() = default;

LKBatchNode::~LKBatchNode()
{
    // Armatures left in the batch go back to drawing themselves if they outlive it.
    LKArray* children = getChildren();
    // Any child armature keeps a pointer to this node, so that pointer is cleared before the node
    // goes away.
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        if (auto* armature = dynamic_cast<LKArmature*>(children->objectAtIndex(i)))
            armature->setBatchNode(nullptr);
    }
    // Releasing the dictionary drops this node's hold on every atlas it created.
    if (m_pTextureAtlasDic)
        m_pTextureAtlasDic->release();
}

bool LKBatchNode::init()
{
    bool ok = LKNode::init();
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    // init may run again on a live node, so the old dictionary is released before it is replaced.
    if (m_pTextureAtlasDic)
        m_pTextureAtlasDic->release();
    m_pTextureAtlasDic = new LKDictionary();
    return ok;
}

void LKBatchNode::addChild(LKNode* child) { LKNode::addChild(child); }

void LKBatchNode::addChild(LKNode* child, int zOrder) { LKNode::addChild(child, zOrder); }

void LKBatchNode::addChild(LKNode* child, int zOrder, int tag)
{
    LKNode::addChild(child, zOrder, tag);
    auto* armature = dynamic_cast<LKArmature*>(child);
    // Only an armature whose parent is now this node is batched.
    if (armature && armature->getParent() == this && m_pTextureAtlasDic) {
        armature->setBatchNode(this);
        retargetSkins(armature, [this](LKTexture2D* texture) { return getTexureAtlasWithTexture(texture); });
    }
}

void LKBatchNode::removeChild(LKNode* child, bool cleanup)
{
    if (auto* armature = dynamic_cast<LKArmature*>(child)) {
        // A child that belongs to another node gets no retargeting before the base removal.
        if (armature->getParent() == this) {
            armature->setBatchNode(nullptr);
            retargetSkins(armature,
                          [armature](LKTexture2D* texture) { return armature->getTexureAtlasWithTexture(texture); });
        }
    }
    LKNode::removeChild(child, cleanup);
}

LKTextureAtlas* LKBatchNode::getTexureAtlasWithTexture(LKTexture2D* texture)
{
    if (!texture || !m_pTextureAtlasDic)
        return nullptr;
    // Atlases are keyed by the texture's name as an int, so texture objects reporting the same
    // name share one atlas.
    const int key = static_cast<int>(texture->getName());
    auto* atlas = static_cast<LKTextureAtlas*>(m_pTextureAtlasDic->objectForKey(key));
    if (!atlas) {
        // Created on first request and cached; if creation fails, null is returned and nothing is
        // cached, so a later call tries again.
        atlas = LKTextureAtlas::createWithTexture(texture, 4);
        if (atlas)
            m_pTextureAtlasDic->setObject(atlas, key);
    }
    return atlas;
}

void LKBatchNode::visit()
{
    // Only this node is transformed, sorted and drawn here; the children are visited from draw, so
    // the atlas flushes follow child order.
    visitFrame([](LKNode& node, LKGridBase*) {
        node.transform();
        node.sortAllChildren();
        node.draw();
    });
}

void LKBatchNode::draw()
{
    // Reset each frame, so the first armature never flushes an atlas left from the previous frame.
    m_pAtlas = nullptr;
    lkGLEnable(m_eGLServerState);
    if (m_pShaderProgram) {
        m_pShaderProgram->use();
        m_pShaderProgram->setUniformsForBuiltins();
    }
    LKArray* children = getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* node = static_cast<LKNode*>(children->objectAtIndex(i));
        if (auto* armature = dynamic_cast<LKArmature*>(node)) {
            // With children A and B on atlas X and C on atlas Y, A and B add quads to X. When C
            // comes, X is drawn and cleared, then C fills Y, which is flushed after the loop.
            if (m_pAtlas && m_pAtlas != armature->getTextureAtlas()) {
                m_pAtlas->drawQuads();
                m_pAtlas->removeAllQuads();
            }
            // The armature receives the pending atlas before it visits; whatever atlas it holds
            // afterwards becomes the pending one.
            armature->setTextureAtlas(m_pAtlas);
            armature->visit();
            m_pAtlas = armature->getTextureAtlas();
        } else {
            // Other children draw at once, without flushing the pending atlas first.
            node->visit();
        }
    }
    if (m_pAtlas) {
        m_pAtlas->drawQuads();
        m_pAtlas->removeAllQuads();
    }
}

} // namespace lark::extension
