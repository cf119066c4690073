/*
 * Builds a skeletal node from the armature and animation data registered under a name with
 * LKArmatureDataManager. Bones are created with each parent before its children and posed from the
 * first frame of the first movement. They are kept three ways: in a name dictionary, in a list of
 * top bones and as child nodes. Each update advances the animation and then every top bone.
 * Drawing queues sprite skins as quads in a shared texture atlas and flushes it when the atlas or
 * the blend changes; nested armature displays draw into their owner's atlas. A static stack of the
 * names being built stops an armature from nesting itself.
 */
#include "studio/LKArmature.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "nodes/LKParticleSystemQuad.h"
#include "platform/LKCommon.h"
#include "render/LKDrawingPrimitives.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/lkGLStateCache.h"
#include "scene/LKGrid.h"
#include "studio/LKArmatureAnimation.h"
#include "studio/LKArmatureDataManager.h"
#include "studio/LKBatchNode.h"
#include "studio/LKBone.h"
#include "studio/LKColliderDetector.h"
#include "studio/LKDatas.h"
#include "studio/LKDisplayManager.h"
#include "studio/LKSkin.h"
#include "studio/LKTween.h"

#include "base/mxmath/mxGLMatrix.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lark::extension {

namespace {

// Converts degrees to radians for the rotation and skew angles in nodeToParentTransform.
constexpr float kArmatureRadiansPerDegree = 0.017453292f;
// The name and registry key used by an armature built without a name.
const char* const kNewArmatureName = "new_armature";

// Names of the armatures being built, outermost first: a nested display naming one of them would
// build for ever.
std::vector<std::string>& armaturesBeingBuilt()
{
    static std::vector<std::string> names;
    return names;
}

// Pushes the name on construction and pops it at scope exit, however the block is left, so the
// stack matches the nesting of init calls.
struct BuildScope {
    explicit BuildScope(const std::string& name) { armaturesBeingBuilt().push_back(name); }
    ~BuildScope() { armaturesBeingBuilt().pop_back(); }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
};

// Compares against the blend pair that init sets as the armature's own. drawBones flushes any
// sprite with another pair on its own.
bool isNormalBlend(const lkBlendFunc& blend) { return blend.src == 1 && blend.dst == 771; }

} // namespace

LKArmature* LKArmature::create()
{
    return lkCreateAutoreleased<LKArmature>([](LKArmature* armature) { return armature->init(); });
}

LKArmature* LKArmature::create(const char* name)
{
    return lkCreateAutoreleased<LKArmature>([name](LKArmature* armature) { return armature->init(name); });
}

// The parent bone is stored before init(name), which does not reset it, so a nested armature knows
// its owner while its own bones are built.
LKArmature* LKArmature::create(const char* name, LKBone* parentBone)
{
    return lkCreateAutoreleased<LKArmature>(
        [name, parentBone](LKArmature* armature) { return armature->init(name, parentBone); });
}

LKArmature::LKArmature() = default;

LKArmature::~LKArmature()
{
    // Bones may be retained elsewhere. Each is detached from this armature and its tween from the
    // animation, both of which are released below, so no bone keeps pointers into them.
    if (m_pBoneDic) {
        LKDictElement* element = nullptr;
        LKDICT_FOREACH(m_pBoneDic, element)
        {
            auto* bone = static_cast<LKBone*>(element->getObject());
            // Particle displays name this armature as their parent without being its children.
            LKArray* displays = bone->getDisplayManager()->getDecorativeDisplayList();
            for (unsigned int i = 0; displays && i < displays->count(); ++i) {
                auto* entry = static_cast<LKDecorativeDisplay*>(displays->objectAtIndex(i));
                if (entry->getDisplay() && entry->getDisplay()->getParent() == this)
                    entry->getDisplay()->setParent(nullptr);
            }
            bone->setArmature(nullptr);
            bone->getTween()->setAnimation(nullptr);
        }
        m_pBoneDic->removeAllObjects();
        m_pBoneDic->release();
    }
    if (m_pTopBoneList) {
        m_pTopBoneList->removeAllObjects();
        m_pTopBoneList->release();
    }
    if (m_pAnimation)
        m_pAnimation->release();
    if (m_pTextureAtlasDic)
        m_pTextureAtlasDic->release();
    if (m_pArmatureData)
        m_pArmatureData->release();
}

