/*
 * Computes a bone's pose each update. The tween's frame data and the bone's node properties are
 * combined into m_pWorldInfo. That result is then folded into the parent bone's world info, or,
 * for a bone of a nested armature with no parent bone, into the pose of the bone carrying that
 * armature. From that the bone builds m_tWorldTransform, refreshes its display and recurses into
 * its child bones. Child bones sit in a retained array with a plain back pointer to the parent.
 * The bone owns its tween, display manager, frame data, world info, bone data and child armature
 * by reference count. Colour and opacity set on the bone are multiplied by the tween's colour and
 * pushed to the current display node.
 */
#include "studio/LKBone.h"

#include "base/LKArray.h"
#include "platform/LKCommon.h"
#include "studio/LKArmature.h"
#include "studio/LKArmatureAnimation.h"
#include "studio/LKColliderDetector.h"
#include "studio/LKDisplayFactory.h"
#include "studio/LKDisplayManager.h"
#include "studio/LKTransformHelp.h"
#include "studio/LKTween.h"

namespace lark::extension {

LKBone* LKBone::create() { return create(nullptr); }

LKBone* LKBone::create(const char* name)
{
    return lkCreateAutoreleased<LKBone>([name](LKBone* bone) { return bone->init(name); });
}

LKBone::LKBone() = default;

LKBone::~LKBone()
{
    if (m_pChildBones) {
        // Children outlive a destroyed parent only as roots.
        for (unsigned int i = 0; i < m_pChildBones->count(); ++i)
            static_cast<LKBone*>(m_pChildBones->objectAtIndex(i))->m_pParentBone = nullptr;
        m_pChildBones->release();
    }
    if (m_pTween)
        m_pTween->release();
    if (m_pDisplayManager)
        m_pDisplayManager->release();
    if (m_pTweenData)
        m_pTweenData->release();
    if (m_pWorldInfo)
        m_pWorldInfo->release();
    if (m_pBoneData)
        m_pBoneData->release();
    if (m_pChildArmature)
        m_pChildArmature->release();
}

bool LKBone::init() { return init(nullptr); }

bool LKBone::init(const char* name)
{
    LKNode::init();
    if (name)
        m_strName = name;

    // Each owned object is released before it is replaced, so a second init drops the previous
    // ones.
    if (m_pTweenData)
        m_pTweenData->release();
    m_pTweenData = new LKFrameData();

    if (m_pTween)
        m_pTween->release();
    m_pTween = new LKTween();
    // The tween and the display manager receive this bone as their owner when they are created.
    m_pTween->init(this);

    if (m_pDisplayManager)
        m_pDisplayManager->release();
    m_pDisplayManager = new LKDisplayManager();
    m_pDisplayManager->init(this);

    if (m_pWorldInfo)
        m_pWorldInfo->release();
    m_pWorldInfo = new LKBaseData();

    if (m_pBoneData)
        m_pBoneData->release();
    m_pBoneData = new LKBoneData();
    return true;
}

void LKBone::setBoneData(LKBoneData* boneData)
{
    if (!boneData)
        return;
    // Retain comes before release, so passing the current data again cannot free it; the name,
    // z-order and display list are refreshed from the data even then.
    if (boneData != m_pBoneData) {
        boneData->retain();
        if (m_pBoneData)
            m_pBoneData->release();
        m_pBoneData = boneData;
    }
    m_strName = m_pBoneData->name;
    m_nZOrder = m_pBoneData->zOrder;
    m_pDisplayManager->initDisplayList(boneData);
}

void LKBone::setArmature(LKArmature* armature)
{
    m_pArmature = armature;
    if (m_pArmature) {
        m_pTween->setAnimation(m_pArmature->getAnimation());
        // An armature without data counts as data version 0, which selects the older pose rules in
        // update and updateZOrder.
        m_fDataVersion = m_pArmature->getArmatureData() ? m_pArmature->getArmatureData()->version : 0.0f;
        // Cached here only, so it reflects the armature's parent bone at the time of this call.
        m_pArmatureParentBone = m_pArmature->getParentBone();
    } else {
        m_pArmatureParentBone = nullptr;
    }
}

void LKBone::setChildArmature(LKArmature* childArmature)
{
    if (childArmature == m_pChildArmature)
        return;
    // When detaching, the old child armature's parent bone is cleared before the release below may
    // free it.
    if (!childArmature && m_pChildArmature)
        m_pChildArmature->setParentBone(nullptr);
    if (childArmature)
        childArmature->retain();
    if (m_pChildArmature)
        m_pChildArmature->release();
    m_pChildArmature = childArmature;
}

void LKBone::setDisplayManager(LKDisplayManager* displayManager)
{
    if (displayManager == m_pDisplayManager)
        return;
    if (displayManager)
        displayManager->retain();
    if (m_pDisplayManager)
        m_pDisplayManager->release();
    m_pDisplayManager = displayManager;
}

void LKBone::update(float dt)
{
    // Dirtiness flows down. A parent runs its children's update before clearing its own flag, so
    // the parent's flag is still set when the children read it.
    if (m_pParentBone)
        m_bTransformDirty = m_bTransformDirty || m_pParentBone->isTransformDirty();
    if (m_pArmatureParentBone && !m_bTransformDirty)
        m_bTransformDirty = m_pArmatureParentBone->isTransformDirty();

    if (m_bTransformDirty) {
        // From data version 0.3, with a small tolerance for float rounding, nodeConcat merges the
        // bone data into the tween data and 1 is taken off each scale; older data uses the tween
        // data as it is.
        if (m_fDataVersion >= 0.3f - 1e-6f) {
            LKTransformHelp::nodeConcat(*m_pTweenData, *m_pBoneData);
            m_pTweenData->scaleX -= 1.0f;
            m_pTweenData->scaleY -= 1.0f;
        }

        // The bone's node properties add to the tween pose: position and skew add, scale
        // multiplies, and rotation is added to skew on X and subtracted on Y. For example, tween x
        // 10 and position x 5 give x 15 before the parent is applied.
        m_pWorldInfo->x = m_pTweenData->x + m_obPosition.x;
        m_pWorldInfo->y = m_pTweenData->y + m_obPosition.y;
        m_pWorldInfo->scaleX = m_pTweenData->scaleX * m_fScaleX;
        m_pWorldInfo->scaleY = m_pTweenData->scaleY * m_fScaleY;
        m_pWorldInfo->skewX = m_pTweenData->skewX + m_fSkewX + m_fRotationX;
        m_pWorldInfo->skewY = m_pTweenData->skewY + m_fSkewY - m_fRotationY;

        // A parent bone wins; a bone without one follows the bone carrying its nested armature, if
        // there is one.
        if (m_pParentBone)
            applyParentTransform(m_pParentBone);
        else if (m_pArmatureParentBone)
            applyParentTransform(m_pArmatureParentBone);

        LKTransformHelp::nodeToMatrix(*m_pWorldInfo, m_tWorldTransform);
        // Only bones of a nested armature get the armature's node-to-parent transform appended.
        if (m_pArmatureParentBone && m_pArmature)
            m_tWorldTransform = LKAffineTransformConcat(m_tWorldTransform, m_pArmature->nodeToParentTransform());
    }

    // The display also refreshes when only the armature's transform changed and this bone's pose
    // did not.
    const bool dirty = m_bTransformDirty || (m_pArmature && m_pArmature->getArmatureTransformDirty());
    LKDisplayFactory::updateDisplay(this, dt, dirty);

    // Children run after this bone's world info and transform are final, because
    // applyParentTransform reads both.
    for (unsigned int i = 0; m_pChildBones && i < m_pChildBones->count(); ++i)
        static_cast<LKBone*>(m_pChildBones->objectAtIndex(i))->update(dt);

    m_bTransformDirty = false;
}

void LKBone::applyParentTransform(LKBone* parent)
{
    // x and y are copied first because x is overwritten before y is computed from the old pair.
    // With a parent matrix a=0, b=1, c=-1, d=0 and parent world x 100, y 0, a child at (10, 0)
    // lands at (100, 10).
    const float x = m_pWorldInfo->x;
    const float y = m_pWorldInfo->y;
    const LKAffineTransform& t = parent->m_tWorldTransform;
    const LKBaseData* info = parent->m_pWorldInfo;
    m_pWorldInfo->x = x * t.a + y * t.c + info->x;
    m_pWorldInfo->y = x * t.b + y * t.d + info->y;
    // Scale and skew combine with the parent's world info by multiplying and adding, not through
    // its matrix.
    m_pWorldInfo->scaleX = m_pWorldInfo->scaleX * info->scaleX;
    m_pWorldInfo->scaleY = m_pWorldInfo->scaleY * info->scaleY;
    m_pWorldInfo->skewX = m_pWorldInfo->skewX + info->skewX;
    m_pWorldInfo->skewY = m_pWorldInfo->skewY + info->skewY;
}

void LKBone::setBlendFunc(const lkBlendFunc& blendFunc)
{
    // The flag is raised only on a real change and stays set until setBlendDirty(false) is called.
    if (m_sBlendFunc.src != blendFunc.src || m_sBlendFunc.dst != blendFunc.dst) {
        m_sBlendFunc = blendFunc;
        m_bBlendDirty = true;
    }
}

void LKBone::updateDisplayedColor(const lkColor3B& parentColor)
{
    // The bone's own colour is reset to white before the base call uses it; the tween colour is
    // applied afterwards in updateColor.
    m_realColor = lkWHITE;
    LKNode::updateDisplayedColor(parentColor);
    updateColor();
}

void LKBone::updateDisplayedOpacity(unsigned char parentOpacity)
{
    // The same applies to opacity, which is reset to fully opaque first.
    m_realOpacity = 255;
    LKNode::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void LKBone::setColor(const lkColor3B& color)
{
    LKNode::setColor(color);
    updateColor();
}

void LKBone::setOpacity(unsigned char opacity)
{
    LKNode::setOpacity(opacity);
    updateColor();
}

void LKBone::updateColor()
{
    // With no display node there is nothing to tint, and the call does nothing.
    LKNode* display = m_pDisplayManager ? m_pDisplayManager->getDisplayRenderNode() : nullptr;
    if (!display)
        return;
    // Scales the displayed value by the tween's value out of 255 and clamps the result to 0..255.
    // A displayed 200 with tween 128 gives 25600/255 = 100 in integer division.
    auto channel = [](int displayed, int tween) {
        int v = displayed * tween / 255;
        return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
    };
    display->setColor(lkc3(channel(m_displayedColor.r, m_pTweenData->r), channel(m_displayedColor.g, m_pTweenData->g),
                           channel(m_displayedColor.b, m_pTweenData->b)));
    display->setOpacity(channel(m_displayedOpacity, m_pTweenData->a));
}

void LKBone::updateZOrder()
{
    // From data version 0.3 the tween's z-order is an offset on the bone data's z-order; older
    // data uses the tween's z-order alone.
    if (m_fDataVersion >= 0.3f - 1e-6f)
        setZOrder(m_pTweenData->zOrder + m_pBoneData->zOrder);
    else
        setZOrder(m_pTweenData->zOrder);
}

void LKBone::setZOrder(int zOrder)
{
    // An unchanged value skips the base call, so calling updateZOrder every frame with the same
    // result leaves the node untouched.
    if (m_nZOrder != zOrder)
        LKNode::setZOrder(zOrder);
}

LKAffineTransform LKBone::nodeToWorldTransform()
{
    // Without an armature, the armature-space transform is returned as it is.
    if (!m_pArmature)
        return m_tWorldTransform;
    return LKAffineTransformConcat(m_tWorldTransform, m_pArmature->nodeToWorldTransform());
}

void LKBone::addChildBone(LKBone* child)
{
    if (!child || child == this)
        return;
    if (!m_pChildBones) {
        // The array is created on first use with an initial capacity of 4, so bones without
        // children carry none.
        m_pChildBones = new LKArray();
        m_pChildBones->initWithCapacity(4);
    }
    // A bone cannot hang below itself: the update would recurse for ever.
    for (LKBone* ancestor = this; ancestor; ancestor = ancestor->m_pParentBone) {
        if (ancestor == child) {
            LKLog("LKBone: \"%s\" cannot be a child of its own descendant \"%s\"", child->m_strName.c_str(),
                  m_strName.c_str());
            return;
        }
    }
    // A child that is already listed is not added twice.
    if (!m_pChildBones->containsObject(child)) {
        m_pChildBones->addObject(child);
        child->setParentBone(this);
    }
}

void LKBone::removeChildBone(LKBone* bone, bool recursion)
{
    if (!bone || !m_pChildBones || !m_pChildBones->containsObject(bone))
        return;
    // Held while it leaves: the child list may be what keeps it alive.
    bone->retain();
    if (recursion && bone->m_pChildBones) {
        // Recursive removal detaches grandchildren from the last one backwards before this child
        // leaves.
        while (bone->m_pChildBones->count() > 0) {
            auto* child = static_cast<LKBone*>(bone->m_pChildBones->lastObject());
            bone->removeChildBone(child, recursion);
        }
    }
    bone->setParentBone(nullptr);
    // Its current decorative display is set to null as it leaves.
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    m_pChildBones->removeObject(bone);
    // Balances the retain taken above, and may free the bone.
    bone->release();
}

void LKBone::removeFromParent(bool recursion)
{
    // A bone with no parent bone stays where it is.
    if (m_pParentBone)
        m_pParentBone->removeChildBone(this, recursion);
}

// Only the plain back pointer is set; the child list belongs to addChildBone and removeChildBone.
void LKBone::setParentBone(LKBone* parent) { m_pParentBone = parent; }

LKArray* LKBone::getColliderBodyList()
{
    LKDecorativeDisplay* display = m_pDisplayManager ? m_pDisplayManager->getCurrentDecorativeDisplay() : nullptr;
    if (display && display->getColliderDetector())
        return display->getColliderDetector()->getColliderBodyList();
    // Null when there is no current display or it has no collider detector.
    return nullptr;
}

// These forward without a check, relying on the display manager that init creates.
LKNode* LKBone::getDisplayRenderNode() { return m_pDisplayManager->getDisplayRenderNode(); }

int LKBone::getDisplayRenderNodeType() { return m_pDisplayManager->getDisplayRenderNodeType(); }

void LKBone::addDisplay(LKDisplayData* displayData, int index) { m_pDisplayManager->addDisplay(displayData, index); }

void LKBone::addDisplay(LKNode* display, int index) { m_pDisplayManager->addDisplay(display, index); }

void LKBone::removeDisplay(int index) { m_pDisplayManager->removeDisplay(index); }

void LKBone::changeDisplayWithIndex(int index, bool force) { m_pDisplayManager->changeDisplayWithIndex(index, force); }

} // namespace lark::extension
