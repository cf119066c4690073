/*
 * Turns display records into render nodes for a bone's decorative displays and keeps those nodes
 * in step with the bone each frame. Each add function copies the incoming record into a fresh
 * record of the matching kind and stores it on the decorative display. It then calls the matching
 * create function, which reads that stored record to build a skin, a child armature or a particle
 * system. updateDisplay works on the bone's current render node and dispatches on the kind the
 * bone reports. When the bone is dirty, it also moves the current decorative display's collider
 * detector.
 */
#include "studio/LKDisplayFactory.h"

#include "base/LKArray.h"
#include "nodes/LKParticleSystemQuad.h"
#include "studio/LKArmature.h"
#include "studio/LKArmatureDataManager.h"
#include "studio/LKBone.h"
#include "studio/LKColliderDetector.h"
#include "studio/LKDatas.h"
#include "studio/LKDisplayManager.h"
#include "studio/LKSkin.h"
#include "studio/LKTransformHelp.h"

namespace lark::extension {

namespace {

// The name without its extension (from the last "."), as texture records are named.
std::string textureNameOf(const std::string& name)
{
    // For "arm.png" this gives "arm", and for "a.b.png" it gives "a.b". A name with no dot comes
    // back whole.
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

void LKDisplayFactory::addDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay, LKDisplayData* displayData)
{
    // A null record does nothing, and an unknown kind falls through the switch untouched.
    if (!displayData)
        return;
    switch (displayData->displayType) {
    case LK_DISPLAY_SPRITE:
        addSpriteDisplay(bone, decoDisplay, displayData);
        break;
    case LK_DISPLAY_ARMATURE:
        addArmatureDisplay(bone, decoDisplay, displayData);
        break;
    case LK_DISPLAY_PARTICLE:
        addParticleDisplay(bone, decoDisplay, displayData);
        break;
    default:
        break;
    }
}

// Builds from the record already on the decorative display without copying it. The display manager
// uses this path for the records it reads from bone data.
void LKDisplayFactory::createDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay)
{
    LKDisplayData* data = decoDisplay ? decoDisplay->getDisplayData() : nullptr;
    if (!data)
        return;
    switch (data->displayType) {
    case LK_DISPLAY_SPRITE:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case LK_DISPLAY_ARMATURE:
        createArmatureDisplay(bone, decoDisplay);
        break;
    case LK_DISPLAY_PARTICLE:
        createParticleDisplay(bone, decoDisplay);
        break;
    default:
        break;
    }
}

void LKDisplayFactory::updateDisplay(LKBone* bone, float dt, bool dirty)
{
    LKNode* display = bone->getDisplayRenderNode();
    if (!display)
        return;
    // The display manager records sprite, armature or particle only when the node has the matching
    // class, so the static casts below rely on that check.
    switch (bone->getDisplayRenderNodeType()) {
    case LK_DISPLAY_SPRITE:
        // A skin only recomputes its transform when the bone moved.
        if (dirty)
            static_cast<LKSkin*>(display)->updateArmatureTransform();
        break;
    case LK_DISPLAY_PARTICLE:
        updateParticleDisplay(bone, dt);
        break;
    case LK_DISPLAY_ARMATURE:
        // A child armature is sorted and updated every frame, dirty or not.
        display->sortAllChildren();
        display->update(dt);
        break;
    default:
        // Any other node just takes the bone's armature-space transform as an extra transform.
        display->setAdditionalTransform(bone->nodeToArmatureTransform());
        break;
    }

    LKDecorativeDisplay* current = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    LKColliderDetector* detector = current ? current->getColliderDetector() : nullptr;
    // The detector follows the node only when the bone moved and the bone belongs to an armature.
    if (dirty && detector && bone->getArmature()) {
        LKAffineTransform t = display->nodeToParentTransform();
        // The translation is replaced by the anchor point mapped through the node's transform. The
        // armature's own transform is then appended. For example, an anchor that maps to (110,
        // 220) puts the detector's origin there, before the armature transform is applied.
        LKPoint anchor = LKPointApplyAffineTransform(display->getAnchorPointInPoints(), t);
        t.tx = anchor.x;
        t.ty = anchor.y;
        t = LKAffineTransformConcat(t, bone->getArmature()->nodeToParentTransform());
        detector->updateTransform(t);
    }
}

void LKDisplayFactory::addSpriteDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay, LKDisplayData* displayData)
{
    // The record starts with the reference from new. setDisplayData takes its own reference, and
    // the release below drops ours, leaving the decorative display as the sole owner.
    auto* data = new LKSpriteDisplayData();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    data->release();
    createSpriteDisplay(bone, decoDisplay);
}

