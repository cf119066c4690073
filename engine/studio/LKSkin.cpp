/*
 * A skin sprite placed by its bone rather than by the scene graph. setSkinData stores the skin's
 * local transform, updateArmatureTransform composes it with the bone's transform into armature
 * space (and, when the armature is batched, on into the batch node's space), and updateTransform
 * turns that into the four quad corners written into the texture atlas. setBone has to run before
 * the atlas can be fetched, since the atlas comes from the bone's armature. The world and
 * bounding-box queries build on the same stored armature transform.
 */
#include "studio/LKSkin.h"

#include "render/LKSpriteFrameCache.h"
#include "render/LKTextureAtlas.h"
#include "studio/LKArmature.h"
#include "studio/LKBatchNode.h"
#include "studio/LKBone.h"

namespace lark::extension {

namespace {
// Degrees in one radian (180/π), for turning the data's radian skews into node rotations.
constexpr float kSkinDegreesPerRadian = 57.29578f;
}

LKSkin* LKSkin::create()
{
    return lkCreateAutoreleased<LKSkin>([](LKSkin* skin) { return skin->init(); });
}

LKSkin* LKSkin::create(const char* fileName)
{
    return lkCreateAutoreleased<LKSkin>([fileName](LKSkin* skin) { return skin->initWithFile(fileName); });
}

LKSkin* LKSkin::createWithSpriteFrameName(const char* spriteFrameName)
{
    return lkCreateAutoreleased<LKSkin>(
        [spriteFrameName](LKSkin* skin) { return skin->initWithSpriteFrameName(spriteFrameName); });
}

LKSkin::LKSkin() = default;

bool LKSkin::initWithSpriteFrameName(const char* spriteFrameName)
{
    // A name missing from the shared sprite frame cache makes init fail rather than build from an
    // absent frame.
    if (!spriteFrameName || !LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName))
        return false;
    bool ok = LKSprite::initWithSpriteFrameName(spriteFrameName);
    // The name is stored even when the sprite init fails.
    m_strDisplayName = spriteFrameName;
    return ok;
}

bool LKSkin::initWithFile(const char* fileName)
{
    bool ok = LKSprite::initWithFile(fileName);
    // A null file name is stored as an empty name.
    m_strDisplayName = fileName ? fileName : "";
    return ok;
}

void LKSkin::setSkinData(const LKBaseData& skinData)
{
    m_sSkinData.copy(&skinData);
    setScaleX(skinData.scaleX);
    setScaleY(skinData.scaleY);
    // Skews become rotations in degrees; the Y skew is negated before conversion.
    setRotationX(kSkinDegreesPerRadian * skinData.skewX);
    setRotationY(kSkinDegreesPerRadian * -skinData.skewY);
    setPosition(LKPoint(skinData.x, skinData.y));
    // Read after all the setters so the stored local transform includes scale, rotation and
    // position together.
    m_tSkinTransform = nodeToParentTransform();
    updateArmatureTransform();
}

void LKSkin::setBone(LKBone* bone)
{
    m_pBone = bone;
    // A null bone clears the armature; the atlas is only replaced when an armature exists, and it
    // is looked up by this sprite's texture.
    m_pArmature = bone ? bone->getArmature() : nullptr;
    if (m_pArmature)
        m_pobTextureAtlas = m_pArmature->getTexureAtlasWithTexture(getTexture());
}

void LKSkin::updateArmatureTransform()
{
    if (!m_pBone)
        return;
    // The skin's local transform is followed by the bone's transform into armature space.
    m_tArmatureTransform = LKAffineTransformConcat(m_tSkinTransform, m_pBone->nodeToArmatureTransform());
    // When batched, the armature's own transform to its parent is added, so the corners land in
    // the batch node's space.
    if (m_pArmature && m_pArmature->getBatchNode())
        m_tArmatureTransform = LKAffineTransformConcat(m_tArmatureTransform, m_pArmature->nodeToParentTransform());
}

void LKSkin::updateTransform()
{
    if (m_bVisible) {
        const LKAffineTransform& t = m_tArmatureTransform;
        const float x1 = m_obOffsetPosition.x;
        const float y1 = m_obOffsetPosition.y;
        const float x2 = x1 + m_obRect.size.width;
        const float y2 = y1 + m_obRect.size.height;
        const float z = m_fVertexZ;
        // Each corner is x' = a·x + c·y + tx, y' = b·x + d·y + ty; with the identity, zero offset
        // and a 32 by 16 rect, br is (32, 0) and tl is (0, 16).
        m_sQuad.bl.vertices = { t.a * x1 + t.c * y1 + t.tx, t.b * x1 + t.d * y1 + t.ty, z };
        m_sQuad.br.vertices = { t.a * x2 + t.c * y1 + t.tx, t.b * x2 + t.d * y1 + t.ty, z };
        m_sQuad.tl.vertices = { t.a * x1 + t.c * y2 + t.tx, t.b * x1 + t.d * y2 + t.ty, z };
        m_sQuad.tr.vertices = { t.a * x2 + t.c * y2 + t.tx, t.b * x2 + t.d * y2 + t.ty, z };
    } else {
        // A hidden skin gets a zero-area quad at the origin, so it draws nothing.
        m_sQuad.bl.vertices = m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = { 0, 0, 0 };
    }
    // The quad is passed with the atlas's current quad count as its index.
    if (m_pobTextureAtlas)
        m_pobTextureAtlas->updateQuad(&m_sQuad, m_pobTextureAtlas->getTotalQuads());
}

LKAffineTransform LKSkin::nodeToWorldTransform()
{
    // Without a bone or armature the armature-space transform is returned as the world transform.
    LKArmature* armature = m_pBone ? m_pBone->getArmature() : nullptr;
    if (!armature)
        return m_tArmatureTransform;
    // In a batch node the skin's transform already includes the armature's own.
    if (LKBatchNode* batchNode = armature->getBatchNode())
        return LKAffineTransformConcat(m_tArmatureTransform, batchNode->nodeToWorldTransform());
    return LKAffineTransformConcat(m_tArmatureTransform, armature->nodeToWorldTransform());
}

LKRect LKSkin::boundingBox()
{
    // The content rect from the origin is mapped through the armature transform, not the sprite's
    // own node transform.
    LKRect rect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height);
    return LKRectApplyAffineTransform(rect, m_tArmatureTransform);
}

LKAffineTransform LKSkin::nodeToWorldTransformAR()
{
    // The translation is replaced by the anchor point's position, so the result places the anchor;
    // unlike nodeToWorldTransform it always goes through the armature, batched or not.
    LKAffineTransform transform = m_tArmatureTransform;
    LKPoint anchor = LKPointApplyAffineTransform(m_obAnchorPointInPoints, transform);
    transform.tx = anchor.x;
    transform.ty = anchor.y;
    if (!m_pBone || !m_pBone->getArmature())
        return transform;
    return LKAffineTransformConcat(transform, m_pBone->getArmature()->nodeToWorldTransform());
}

} // namespace lark::extension
