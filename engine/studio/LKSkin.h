#pragma once
// The sprite of a skin display: takes its transform from its bone and writes its quad into the
// armature's texture atlas instead of drawing itself.

#include "render/LKSprite.h"
#include "studio/LKDatas.h"

#include <string>

namespace lark::extension {

class LKArmature;
class LKBone;

class LKSkin : public LKSprite {
public:
    static LKSkin* create();
    static LKSkin* create(const char* fileName);
    static LKSkin* createWithSpriteFrameName(const char* spriteFrameName);

    LKSkin();

    bool initWithSpriteFrameName(const char* spriteFrameName) override;
    bool initWithFile(const char* fileName) override;
    using LKSprite::initWithFile;
    void updateTransform() override;
    LKAffineTransform nodeToWorldTransform() override;
    LKAffineTransform nodeToWorldTransformAR();
    // In the armature's space (the batch node's when batched).
    LKRect boundingBox() override;

    virtual const LKBaseData& getSkinData() const { return m_sSkinData; }
    virtual void setSkinData(const LKBaseData& skinData);
    virtual LKBone* getBone() { return m_pBone; }
    virtual void setBone(LKBone* bone);
    virtual const std::string& getDisplayName() const { return m_strDisplayName; }

    void updateArmatureTransform();
    const LKAffineTransform& getSkinTransform() const { return m_tSkinTransform; }
    const LKAffineTransform& getArmatureTransform() const { return m_tArmatureTransform; }
    void setTextureAtlas(LKTextureAtlas* atlas) { m_pobTextureAtlas = atlas; }

protected:
    LKBaseData m_sSkinData;
    LKBone* m_pBone = nullptr;
    LKArmature* m_pArmature = nullptr;
    std::string m_strDisplayName;
    LKAffineTransform m_tSkinTransform = LKAffineTransformIdentity;
    // Skin to armature (or to batch node) space: what the quad corners are computed with.
    LKAffineTransform m_tArmatureTransform = LKAffineTransformIdentity;
};

} // namespace lark::extension
