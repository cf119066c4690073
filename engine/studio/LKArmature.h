#pragma once
// The node that shows one skeleton: builds its bones from the registered armature data, owns the
// animation player, updates the bones every frame and draws their displays in z order, batching
// skin quads per texture.

#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"

#include <string>

namespace lark {
class LKDictionary;
class LKTexture2D;
class LKTextureAtlas;
} // namespace lark

namespace lark::extension {

class LKArmatureAnimation;
class LKArmatureData;
class LKBatchNode;
class LKBone;

class LKArmature : public LKNode, public LKBlendProtocol {
public:
    // Nested armature displays deeper than this stay empty.
    static constexpr int kMaxNesting = 8;

    static LKArmature* create();
    // Null when no armature of that name is registered.
    static LKArmature* create(const char* name);
    static LKArmature* create(const char* name, LKBone* parentBone);

    LKArmature();
    ~LKArmature() override;

    bool init() override;
    virtual bool init(const char* name);
    virtual bool init(const char* name, LKBone* parentBone);
    virtual void addBone(LKBone* bone, const char* parentName);
    virtual LKBone* getBone(const char* name) const;
    virtual void changeBoneParent(LKBone* bone, const char* parentName);
    virtual void removeBone(LKBone* bone, bool recursion);
    virtual void updateOffsetPoint();
    void setBlendFunc(lkBlendFunc blendFunc) override { m_sBlendFunc = blendFunc; }
    lkBlendFunc getBlendFunc() override { return m_sBlendFunc; }
    virtual void setAnimation(LKArmatureAnimation* animation) { m_pAnimation = animation; }
    virtual LKArmatureAnimation* getAnimation() { return m_pAnimation; }
    virtual LKTextureAtlas* getTexureAtlasWithTexture(LKTexture2D* texture);
    virtual void drawContour();
    virtual LKArmatureData* getArmatureData() { return m_pArmatureData; }
    // Retained, so data the registry drops or replaces lives as long as this armature.
    virtual void setArmatureData(LKArmatureData* data);
    virtual LKBatchNode* getBatchNode() { return m_pBatchNode; }
    // The skins then recompute their quads in the batch node's space (or back in this armature's).
    virtual void setBatchNode(LKBatchNode* batchNode);
    virtual const std::string& getName() const { return m_strName; }
    virtual void setName(const std::string& name) { m_strName = name; }
    virtual LKTextureAtlas* getTextureAtlas() { return m_pAtlas; }
    virtual void setTextureAtlas(LKTextureAtlas* atlas) { m_pAtlas = atlas; }
    virtual LKBone* getParentBone() { return m_pParentBone; }
    virtual void setParentBone(LKBone* parentBone);
    virtual float getVersion() { return m_fVersion; }
    virtual void setVersion(float version) { m_fVersion = version; }
    virtual bool getArmatureTransformDirty() { return m_bArmatureTransformDirty; }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void draw() override;
    void visit() override;
    LKRect boundingBox() override;
    LKRect getCascadeBoundingBox() override;
    LKAffineTransform nodeToParentTransform() override;

    LKBone* createBone(const char* boneName);
    LKDictionary* getBoneDic() { return m_pBoneDic; }
    LKArray* getTopBones() { return m_pTopBoneList; }
    // The bone drawn last whose display contains the world point, or null.
    LKBone* getBoneAtPoint(float x, float y);
    const LKPoint& getOffsetPoint() const { return m_pOffsetPoint; }

protected:
    LKBone* createBone(const char* boneName, int depth);
    // The drawing of one armature (nested or not) into the current atlases.
    void drawBones(bool standalone);
    void flushAtlas();

    LKArmatureData* m_pArmatureData = nullptr;
    LKBatchNode* m_pBatchNode = nullptr;
    std::string m_strName;
    LKTextureAtlas* m_pAtlas = nullptr;
    LKBone* m_pParentBone = nullptr;
    float m_fVersion = 0.0f;
    bool m_bArmatureTransformDirty = true;
    LKDictionary* m_pBoneDic = nullptr;
    LKArray* m_pTopBoneList = nullptr;
    lkBlendFunc m_sBlendFunc = { 1, 771 };
    LKPoint m_pOffsetPoint;
    LKArmatureAnimation* m_pAnimation = nullptr;
    LKDictionary* m_pTextureAtlasDic = nullptr;
};

} // namespace lark::extension