// Retaining before releasing means setting the same data again cannot free it between the two
// calls.
void LKArmature::setArmatureData(LKArmatureData* data)
{
    if (data)
        data->retain();
    if (m_pArmatureData)
        m_pArmatureData->release();
    m_pArmatureData = data;
}

bool LKArmature::init() { return init(nullptr); }

bool LKArmature::init(const char* name, LKBone* parentBone)
{
    m_pParentBone = parentBone;
    return init(name);
}

// Returns false when a given name is not registered, when that name is already being built, or
// when kMaxNesting armatures are already building. In those cases the node is left uninitialised.
// An empty or null name yields an empty armature instead.
bool LKArmature::init(const char* name)
{
    const std::string armatureName = name ? name : "";
    LKArmatureDataManager* manager = LKArmatureDataManager::sharedArmatureDataManager();
    LKArmatureData* armatureData = nullptr;
    if (!armatureName.empty()) {
        armatureData = manager ? manager->getArmatureData(armatureName.c_str()) : nullptr;
        if (!armatureData) {
            LKLog("LKArmature: no armature named \"%s\" is registered", armatureName.c_str());
            return false;
        }
        // For example, while "hero" is building, a bone display that builds "hero" again finds it
        // on the stack, and that inner init returns false.
        const std::vector<std::string>& building = armaturesBeingBuilt();
        if (std::find(building.begin(), building.end(), armatureName) != building.end()
            || building.size() >= static_cast<size_t>(kMaxNesting)) {
            LKLog("LKArmature: \"%s\" would nest inside itself or too deep; left empty", armatureName.c_str());
            return false;
        }
    }

    // Children are removed and the animation and containers replaced, so init on an armature that
    // already has bones starts from empty.
    LKNode::init();
    removeAllChildren();

    if (m_pAnimation)
        m_pAnimation->release();
    m_pAnimation = new LKArmatureAnimation();
    m_pAnimation->init(this);

    if (m_pBoneDic)
        m_pBoneDic->release();
    m_pBoneDic = new LKDictionary();
    if (m_pTopBoneList)
        m_pTopBoneList->release();
    m_pTopBoneList = new LKArray();
    m_pTopBoneList->initWithCapacity(4);
    if (m_pTextureAtlasDic)
        m_pTextureAtlasDic->release();
    m_pTextureAtlasDic = new LKDictionary();

    // Also used by draw and drawBones to restore state after other blends.
    m_sBlendFunc = { 1, 771 };
    m_strName = armatureName;

    if (!armatureName.empty()) {
        // The scope spans bone creation, during which display changes can build nested armatures
        // that check the stack.
        BuildScope scope(armatureName);
        LKAnimationData* animationData = manager->getAnimationData(armatureName.c_str());
        m_pAnimation->setAnimationData(animationData);
        // Must come before createBone, which reads the bone data through m_pArmatureData.
        setArmatureData(armatureData);

        // The first movement's first key frames give the first pose; no movement, no pose.
        LKMovementData* firstMovement = nullptr;
        if (animationData && !animationData->movementOrder.empty())
            firstMovement = animationData->getMovement(animationData->movementOrder.front().c_str());

        LKDictElement* element = nullptr;
        // Bones already created as the parent of an earlier one come back from createBone
        // unchanged. Each dictionary key is still posed once when its own turn comes.
        LKDICT_FOREACH(armatureData->bones, element)
        {
            LKBone* bone = createBone(element->getStrKey());
            if (!bone || !firstMovement)
                continue;
            LKMovementBoneData* track = firstMovement->getMovementBoneData(bone->getName().c_str());
            // Frame 0 becomes the bone's tween data, and its display index the shown display.
            // Bones without a track, or with no frames, keep display -1 from createBone.
            if (track && track->getFrameCount() > 0) {
                LKFrameData* frame = track->getFrameData(0);
                bone->getTweenData()->copy(frame);
                bone->changeDisplayWithIndex(frame->displayIndex, false);
            }
        }
        // update(0) applies the pose without advancing time. The bounding box, and from it the
        // offset and anchor, can then be measured.
        update(0.0f);
        updateOffsetPoint();
    } else {
        // Each unnamed armature gets fresh data under the same fixed name. The creation references
        // are dropped at the end; the armature data stays held through setArmatureData's retain.
        m_strName = kNewArmatureName;
        auto* newArmatureData = new LKArmatureData();
        newArmatureData->name = m_strName;
        setArmatureData(newArmatureData);
        auto* newAnimationData = new LKAnimationData();
        newAnimationData->name = m_strName;
        if (manager) {
            manager->addArmatureData(m_strName.c_str(), newArmatureData);
            manager->addAnimationData(m_strName.c_str(), newAnimationData);
        }
        m_pAnimation->setAnimationData(newAnimationData);
        newArmatureData->release();
        newAnimationData->release();
    }

    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

LKBone* LKArmature::createBone(const char* boneName) { return createBone(boneName, 0); }

// Creates the parent chain first, with depth counting the steps. Take bones A (parent B) and B
// (parent A), so the count is 2. createBone(A,0) calls createBone(B,1), which calls
// createBone(A,2). There depth 2 reaches 2, so A is made a root. Back in B, B is added under A.
// Back in the first call, A is found already made and returned. An unknown name, or no armature
// data, gives null.
LKBone* LKArmature::createBone(const char* boneName, int depth)
{
    if (!boneName)
        return nullptr;
    if (LKBone* existing = getBone(boneName))
        return existing;
    LKBoneData* boneData = m_pArmatureData ? m_pArmatureData->getBoneData(boneName) : nullptr;
    if (!boneData)
        return nullptr;

    std::string parentName = boneData->parent;
    // A parent chain longer than the bone list has come back on itself.
    const int boneCount = static_cast<int>(m_pArmatureData->bones->count());
    if (!parentName.empty() && (depth >= boneCount || parentName == boneName)) {
        LKLog("LKArmature: bone \"%s\" is its own ancestor; made a root", boneName);
        parentName.clear();
    }

    LKBone* bone = nullptr;
    if (!parentName.empty()) {
        createBone(parentName.c_str(), depth + 1);
        // The parent's creation may have come round to this bone through a cycle.
        if (LKBone* existing = getBone(boneName))
            return existing;
        bone = LKBone::create(boneName);
        addBone(bone, parentName.c_str());
    } else {
        bone = LKBone::create(boneName);
        addBone(bone, "");
    }
    bone->setBoneData(boneData);
    bone->changeDisplayWithIndex(-1, false);
    return bone;
}

// A null bone, or this very bone already registered under its name, is ignored. A parent name that
// is empty or not found makes the bone a top bone.
void LKArmature::addBone(LKBone* bone, const char* parentName)
{
    if (!bone || getBone(bone->getName().c_str()) == bone)
        return;
    LKBone* parent = parentName && *parentName ? getBone(parentName) : nullptr;
    if (parent)
        parent->addChildBone(bone);
    // This tests the bone's own parent link rather than the lookup result, so a bone that
    // addChildBone did attach is never listed as a top bone.
    if (!bone->getParentBone())
        m_pTopBoneList->addObject(bone);
    bone->setArmature(this);
    m_pBoneDic->setObject(bone, bone->getName());
    addChild(bone);
}

// The retain keeps the bone alive across the removals below, which may drop the last other
// reference. The dictionary entry goes only if it is this same bone.
void LKArmature::removeBone(LKBone* bone, bool recursion)
{
    if (!bone)
        return;
    bone->retain();
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    if (m_pTopBoneList->containsObject(bone))
        m_pTopBoneList->removeObject(bone);
    if (m_pBoneDic->objectForKey(bone->getName()) == bone)
        m_pBoneDic->removeObjectForKey(bone->getName());
    removeChild(bone, true);
    bone->release();
}

LKBone* LKArmature::getBone(const char* name) const
{
    if (!name || !m_pBoneDic)
        return nullptr;
    return static_cast<LKBone*>(m_pBoneDic->objectForKey(name));
}

// A null parentName only detaches the bone and leaves the top-bone list as it was. A name that is
// not found, or that names the bone itself, leaves it a top bone.
void LKArmature::changeBoneParent(LKBone* bone, const char* parentName)
{
    if (!bone)
        return;
    bone->retain();
    if (LKBone* oldParent = bone->getParentBone()) {
        LKArray* children = oldParent->getChildBones();
        if (children)
            children->removeObject(bone);
        bone->setParentBone(nullptr);
    }
    if (parentName) {
        LKBone* parent = getBone(parentName);
        if (parent && parent != bone) {
            parent->addChildBone(bone);
            // The bone leaves the top list only when addChildBone actually set the parent link.
            if (bone->getParentBone() == parent && m_pTopBoneList->containsObject(bone))
                m_pTopBoneList->removeObject(bone);
        }
        if (!bone->getParentBone() && !m_pTopBoneList->containsObject(bone))
            m_pTopBoneList->addObject(bone);
    }
    bone->release();
}

// After storing the parent bone, setArmature(this) is called on every bone again.
void LKArmature::setParentBone(LKBone* parentBone)
{
    m_pParentBone = parentBone;
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pBoneDic, element)
    {
        static_cast<LKBone*>(element->getObject())->setArmature(this);
    }
}

