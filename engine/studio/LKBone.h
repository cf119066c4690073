/*
 * Declares the bone node, which holds its pose inputs (tween frame data, bone data, node
 * properties) and outputs (world info and a transform in armature space). It also holds a link up
 * to a parent bone, retained links down to child bones, and an optional nested armature it
 * carries.
 */
#pragma once
// One joint of an armature: a node that scripts can move, whose pose the tween writes, whose world
// transform follows its parent bone, and whose current display the armature draws.

#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"
#include "studio/LKDatas.h"

namespace lark::extension {

class LKArmature;
class LKDisplayManager;
class LKTween;

class LKBone : public LKNode {
public:
    static LKBone* create();
    static LKBone* create(const char* name);

    LKBone();
    ~LKBone() override;

    bool init() override;
    virtual bool init(const char* name);
    // Setting it true makes the next update recompute the pose; update clears it at the end.
    virtual void setTransformDirty(bool dirty) { m_bTransformDirty = dirty; }
    virtual bool isTransformDirty() { return m_bTransformDirty; }
    virtual void setBlendFunc(const lkBlendFunc& blendFunc);
    virtual lkBlendFunc getBlendFunc() { return m_sBlendFunc; }
    virtual void setBlendDirty(bool dirty) { m_bBlendDirty = dirty; }
    virtual bool isBlendDirty() { return m_bBlendDirty; }
    // Returns the transform built in update, which is not in world space; nodeToWorldTransform
    // appends the armature's transform.
    virtual LKAffineTransform nodeToArmatureTransform() { return m_tWorldTransform; }
    virtual LKArray* getColliderBodyList();
    virtual LKBoneData* getBoneData() { return m_pBoneData; }
    virtual void setBoneData(LKBoneData* boneData);
    virtual LKArmature* getArmature() { return m_pArmature; }
    virtual void setArmature(LKArmature* armature);
    virtual LKArmature* getChildArmature() { return m_pChildArmature; }
    virtual void setChildArmature(LKArmature* childArmature);
    virtual LKDisplayManager* getDisplayManager() { return m_pDisplayManager; }
    virtual void setDisplayManager(LKDisplayManager* displayManager);
    virtual bool getIgnoreMovementBoneData() { return m_bIgnoreMovementBoneData; }
    virtual void setIgnoreMovementBoneData(bool ignore) { m_bIgnoreMovementBoneData = ignore; }
    virtual void applyParentTransform(LKBone* parent);
    virtual LKFrameData* getTweenData() { return m_pTweenData; }
    virtual const std::string& getName() const { return m_strName; }
    virtual void setName(const std::string& name) { m_strName = name; }
    virtual LKBaseData* getWorldInfo() { return m_pWorldInfo; }

    void update(float dt) override;
    void setZOrder(int zOrder) override;
    LKAffineTransform nodeToWorldTransform() override;
    void setColor(const lkColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedColor(const lkColor3B& parentColor) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;

    void addChildBone(LKBone* child);
    void removeChildBone(LKBone* bone, bool recursion);
    void removeFromParent(bool recursion);
    using LKNode::removeFromParent;
    void setParentBone(LKBone* parent);
    LKBone* getParentBone() { return m_pParentBone; }
    LKArray* getChildBones() { return m_pChildBones; }
    LKTween* getTween() { return m_pTween; }
    void updateZOrder();
    void updateColor();

    LKNode* getDisplayRenderNode();
    int getDisplayRenderNodeType();
    void addDisplay(LKDisplayData* displayData, int index);
    void addDisplay(LKNode* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);

    float getDataVersion() const { return m_fDataVersion; }
    LKBone* getArmatureParentBone() { return m_pArmatureParentBone; }

protected:
    // Retained; setBoneData swaps it and copies its name and z-order into the bone.
    LKBoneData* m_pBoneData = nullptr;
    // Not retained; set through setArmature, which also updates the tween and the cached version.
    LKArmature* m_pArmature = nullptr;
    // Retained; clearing it also resets the old armature's parent bone.
    LKArmature* m_pChildArmature = nullptr;
    // Retained; created in init and bound to this bone.
    LKDisplayManager* m_pDisplayManager = nullptr;
    bool m_bIgnoreMovementBoneData = false;
    lkBlendFunc m_sBlendFunc = { 1, 771 };
    // Raised by setBlendFunc on a change; cleared only through setBlendDirty.
    bool m_bBlendDirty = false;
    LKTween* m_pTween = nullptr;
    // Frame data the tween writes and update reads; from version 0.3, update merges the bone data
    // into it first.
    LKFrameData* m_pTweenData = nullptr;
    std::string m_strName;
    // Not retained; the parent's destructor sets it to null in each of its children.
    LKBone* m_pParentBone = nullptr;
    // Retained array, null until the first addChildBone.
    LKArray* m_pChildBones = nullptr;
    // Starts true, so the first update always builds a world transform.
    bool m_bTransformDirty = true;
    // Built from m_pWorldInfo in update; for bones of a nested armature, it also carries that
    // armature's node-to-parent transform.
    LKAffineTransform m_tWorldTransform = LKAffineTransformIdentity;
    // Pose after combining with the parent, from which m_tWorldTransform is built.
    LKBaseData* m_pWorldInfo = nullptr;
    // Bone carrying this bone's armature when that armature is nested; copied in setArmature.
    LKBone* m_pArmatureParentBone = nullptr;
    // Version of the armature data, 0 when there is none; it picks the pose rules in update and
    // updateZOrder.
    float m_fDataVersion = 0.0f;
};

} // namespace lark::extension
