/*
 * Keeps a bone's list of decorative displays and tracks which one is current. Each entry pairs a
 * display record with its render node and an optional collider detector. init builds the list from
 * the bone record's displays; addDisplay then overwrites an entry by index or appends one, and
 * removeDisplay drops an entry. Changing the current index swaps the render node the manager
 * retains, hooks a child armature to the bone, restarts a particle system, and copies the bone's
 * colour, opacity and visibility onto the node. It also records the display kind that the
 * factory's per-frame update relies on. A collider detector is active only while its entry is
 * current.
 */
#include "studio/LKDisplayManager.h"

#include "base/LKArray.h"
#include "nodes/LKParticleSystemQuad.h"
#include "studio/LKArmature.h"
#include "studio/LKBone.h"
#include "studio/LKColliderDetector.h"
#include "studio/LKDatas.h"
#include "studio/LKDisplayFactory.h"
#include "studio/LKSkin.h"
#include "studio/LKTransformHelp.h"

namespace lark::extension {

namespace {

// Retains the new value before releasing the old one and skips equal values, so passing the object
// already held never frees it mid-swap. A null value clears the slot.
template <typename T> void replaceDisplayPart(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

} // namespace

// LKDecorativeDisplay

LKDecorativeDisplay* LKDecorativeDisplay::create()
{
    return lkCreateAutoreleased<LKDecorativeDisplay>([](LKDecorativeDisplay* d) { return d->init(); });
}

// Releases the three parts that the setters retained.
LKDecorativeDisplay::~LKDecorativeDisplay()
{
    if (m_pDisplay)
        m_pDisplay->release();
    if (m_pDisplayData)
        m_pDisplayData->release();
    if (m_pColliderDetector)
        m_pColliderDetector->release();
}

void LKDecorativeDisplay::setDisplay(LKNode* display) { replaceDisplayPart(m_pDisplay, display); }

void LKDecorativeDisplay::setDisplayData(LKDisplayData* data) { replaceDisplayPart(m_pDisplayData, data); }

void LKDecorativeDisplay::setColliderDetector(LKColliderDetector* detector)
{
    replaceDisplayPart(m_pColliderDetector, detector);
}

// LKDisplayManager

LKDisplayManager* LKDisplayManager::create(LKBone* bone)
{
    return lkCreateAutoreleased<LKDisplayManager>([bone](LKDisplayManager* m) { return m->init(bone); });
}

LKDisplayManager::LKDisplayManager() = default;

LKDisplayManager::~LKDisplayManager()
{
    if (m_pDecoDisplayList)
        m_pDecoDisplayList->release();
    if (m_pDisplayRenderNode) {
        // Detached from the scene before the reference taken in setCurrentDecorativeDisplay is
        // released.
        m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        m_pDisplayRenderNode->release();
    }
}

bool LKDisplayManager::init(LKBone* bone)
{
    m_pBone = bone;
    initDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

void LKDisplayManager::initDisplayList(LKBoneData* boneData)
{
    if (m_pDecoDisplayList)
        m_pDecoDisplayList->release();
    // Any previous list is released first, so calling this again drops every earlier entry.
    m_pDecoDisplayList = new LKArray();
    m_pDecoDisplayList->initWithCapacity(1);
    // A bone without a record still gets an empty list, so later adds by index have somewhere to
    // go.
    if (!boneData)
        return;
    LKArray* displays = boneData->displays;
    for (unsigned int i = 0; displays && i < displays->count(); ++i) {
        auto* displayData = static_cast<LKDisplayData*>(displays->objectAtIndex(i));
        LKDecorativeDisplay* entry = LKDecorativeDisplay::create();
        entry->setDisplayData(displayData);
        // The bone's record is shared, not copied, unlike the addDisplay path, which copies
        // through the factory.
        LKDisplayFactory::createDisplay(m_pBone, entry);
        m_pDecoDisplayList->addObject(entry);
    }
}

// An index inside the list returns that entry for overwriting. Any other index, negative or past
// the end, appends a new entry. With 2 entries, both 5 and -1 give a third entry at position 2.
LKDecorativeDisplay* LKDisplayManager::entryFor(int index)
{
    if (!m_pDecoDisplayList) {
        m_pDecoDisplayList = new LKArray();
        m_pDecoDisplayList->initWithCapacity(1);
    }
    if (index >= 0 && static_cast<unsigned int>(index) < m_pDecoDisplayList->count())
        return static_cast<LKDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(index));
    LKDecorativeDisplay* entry = LKDecorativeDisplay::create();
    m_pDecoDisplayList->addObject(entry);
    return entry;
}

// Rebuilds the current display after its entry changed. Resetting the index first stops
// changeDisplayWithIndex from returning early on an unchanged index.
void LKDisplayManager::refreshIfCurrent(int index)
{
    if (index >= 0 && index == m_iCurrentDisplayIndex) {
        m_iCurrentDisplayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void LKDisplayManager::addDisplay(LKDisplayData* displayData, int index)
{
    if (!displayData)
        return;
    LKDecorativeDisplay* entry = entryFor(index);
    LKDisplayFactory::addDisplay(m_pBone, entry, displayData);
    refreshIfCurrent(index);
}

void LKDisplayManager::addDisplay(LKNode* display, int index)
{
    LKDecorativeDisplay* entry = entryFor(index);
    LKDisplayData* displayData = nullptr;
    if (auto* skin = dynamic_cast<LKSkin*>(display)) {
        skin->setBone(m_pBone);
        auto* spriteData = LKSpriteDisplayData::create();
        spriteData->name = skin->getDisplayName();
        LKDisplayFactory::initSpriteDisplay(m_pBone, entry, skin->getDisplayName().c_str(), skin);

        // Keep the skin transform of the entry it replaces, else of the nearest earlier skin.
        LKSpriteDisplayData* source = dynamic_cast<LKSpriteDisplayData*>(entry->getDisplayData());
        // Starts at count - 2 because an appended entry is the last one. For example, with 4
        // entries after appending at 3, the loop checks 2, 1 and 0 and stops at the first sprite
        // record.
        for (int i = static_cast<int>(m_pDecoDisplayList->count()) - 2; !source && i >= 0; --i) {
            auto* other = static_cast<LKDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(i));
            source = dynamic_cast<LKSpriteDisplayData*>(other->getDisplayData());
        }
        // With no earlier sprite record, the default transform is used: zero offset, scale 1.
        LKBaseData skinData;
        if (source)
            skinData.copy(&source->skin);
        skin->setSkinData(skinData);
        // The new record carries the same transform, so the next skin added after this one
        // inherits it through the loop above.
        spriteData->skin.copy(&skinData);
        displayData = spriteData;
    } else if (auto* particle = dynamic_cast<LKParticleSystemQuad*>(display)) {
        displayData = LKParticleDisplayData::create();
        // Detached without cleanup so it can be re-parented to the armature.
        particle->removeFromParentAndCleanup(false);
        // The armature updates it: scheduled as well, it would run twice a frame and the scheduler
        // would keep it (and, through it, the scheduler itself) alive.
        particle->unscheduleUpdate();
        if (m_pBone && m_pBone->getArmature())
            particle->setParent(m_pBone->getArmature());
    } else if (auto* armature = dynamic_cast<LKArmature*>(display)) {
        auto* armatureData = LKArmatureDisplayData::create();
        armatureData->name = armature->getName();
        armature->setParentBone(m_pBone);
        displayData = armatureData;
    } else {
        // Unrecognised node types get a plain record whose kind stays LK_DISPLAY_MAX.
        displayData = LKDisplayData::create();
    }
    // The node is stored as given, since this path does not build anything through the factory.
    entry->setDisplay(display);
    entry->setDisplayData(displayData);
    refreshIfCurrent(index);
}

void LKDisplayManager::removeDisplay(int index)
{
    // An out-of-range index is ignored.
    if (!m_pDecoDisplayList || index < 0 || static_cast<unsigned int>(index) >= m_pDecoDisplayList->count())
        return;
    // Removing the current entry first detaches its node and deactivates its detector, leaving no
    // current display.
    if (index == m_iCurrentDisplayIndex) {
        setCurrentDecorativeDisplay(nullptr);
        m_iCurrentDisplayIndex = -1;
    }
    m_pDecoDisplayList->removeObjectAtIndex(index);
}

void LKDisplayManager::changeDisplayWithIndex(int index, bool force)
{
    // An index past the end is ignored, but any negative index is accepted and means "show
    // nothing".
    const int count = m_pDecoDisplayList ? static_cast<int>(m_pDecoDisplayList->count()) : 0;
    if (index >= count)
        return;
    // The force flag is stored even when the index is unchanged and nothing else happens.
    m_bForceChangeDisplay = force;
    if (m_iCurrentDisplayIndex == index)
        return;

    m_iCurrentDisplayIndex = index;
    if (index < 0) {
        if (m_pDisplayRenderNode) {
            m_pDisplayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDecorativeDisplay(nullptr);
        }
        return;
    }
    setCurrentDecorativeDisplay(static_cast<LKDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(index)));
}

void LKDisplayManager::setCurrentDecorativeDisplay(LKDecorativeDisplay* decoDisplay)
{
    // The outgoing entry's detector is switched off before the incoming one is switched on.
    if (m_pCurrentDecoDisplay && m_pCurrentDecoDisplay->getColliderDetector())
        m_pCurrentDecoDisplay->getColliderDetector()->setActive(false);
    m_pCurrentDecoDisplay = decoDisplay;
    if (m_pCurrentDecoDisplay && m_pCurrentDecoDisplay->getColliderDetector())
        m_pCurrentDecoDisplay->getColliderDetector()->setActive(true);

    LKNode* displayRenderNode = m_pCurrentDecoDisplay ? m_pCurrentDecoDisplay->getDisplay() : nullptr;
    // The new node is retained before the old one is released, so reselecting the same node object
    // never drops its last reference.
    if (displayRenderNode)
        displayRenderNode->retain();

    if (m_pDisplayRenderNode) {
        // A child armature is unhooked from the bone before its node leaves the scene.
        if (dynamic_cast<LKArmature*>(m_pDisplayRenderNode) && m_pBone)
            m_pBone->setChildArmature(nullptr);
        m_pDisplayRenderNode->removeFromParentAndCleanup(true);
        m_pDisplayRenderNode->release();
        m_pDisplayRenderNode = nullptr;
    }

    m_pDisplayRenderNode = displayRenderNode;
    if (m_pDisplayRenderNode) {
        if (auto* armature = dynamic_cast<LKArmature*>(m_pDisplayRenderNode)) {
            if (m_pBone)
                m_pBone->setChildArmature(armature);
            armature->setParentBone(m_pBone);
        } else if (auto* particle = dynamic_cast<LKParticleSystemQuad*>(m_pDisplayRenderNode)) {
            // A particle system restarts each time it becomes current.
            particle->resetSystem();
        }
        if (m_pBone) {
            m_pDisplayRenderNode->setColor(m_pBone->getDisplayedColor());
            m_pDisplayRenderNode->setOpacity(m_pBone->getDisplayedOpacity());
        }
        // The stored visibility carries over, so a hide issued earlier also applies to the newly
        // shown node.
        m_pDisplayRenderNode->setVisible(m_bVisible);
        // The kind is trusted per frame, so it must match the node.
        LKDisplayData* data = m_pCurrentDecoDisplay->getDisplayData();
        int kind = data ? data->displayType : LK_DISPLAY_MAX;
        // For example, a sprite record paired with a node that is not a skin is recorded as
        // LK_DISPLAY_MAX. A kind outside the enum's range is recorded the same way.
        if ((kind == LK_DISPLAY_SPRITE && !dynamic_cast<LKSkin*>(m_pDisplayRenderNode))
            || (kind == LK_DISPLAY_ARMATURE && !dynamic_cast<LKArmature*>(m_pDisplayRenderNode))
            || (kind == LK_DISPLAY_PARTICLE && !dynamic_cast<LKParticleSystemQuad*>(m_pDisplayRenderNode))
            || kind < 0 || kind > LK_DISPLAY_MAX)
            kind = LK_DISPLAY_MAX;
        m_eDisplayType = kind;
    } else {
        m_eDisplayType = LK_DISPLAY_MAX;
    }
}

LKDecorativeDisplay* LKDisplayManager::getDecorativeDisplayByIndex(int index)
{
    if (!m_pDecoDisplayList || index < 0 || static_cast<unsigned int>(index) >= m_pDecoDisplayList->count())
        return nullptr;
    return static_cast<LKDecorativeDisplay*>(m_pDecoDisplayList->objectAtIndex(index));
}

void LKDisplayManager::setVisible(bool visible)
{
    // The flag is stored only while a node is shown.
    if (!m_pDisplayRenderNode)
        return;
    m_bVisible = visible;
    m_pDisplayRenderNode->setVisible(visible);
}

bool LKDisplayManager::containPoint(LKPoint& point)
{
    // Only a visible, current sprite display can contain a point; armature and particle displays
    // always answer false.
    if (!m_bVisible || m_iCurrentDisplayIndex < 0 || !m_pCurrentDecoDisplay)
        return false;
    LKDisplayData* data = m_pCurrentDecoDisplay->getDisplayData();
    if (!data || data->displayType != LK_DISPLAY_SPRITE)
        return false;
    auto* skin = dynamic_cast<LKSkin*>(m_pCurrentDecoDisplay->getDisplay());
    LKPoint outPoint;
    // The hit test's output point is discarded; only the yes-or-no answer is returned.
    return skin && isSpriteContainPoint(skin, point, outPoint);
}

bool LKDisplayManager::containPoint(float x, float y)
{
    LKPoint point(x, y);
    return containPoint(point);
}

LKSize LKDisplayManager::getContentSize()
{
    // These getters return zero values while no node is shown.
    return m_pDisplayRenderNode ? m_pDisplayRenderNode->getContentSize() : LKSize();
}

LKRect LKDisplayManager::getBoundingBox()
{
    return m_pDisplayRenderNode ? m_pDisplayRenderNode->boundingBox() : LKRect();
}

LKPoint LKDisplayManager::getAnchorPoint()
{
    return m_pDisplayRenderNode ? m_pDisplayRenderNode->getAnchorPoint() : LKPoint();
}

LKPoint LKDisplayManager::getAnchorPointInPoints()
{
    return m_pDisplayRenderNode ? m_pDisplayRenderNode->getAnchorPointInPoints() : LKPoint();
}

} // namespace lark::extension