// A nested armature uses the armature of its parent bone, and a batched one uses the batch node.
// Otherwise there is one atlas per texture name, created with room for 4 quads on first request
// and kept in m_pTextureAtlasDic.
LKTextureAtlas* LKArmature::getTexureAtlasWithTexture(LKTexture2D* texture)
{
    if (!texture)
        return nullptr;
    if (m_pParentBone && m_pParentBone->getArmature())
        return m_pParentBone->getArmature()->getTexureAtlasWithTexture(texture);
    if (m_pBatchNode)
        return m_pBatchNode->getTexureAtlasWithTexture(texture);

    const int key = static_cast<int>(texture->getName());
    auto* atlas = static_cast<LKTextureAtlas*>(m_pTextureAtlasDic->objectForKey(key));
    if (!atlas) {
        atlas = LKTextureAtlas::createWithTexture(texture, 4);
        if (atlas)
            m_pTextureAtlasDic->setObject(atlas, key);
    }
    return atlas;
}

void LKArmature::onEnter()
{
    LKNode::onEnter();
    // Updates run only while the node is on stage; onExit unschedules them.
    scheduleUpdate();
}

void LKArmature::onExit()
{
    LKNode::onExit();
    unscheduleUpdate();
}

void LKArmature::setBatchNode(LKBatchNode* batchNode)
{
    m_pBatchNode = batchNode;
    m_bArmatureTransformDirty = true;
}