void LKDisplayFactory::createSpriteDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay)
{
    // A record of another kind returns here, and the display keeps whatever node it had.
    auto* displayData = dynamic_cast<LKSpriteDisplayData*>(decoDisplay->getDisplayData());
    if (!displayData)
        return;
    const std::string textureName = textureNameOf(displayData->name);
    // An empty texture name gives a blank skin. Otherwise the frame "<name>.png" is used, so both
    // "arm.png" and "arm" resolve to the frame "arm.png".
    LKSkin* skin = textureName.empty() ? LKSkin::create()
                                       : LKSkin::createWithSpriteFrameName((textureName + ".png").c_str());
    // Stored even when null, which replaces any earlier node on the display.
    decoDisplay->setDisplay(skin);
    if (!skin)
        return;
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, displayData->name.c_str(), skin);

    LKArmature* armature = bone ? bone->getArmature() : nullptr;
    if (armature) {
        // The small epsilon keeps a version stored as slightly under 0.3 on the newer path.
        if (armature->getArmatureData() && armature->getArmatureData()->version >= 0.3f - 1e-6f)
            skin->setSkinData(displayData->skin);
        else
            skin->setSkinData(*bone->getBoneData());
    }
}

void LKDisplayFactory::initSpriteDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay, const char* displayName,
                                         LKSkin* skin)
{
    if (!skin || !displayName)
        return;
    const std::string textureName = textureNameOf(displayName);
    // Texture records are looked up by the name without its extension, the same name that picks
    // the sprite frame.
    LKTextureData* textureData
        = LKArmatureDataManager::sharedArmatureDataManager()->getTextureData(textureName.c_str());
    if (!textureData)
        return;
    skin->setAnchorPoint(LKPoint(textureData->anchorX, textureData->anchorY));
    // A collider detector is made only for textures that have at least one contour.
    if (textureData->contours->count() > 0) {
        LKColliderDetector* detector = LKColliderDetector::create(bone);
        detector->addContourDataList(textureData->contours);
        decoDisplay->setColliderDetector(detector);
    }
}

void LKDisplayFactory::addArmatureDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay,
                                          LKDisplayData* displayData)
{
    auto* data = new LKArmatureDisplayData();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    data->release();
    createArmatureDisplay(bone, decoDisplay);
}

void LKDisplayFactory::createArmatureDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay)
{
    LKDisplayData* displayData = decoDisplay->getDisplayData();
    // The record's name selects the armature to build, and the bone is passed along to it.
    decoDisplay->setDisplay(LKArmature::create(displayData->name.c_str(), bone));
}

void LKDisplayFactory::addParticleDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay,
                                          LKDisplayData* displayData)
{
    auto* data = new LKParticleDisplayData();
    data->copy(displayData);
    decoDisplay->setDisplayData(data);
    data->release();
    createParticleDisplay(bone, decoDisplay);
}

void LKDisplayFactory::createParticleDisplay(LKBone* bone, LKDecorativeDisplay* decoDisplay)
{
    LKDisplayData* displayData = decoDisplay->getDisplayData();
    LKParticleSystemQuad* system = LKParticleSystemQuad::create(displayData->name.c_str());
    if (system) {
        // Detached without cleanup so it can be re-parented to the armature.
        system->removeFromParentAndCleanup(false);
        // Not scheduled itself: the armature updates it (see LKDisplayManager::addDisplay).
        system->unscheduleUpdate();
        if (bone && bone->getArmature())
            system->setParent(bone->getArmature());
    }
    // A failed load stores null, which leaves the display without a node.
    decoDisplay->setDisplay(system);
}

void LKDisplayFactory::updateParticleDisplay(LKBone* bone, float dt)
{
    auto* system = static_cast<LKParticleSystemQuad*>(bone->getDisplayRenderNode());
    // The bone's armature-space matrix is broken into node values. Only position and scale reach
    // the particle system; its rotation and skew are left alone.
    LKBaseData node;
    LKTransformHelp::matrixToNode(bone->nodeToArmatureTransform(), node);
    system->setPosition(LKPoint(node.x, node.y));
    system->setScaleX(node.scaleX);
    system->setScaleY(node.scaleY);
    system->update(dt);
}

} // namespace lark::extension