void LKArmature::update(float dt)
{
    // A listener may release this armature while it updates.
    retain();
    // Brings the transform (and with it the dirty flag the bones read) up to date: in a batch node
    // nothing else asks for it before the skins do.
    nodeToParentTransform();
    m_pAnimation->update(dt);
    for (unsigned int i = 0; i < m_pTopBoneList->count(); ++i)
        static_cast<LKBone*>(m_pTopBoneList->objectAtIndex(i))->update(dt);
    // Cleared only after the bones have updated, so they all see the flag that a recomputed
    // transform set.
    m_bArmatureTransformDirty = false;
    release();
}

// Recomputes only when dirty, and each recomputation marks the armature transform dirty for the
// bones. The offset term moves the node by its scaled, rotated offset; for example, with no
// rotation, scale 2 and offset (10,5), x grows by 20 and y by 10. Without skew, the anchor is
// subtracted in the same way. With skew, the skew matrix is concatenated first and the anchor
// translation comes after it.
LKAffineTransform LKArmature::nodeToParentTransform()
{
    if (!m_bTransformDirty)
        return m_sTransform;

    const float ax = m_obAnchorPointInPoints.x;
    const float ay = m_obAnchorPointInPoints.y;
    const bool hasAnchor = !m_obAnchorPointInPoints.equals(LKPointZero);

    float x = m_obPosition.x;
    float y = m_obPosition.y;
    if (m_bIgnoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }

    // These defaults give no rotation, so the trigonometry is skipped when both angles are zero.
    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (m_fRotationX != 0.0f || m_fRotationY != 0.0f) {
        const float radiansX = -m_fRotationX * kArmatureRadiansPerDegree;
        const float radiansY = -m_fRotationY * kArmatureRadiansPerDegree;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    // The displays' bounding box starts at minus the offset: move it back, scaled and rotated.
    x += cy * m_pOffsetPoint.x * m_fScaleX + -sx * m_pOffsetPoint.y * m_fScaleY;
    y += sy * m_pOffsetPoint.x * m_fScaleX + cx * m_pOffsetPoint.y * m_fScaleY;

    const bool needsSkew = m_fSkewX != 0.0f || m_fSkewY != 0.0f;
    if (!needsSkew && hasAnchor) {
        x += cy * -ax * m_fScaleX + -sx * -ay * m_fScaleY;
        y += sy * -ax * m_fScaleX + cx * -ay * m_fScaleY;
    }

    m_sTransform = LKAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

    if (needsSkew) {
        LKAffineTransform skew
            = LKAffineTransformMake(1.0f, std::tan(m_fSkewY * kArmatureRadiansPerDegree),
                                    std::tan(m_fSkewX * kArmatureRadiansPerDegree), 1.0f, 0.0f, 0.0f);
        m_sTransform = LKAffineTransformConcat(skew, m_sTransform);
        if (hasAnchor)
            m_sTransform = LKAffineTransformTranslate(m_sTransform, -ax, -ay);
    }

    if (m_bAdditionalTransformDirty) {
        m_sTransform = LKAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
        m_bAdditionalTransformDirty = false;
    }

    m_bTransformDirty = false;
    m_bArmatureTransformDirty = true;
    return m_sTransform;
}

// With a box at origin (-50,-20) and size (100,80), the offset becomes (50,20) and the anchor
// (0.5,0.25). The anchor therefore sits at the node's own origin. A box with zero width or height
// leaves the anchor unchanged.
void LKArmature::updateOffsetPoint()
{
    LKRect rect = boundingBox();
    setContentSize(rect.size);
    m_pOffsetPoint = LKPoint(-rect.origin.x, -rect.origin.y);
    if (rect.size.width != 0.0f && rect.size.height != 0.0f)
        setAnchorPoint(LKPoint(m_pOffsetPoint.x / rect.size.width, m_pOffsetPoint.y / rect.size.height));
}

// Unites the display boxes of all bones whose box has both width and height, then maps the union
// into parent space. With no such bone, the result is a zero-size rect at the origin, transformed.
LKRect LKArmature::boundingBox()
{
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool first = true;
    LKArray* children = getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* bone = dynamic_cast<LKBone*>(children->objectAtIndex(i));
        if (!bone)
            continue;
        LKRect r = bone->getDisplayManager()->getBoundingBox();
        if (r.size.width == 0.0f || r.size.height == 0.0f)
            continue;
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = std::min(minX, r.getMinX());
            minY = std::min(minY, r.getMinY());
            maxX = std::max(maxX, r.getMaxX());
            maxY = std::max(maxY, r.getMaxY());
        }
    }
    return LKRectApplyAffineTransform(LKRect(minX, minY, maxX - minX, maxY - minY), nodeToParentTransform());
}

// A cached box with both width and height is used through LKNode. Otherwise the armature's own box
// is taken to world space through the parent's transform.
LKRect LKArmature::getCascadeBoundingBox()
{
    if (m_cascadeBoundingBox.size.width > 0.0f && m_cascadeBoundingBox.size.height > 0.0f)
        return LKNode::getCascadeBoundingBox();
    LKRect rect = boundingBox();
    if (m_pParent)
        rect = LKRectApplyAffineTransform(rect, m_pParent->nodeToWorldTransform());
    return rect;
}

LKBone* LKArmature::getBoneAtPoint(float x, float y)
{
    LKArray* children = getChildren();
    // Walks from the last child, so the bone drawn on top wins. The i-- > 0 form visits 2, 1, 0
    // for a count of 3 without wrapping the unsigned index.
    for (unsigned int i = children ? children->count() : 0; i-- > 0;) {
        auto* bone = dynamic_cast<LKBone*>(children->objectAtIndex(i));
        if (bone && bone->getDisplayManager()->containPoint(x, y))
            return bone;
    }
    return nullptr;
}

void LKArmature::visit()
{
    // In a batch node, the transform is skipped; the children are still sorted and drawn.
    visitFrame([](LKNode& node, LKGridBase*) {
        // In a batch node the skins' quads already carry this armature's transform.
        if (!static_cast<LKArmature&>(node).m_pBatchNode)
            node.transform();
        node.sortAllChildren();
        node.draw();
    });
}

// Draws the queued quads in one call and empties the atlas. With no current atlas, nothing
// happens.
void LKArmature::flushAtlas()
{
    if (m_pAtlas) {
        m_pAtlas->drawQuads();
        m_pAtlas->removeAllQuads();
    }
}

void LKArmature::draw()
{
    // Only a standalone armature sets GL state and flushes. Nested or batched ones only queue
    // quads, which their owner flushes.
    const bool standalone = !m_pParentBone && !m_pBatchNode;
    if (standalone) {
        // Whatever the last frame left here was drawn and may since be gone.
        m_pAtlas = nullptr;
        lkGLEnable(m_eGLServerState);
        if (m_pShaderProgram) {
            m_pShaderProgram->use();
            m_pShaderProgram->setUniformsForBuiltins();
        }
        lkGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    }
    drawBones(standalone);
    if (standalone)
        flushAtlas();
}

// Sprite skins queue quads in the current atlas, and nested armatures draw into that same atlas.
// Anything else is visited on its own after a flush. The atlas doubles its capacity when full. If
// doubling fails, the remaining children are not drawn.
void LKArmature::drawBones(bool)
{
    LKArray* children = getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        auto* node = static_cast<LKNode*>(children->objectAtIndex(i));
        auto* bone = dynamic_cast<LKBone*>(node);
        LKNode* display = bone ? bone->getDisplayRenderNode() : nullptr;
        if (bone && !display)
            continue;
        // Children that are not bones get LK_DISPLAY_MAX and fall to the last branch, which visits
        // them directly.
        const int kind = bone ? bone->getDisplayRenderNodeType() : LK_DISPLAY_MAX;
        if (bone && kind == LK_DISPLAY_SPRITE) {
            auto* skin = static_cast<LKSkin*>(display);
            LKTextureAtlas* atlas = skin->getTextureAtlas();
            if (!atlas)
                continue;
            const lkBlendFunc blend = bone->getBlendFunc();
            const bool normal = isNormalBlend(blend);
            // With skins A and B on atlas T and C on atlas U, all with the normal blend, A and B
            // are queued. At C, T is flushed, drawing both in one call, and C is then queued in U.
            if (m_pAtlas && (m_pAtlas != atlas || !normal))
                flushAtlas();
            m_pAtlas = atlas;
            if (m_pAtlas->getCapacity() == m_pAtlas->getTotalQuads()
                && !m_pAtlas->resizeCapacity(m_pAtlas->getCapacity() * 2))
                return;
            skin->updateTransform();
            // The atlas was flushed just before, so this flush draws only this skin's quad under
            // its own blend. The armature's blend is then restored.
            if (!normal) {
                lkGLBlendFunc(blend.src, blend.dst);
                flushAtlas();
                lkGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
            }
        } else if (bone && kind == LK_DISPLAY_ARMATURE) {
            auto* child = static_cast<LKArmature*>(display);
            if (m_pAtlas && m_pAtlas != child->getTextureAtlas())
                flushAtlas();
            // The child starts from this atlas and hands back whichever one it ended on, so
            // batching continues across the nesting.
            child->setTextureAtlas(m_pAtlas);
            child->drawBones(false);
            m_pAtlas = child->getTextureAtlas();
        } else {
            flushAtlas();
            display = display ? display : node;
            display->visit();
            // The node drew with its own state; the quads that follow need this armature's again.
            lkGLEnable(m_eGLServerState);
            if (m_pShaderProgram) {
                m_pShaderProgram->use();
                m_pShaderProgram->setUniformsForBuiltins();
            }
            lkGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
        }
    }
}

// Draws each collider body's calculated vertices as a closed polygon. Bodies with no vertices are
// skipped. The vertex objects are copied into a contiguous array because lkDrawPoly takes one.
void LKArmature::drawContour()
{
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pBoneDic, element)
    {
        LKArray* bodies = static_cast<LKBone*>(element->getObject())->getColliderBodyList();
        for (unsigned int i = 0; bodies && i < bodies->count(); ++i) {
            LKArray* vertices = static_cast<ColliderBody*>(bodies->objectAtIndex(i))->getCalculatedVertexList();
            const unsigned int count = vertices->count();
            if (count == 0)
                continue;
            std::vector<LKPoint> points(count);
            for (unsigned int j = 0; j < count; ++j) {
                auto* v = static_cast<LKContourVertex2*>(vertices->objectAtIndex(j));
                points[j] = LKPoint(v->x, v->y);
            }
            lkDrawPoly(points.data(), count, true);
        }
    }
}

} // namespace lark::extension
