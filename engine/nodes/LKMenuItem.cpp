/*
 * Menu items that run a callback when a menu activates them. The base item stores a target and a
 * member-function pointer, calls it and then any script handler, and afterwards ignores further
 * activations until a scheduled reset half a second later. Label items keep one retained child
 * label, zoom it while selected and grey it while disabled; the atlas and font items only build
 * that label, with font items reading a default name and size that all font items share. Sprite
 * and image items hold three retained image children and show one according to the enabled and
 * selected states. A toggle keeps an array of sub-items, shows the one at its index as a tagged
 * child, and moves to the next one on each activation before reporting.
 */
#include "nodes/LKMenuItem.h"

#include "actions/LKActionEase.h"
#include "actions/LKActionInterval.h"
#include "actions/LKPropertyActions.h"
#include "base/LKArray.h"
#include "nodes/LKLabelAtlas.h"
#include "nodes/LKLabelProtocol.h"
#include "nodes/LKLabelTTF.h"
#include "render/LKSprite.h"
#include "scene/LKScriptSupport.h"

#include <climits>

namespace lark {

namespace {

// How long an activation blocks the next ones; activate() schedules resetActive after this many
// seconds.
constexpr float kActivationLockSeconds = 0.5f;

// Child tags of the normal, selected and disabled images of a sprite item, passed to addChild in
// replaceImage.
constexpr int kNormalTag = 0x1;
constexpr int kSelectedTag = 0x2;
constexpr int kDisabledTag = 0x3;
// Tag of the sub-item a toggle shows, and tag that lets a label item find its running zoom and
// stop it.
constexpr int kCurrentItem = static_cast<int>(0xC0C05001);
constexpr int kZoomActionTag = static_cast<int>(0xC0C05002);

// Retains an object for the lifetime of a scope and releases it at the end, so the object outlives
// callbacks that drop its other references. Copying is deleted so each retain is matched by
// exactly one release.
class RetainScope {
public:
    explicit RetainScope(LKObject* object)
        : m_object(object)
    {
        m_object->retain();
    }
    ~RetainScope() { m_object->release(); }

    RetainScope(const RetainScope&) = delete;
    RetainScope& operator=(const RetainScope&) = delete;

private:
    LKObject* m_object;
};

// Shared tail of the create functions. On success the object is autoreleased and returned; on
// failure it is deleted directly and null is returned.
template <typename T> T* finish(T* object, bool ok)
{
    if (ok) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

} // namespace

// Base item

LKMenuItem::LKMenuItem()
    : m_bSelected(false)
    , m_bEnabled(false)
    , m_pListener(nullptr)
    , m_pfnSelector(nullptr)
    , m_bActivationLocked(false)
{
}

LKMenuItem::~LKMenuItem() { }

LKMenuItem* LKMenuItem::create()
{
    // With no target and no selector, activate() runs only a script handler, if one is registered.
    return create(nullptr, nullptr);
}

LKMenuItem* LKMenuItem::create(LKObject* target, SEL_MenuHandler selector)
{
    LKMenuItem* item = new LKMenuItem();
    return finish(item, item->initWithTarget(target, selector));
}

// Always succeeds. The centred anchor makes rect() a box centred on the position; the item starts
// enabled and unselected.
bool LKMenuItem::initWithTarget(LKObject* target, SEL_MenuHandler selector)
{
    setAnchorPoint(LKPoint(0.5f, 0.5f));
    m_pListener = target;
    m_pfnSelector = selector;
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

// Replaces both pointers together; no retain is taken on the target here.
void LKMenuItem::setTarget(LKObject* target, SEL_MenuHandler selector)
{
    m_pListener = target;
    m_pfnSelector = selector;
}

// The item's box in its parent's space, built only from position, anchor and content size.
// Example: position (100, 50), size 40 x 20, anchor (0.5, 0.5) gives origin (80, 40) and size 40 x
// 20.
LKRect LKMenuItem::rect()
{
    const LKSize& size = getContentSize();
    const LKPoint& anchor = getAnchorPoint();
    return LKRect(m_obPosition.x - size.width * anchor.x, m_obPosition.y - size.height * anchor.y, size.width,
        size.height);
}

void LKMenuItem::onExit()
{
    // A fresh start on stage: the pending reset would otherwise cut a later lock short.
    unschedule(schedule_selector(LKMenuItem::resetActive));
    m_bActivationLocked = false;
    LKNode::onExit();
}

// Runs nothing while disabled or locked. Otherwise it calls the target first, then the script
// engine, then locks.
void LKMenuItem::activate()
{
    if (!m_bEnabled || m_bActivationLocked)
        return;
    // The target or a listener may take the item out of the tree.
    RetainScope keep(this);
    if (m_pListener && m_pfnSelector)
        (m_pListener->*m_pfnSelector)(this);
    if (hasScriptEventListener()) {
        if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeMenuItemEvent(this);
    }
    m_bActivationLocked = true;
    // Dropping any pending reset first leaves one reset scheduled, timed from this activation.
    unschedule(schedule_selector(LKMenuItem::resetActive));
    scheduleOnce(schedule_selector(LKMenuItem::resetActive), kActivationLockSeconds);
}

// Scheduled callback that ends the lock set by activate(); the elapsed time is not used.
void LKMenuItem::resetActive(float dt)
{
    (void)dt;
    m_bActivationLocked = false;
}

// The base only records the flag; subclasses add the visual change and call this.
void LKMenuItem::selected()
{
    m_bSelected = true;
}

void LKMenuItem::unselected()
{
    m_bSelected = false;
}

bool LKMenuItem::isEnabled()
{
    return m_bEnabled;
}

void LKMenuItem::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
}

bool LKMenuItem::isSelected()
{
    return m_bSelected;
}

// Label item

LKMenuItemLabel::LKMenuItemLabel()
    : m_tDisabledColor(lkc3(126, 126, 126))
    , m_tColorBackup(lkWHITE)
    , m_pLabel(nullptr)
    , m_fOriginalScale(1.0f)
{
}

// Gives back the retain that setLabel took.
LKMenuItemLabel::~LKMenuItemLabel()
{
    if (m_pLabel)
        m_pLabel->release();
}

LKMenuItemLabel* LKMenuItemLabel::create(LKNode* label, LKObject* target, SEL_MenuHandler selector)
{
    LKMenuItemLabel* item = new LKMenuItemLabel();
    return finish(item, item->initWithLabel(label, target, selector));
}

LKMenuItemLabel* LKMenuItemLabel::create(LKNode* label)
{
    return create(label, nullptr, nullptr);
}

// Scale and colours are reset so the label starts from the default state. Enabling cascading makes
// colour and opacity set on the item reach the label.
bool LKMenuItemLabel::initWithLabel(LKNode* label, LKObject* target, SEL_MenuHandler selector)
{
    LKMenuItem::initWithTarget(target, selector);
    m_fOriginalScale = 1.0f;
    m_tColorBackup = lkWHITE;
    m_tDisabledColor = lkc3(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void LKMenuItemLabel::setLabel(LKNode* label)
{
    // The same label again would be taken out right after being kept.
    if (label == m_pLabel)
        return;
    // The new label is added and retained before the old one is removed. A null label only removes
    // the old one and leaves the content size as it was.
    if (label) {
        addChild(label);
        // Lower-left anchor puts the label's corner at the item's origin, so it fills the content
        // size copied below.
        label->setAnchorPoint(LKPoint(0.0f, 0.0f));
        setContentSize(label->getContentSize());
        label->retain();
    }
    if (m_pLabel) {
        removeChild(m_pLabel, true);
        m_pLabel->release();
    }
    m_pLabel = label;
}

// Only labels that implement LKLabelProtocol take text. The content size is read again because new
// text changes the label's size.
void LKMenuItemLabel::setString(const char* text)
{
    if (auto* textLabel = dynamic_cast<LKLabelProtocol*>(m_pLabel)) {
        textLabel->setString(text);
        setContentSize(m_pLabel->getContentSize());
    }
}

// Stops the zoom and restores the resting scale before the callbacks run.
void LKMenuItemLabel::activate()
{
    if (!m_bEnabled)
        return;
    stopAllActions();
    setScale(m_fOriginalScale);
    LKMenuItem::activate();
}

// Does nothing while disabled. If a zoom is still running, the scale saved earlier is kept rather
// than a half-zoomed one. Example: resting scale 1 zooms towards 1.2; selected again at 1.1, the
// target stays 1 × 1.2.
void LKMenuItemLabel::selected()
{
    if (!m_bEnabled)
        return;
    LKMenuItem::selected();
    if (LKAction* running = getActionByTag(kZoomActionTag))
        stopAction(running);
    else
        m_fOriginalScale = getScale();
    LKAction* zoom = LKScaleTo::create(0.1f, m_fOriginalScale * 1.2f);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

// Stops any zoom and shrinks back to the scale saved in selected() over 0.1 seconds.
void LKMenuItemLabel::unselected()
{
    if (!m_bEnabled)
        return;
    LKMenuItem::unselected();
    stopActionByTag(kZoomActionTag);
    LKAction* zoom = LKScaleTo::create(0.1f, m_fOriginalScale);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void LKMenuItemLabel::setEnabled(bool enabled)
{
    // Colours move only on a real change. Disabling saves the label's colour and paints it grey;
    // enabling restores it. Disabling twice therefore keeps the first saved colour.
    if (m_bEnabled != enabled && m_pLabel) {
        if (enabled) {
            m_pLabel->setColor(m_tColorBackup);
        } else {
            m_tColorBackup = m_pLabel->getColor();
            m_pLabel->setColor(m_tDisabledColor);
        }
    }
    LKMenuItem::setEnabled(enabled);
}

// Character-map item

LKMenuItemAtlasFont* LKMenuItemAtlasFont::create(
    const char* text, const char* charMapFile, int itemWidth, int itemHeight, char startCharMap)
{
    // Same item with no target or selector.
    return create(text, charMapFile, itemWidth, itemHeight, startCharMap, nullptr, nullptr);
}

LKMenuItemAtlasFont* LKMenuItemAtlasFont::create(const char* text, const char* charMapFile, int itemWidth,
    int itemHeight, char startCharMap, LKObject* target, SEL_MenuHandler selector)
{
    LKMenuItemAtlasFont* item = new LKMenuItemAtlasFont();
    return finish(
        item, item->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap, target, selector));
}

// A non-positive cell width or height gives no label; the item still initialises, with no content
// size taken from a label. Null text becomes an empty string.
bool LKMenuItemAtlasFont::initWithString(const char* text, const char* charMapFile, int itemWidth,
    int itemHeight, char startCharMap, LKObject* target, SEL_MenuHandler selector)
{
    LKLabelAtlas* label = nullptr;
    // A half-made label could not draw: a map that fails leaves the item without one.
    if (itemWidth > 0 && itemHeight > 0) {
        label = new LKLabelAtlas();
        if (label->initWithString(text ? text : "", charMapFile, static_cast<unsigned int>(itemWidth),
                static_cast<unsigned int>(itemHeight), static_cast<unsigned char>(startCharMap))) {
            label->autorelease();
        } else {
            delete label;
            label = nullptr;
        }
    }
    return initWithLabel(label, target, selector);
}

// Font item

namespace {

// Class-wide defaults, read only when a font item is initialised. The name is a function-local
// static, built on first use.
unsigned int s_fontSize = 32;
std::string& defaultFontName()
{
    static std::string name = "Marker Felt";
    return name;
}

} // namespace

LKMenuItemFont::LKMenuItemFont()
    : m_uFontSize(0)
{
}

LKMenuItemFont* LKMenuItemFont::create(const char* text)
{
    return create(text, nullptr, nullptr);
}

LKMenuItemFont* LKMenuItemFont::create(const char* text, LKObject* target, SEL_MenuHandler selector)
{
    LKMenuItemFont* item = new LKMenuItemFont();
    return finish(item, item->initWithString(text, target, selector));
}

bool LKMenuItemFont::initWithString(const char* text, LKObject* target, SEL_MenuHandler selector)
{
    // Copies the defaults into this item, so setFontSizeObj and setFontNameObj change only this
    // item.
    m_strFontName = defaultFontName();
    m_uFontSize = s_fontSize;
    LKLabelTTF* label
        = LKLabelTTF::create(text ? text : "", m_strFontName.c_str(), static_cast<float>(m_uFontSize));
    return initWithLabel(label, target, selector);
}

// Changes the default for items created later; existing items keep their size.
void LKMenuItemFont::setFontSize(unsigned int size)
{
    s_fontSize = size;
}

unsigned int LKMenuItemFont::fontSize()
{
    return s_fontSize;
}

void LKMenuItemFont::setFontName(const char* name)
{
    if (name)
        defaultFontName() = name;
}

const char* LKMenuItemFont::fontName()
{
    return defaultFontName().c_str();
}

// Rebuilds the label with the current text at the new size.
void LKMenuItemFont::setFontSizeObj(unsigned int size)
{
    m_uFontSize = size;
    recreateLabel();
}

void LKMenuItemFont::setFontNameObj(const char* name)
{
    if (!name)
        return;
    m_strFontName = name;
    recreateLabel();
}

// Takes the text from the current label when it implements LKLabelProtocol, else uses an empty
// string, and builds a new label in this item's font.
void LKMenuItemFont::recreateLabel()
{
    auto* textLabel = dynamic_cast<LKLabelProtocol*>(m_pLabel);
    const char* text = textLabel ? textLabel->getString() : "";
    // The old label goes only after the new one has copied its text.
    LKLabelTTF* label
        = LKLabelTTF::create(text ? text : "", m_strFontName.c_str(), static_cast<float>(m_uFontSize));
    setLabel(label);
}

// Sprite item

LKMenuItemSprite::LKMenuItemSprite()
    : m_pNormalImage(nullptr)
    , m_pSelectedImage(nullptr)
    , m_pDisabledImage(nullptr)
    , m_bIsScale(true)
    , m_fZoomFactor(0.8f)
{
}

// Gives back the retains taken in replaceImage.
LKMenuItemSprite::~LKMenuItemSprite()
{
    if (m_pNormalImage)
        m_pNormalImage->release();
    if (m_pSelectedImage)
        m_pSelectedImage->release();
    if (m_pDisabledImage)
        m_pDisabledImage->release();
}

LKMenuItemSprite* LKMenuItemSprite::create(
    LKNode* normalSprite, LKNode* selectedSprite, LKNode* disabledSprite)
{
    return create(normalSprite, selectedSprite, disabledSprite, nullptr, nullptr);
}

LKMenuItemSprite* LKMenuItemSprite::create(LKNode* normalSprite, LKNode* selectedSprite,
    LKNode* disabledSprite, LKObject* target, SEL_MenuHandler selector)
{
    LKMenuItemSprite* item = new LKMenuItemSprite();
    return finish(
        item, item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, target, selector));
}

bool LKMenuItemSprite::initWithNormalSprite(LKNode* normalSprite, LKNode* selectedSprite,
    LKNode* disabledSprite, LKObject* target, SEL_MenuHandler selector)
{
    // The normal image is set first because the other two copy its position and refuse a node that
    // is already the normal image.
    LKMenuItem::initWithTarget(target, selector);
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (m_pNormalImage)
        setContentSize(m_pNormalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// Adds the new image under its tag before removing the old one, then swaps the retained pointer. A
// null image only clears the slot.
void LKMenuItemSprite::replaceImage(LKNode*& slot, LKNode* image, int tag)
{
    if (image) {
        addChild(image, 0, tag);
        image->setAnchorPoint(LKPoint(0.5f, 0.5f));
    }
    if (slot) {
        removeChild(slot, true);
        slot->release();
    }
    slot = image;
    if (slot)
        slot->retain();
}

void LKMenuItemSprite::setNormalImage(LKNode* image)
{
    if (image == m_pNormalImage)
        return;
    replaceImage(m_pNormalImage, image, kNormalTag);
    if (m_pNormalImage) {
        const LKSize& size = m_pNormalImage->getContentSize();
        // Half the size puts the centred image's corner at the item's origin. Example: 60 x 30 is
        // placed at (30, 15), and the item takes that size.
        m_pNormalImage->setPosition(LKPoint(size.width / 2, size.height / 2));
        setContentSize(size);
    }
    updateImagesVisibility();
}

void LKMenuItemSprite::setSelectedImage(LKNode* image)
{
    // A node already used as the normal image, or the same selected image again, is ignored.
    if (image == m_pNormalImage || image == m_pSelectedImage)
        return;
    replaceImage(m_pSelectedImage, image, kSelectedTag);
    if (m_pSelectedImage) {
        const LKSize& size = m_pSelectedImage->getContentSize();
        // Without a normal image, where a normal image of this size would sit.
        m_pSelectedImage->setPosition(
            m_pNormalImage ? m_pNormalImage->getPosition() : LKPoint(size.width / 2, size.height / 2));
    }
    updateImagesVisibility();
}

void LKMenuItemSprite::setDisabledImage(LKNode* image)
{
    if (image == m_pNormalImage || image == m_pDisabledImage)
        return;
    replaceImage(m_pDisabledImage, image, kDisabledTag);
    if (m_pDisabledImage) {
        const LKSize& size = m_pDisabledImage->getContentSize();
        m_pDisabledImage->setPosition(
            m_pNormalImage ? m_pNormalImage->getPosition() : LKPoint(size.width / 2, size.height / 2));
    }
    updateImagesVisibility();
}

// The disabled image shows only when the item is disabled and has one. In every other case the
// normal image shows and the other two hide; the selected image is made visible only in
// selected().
void LKMenuItemSprite::updateImagesVisibility()
{
    if (!m_bEnabled && m_pDisabledImage) {
        if (m_pNormalImage)
            m_pNormalImage->setVisible(false);
        if (m_pSelectedImage)
            m_pSelectedImage->setVisible(false);
        m_pDisabledImage->setVisible(true);
    } else {
        if (m_pNormalImage)
            m_pNormalImage->setVisible(true);
        if (m_pSelectedImage)
            m_pSelectedImage->setVisible(false);
        if (m_pDisabledImage)
            m_pDisabledImage->setVisible(false);
    }
}

void LKMenuItemSprite::setEnabled(bool enabled)
{
    // Skips the redraw when the state does not change.
    if (m_bEnabled == enabled)
        return;
    LKMenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

void LKMenuItemSprite::runZoom(LKNode* image, float scale)
{
    // An image taken out of the item by hand would be kept alive by an action that never runs.
    if (image->getParent() != this)
        return;
    // Inside a sequence the scale-to reads its start scale at the first step, not now.
    LKActionInterval* zoom = LKEaseBackOut::create(LKScaleTo::create(0.1f, scale));
    // The scale-to is wrapped in a one-action sequence, for the reason given above.
    image->runAction(LKSequence::create(zoom, nullptr));
}

// With no normal image only the flag changes. With a selected image the two swap and the selected
// one zooms from 1 to the zoom factor (0.8 by default); without one, the normal image zooms
// itself.
void LKMenuItemSprite::selected()
{
    LKMenuItem::selected();
    if (!m_pNormalImage)
        return;
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(false);
    if (m_pSelectedImage) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
        if (m_bIsScale) {
            m_pNormalImage->setScale(1.0f);
            runZoom(m_pSelectedImage, m_fZoomFactor);
            // The zoom reads its start scale at its first step, so it runs from 1.
            m_pSelectedImage->setScale(1.0f);
        }
    } else {
        m_pNormalImage->setVisible(true);
        if (m_bIsScale)
            runZoom(m_pNormalImage, m_fZoomFactor);
    }
}

// The normal image jumps to the zoom factor and grows back to 1. The selected image is hidden and
// reset to scale 1 for the next selection.
void LKMenuItemSprite::unselected()
{
    LKMenuItem::unselected();
    if (!m_pNormalImage)
        return;
    m_pNormalImage->setVisible(true);
    if (m_bIsScale) {
        m_pNormalImage->setScale(m_fZoomFactor);
        runZoom(m_pNormalImage, 1.0f);
    }
    if (m_pSelectedImage) {
        m_pSelectedImage->setVisible(false);
        if (m_bIsScale)
            m_pSelectedImage->setScale(1.0f);
    }
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(false);
}

// Image item

LKMenuItemImage* LKMenuItemImage::create()
{
    LKMenuItemImage* item = new LKMenuItemImage();
    return finish(item, item->init());
}

LKMenuItemImage* LKMenuItemImage::create(const char* normalImage, const char* selectedImage)
{
    return create(normalImage, selectedImage, nullptr, nullptr, nullptr);
}

LKMenuItemImage* LKMenuItemImage::create(
    const char* normalImage, const char* selectedImage, const char* disabledImage)
{
    return create(normalImage, selectedImage, disabledImage, nullptr, nullptr);
}

LKMenuItemImage* LKMenuItemImage::create(const char* normalImage, const char* selectedImage,
    const char* disabledImage, LKObject* target, SEL_MenuHandler selector)
{
    LKMenuItemImage* item = new LKMenuItemImage();
    return finish(
        item, item->initWithNormalImage(normalImage, selectedImage, disabledImage, target, selector));
}

bool LKMenuItemImage::init()
{
    // An image item with no images, target or selector.
    return initWithNormalImage(nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool LKMenuItemImage::initWithNormalImage(const char* normalImage, const char* selectedImage,
    const char* disabledImage, LKObject* target, SEL_MenuHandler selector)
{
    // A null file name skips that image; each sprite is passed to initWithNormalSprite as it is
    // created.
    LKNode* normal = normalImage ? LKSprite::create(normalImage) : nullptr;
    LKNode* selected = selectedImage ? LKSprite::create(selectedImage) : nullptr;
    LKNode* disabled = disabledImage ? LKSprite::create(disabledImage) : nullptr;
    return initWithNormalSprite(normal, selected, disabled, target, selector);
}

void LKMenuItemImage::setNormalSpriteFrame(LKSpriteFrame* frame)
{
    // A null frame changes nothing; otherwise a new sprite replaces the old image through the
    // setter.
    if (frame)
        setNormalImage(LKSprite::createWithSpriteFrame(frame));
}

void LKMenuItemImage::setSelectedSpriteFrame(LKSpriteFrame* frame)
{
    if (frame)
        setSelectedImage(LKSprite::createWithSpriteFrame(frame));
}

void LKMenuItemImage::setDisabledSpriteFrame(LKSpriteFrame* frame)
{
    if (frame)
        setDisabledImage(LKSprite::createWithSpriteFrame(frame));
}

// Toggle

LKMenuItemToggle::LKMenuItemToggle()
    : m_uSelectedIndex(0)
    , m_pSubItems(nullptr)
{
}

LKMenuItemToggle::~LKMenuItemToggle()
{
    // Releases the array created in initWithItem or retained in setSubItems.
    if (m_pSubItems)
        m_pSubItems->release();
}

LKMenuItemToggle* LKMenuItemToggle::create()
{
    return create(nullptr);
}

LKMenuItemToggle* LKMenuItemToggle::create(LKMenuItem* item)
{
    LKMenuItemToggle* toggle = new LKMenuItemToggle();
    return finish(toggle, toggle->initWithItem(item));
}

bool LKMenuItemToggle::initWithItem(LKMenuItem* item)
{
    // A toggle gets no target here; setTarget can add one.
    LKMenuItem::initWithTarget(nullptr, nullptr);
    if (m_pSubItems)
        m_pSubItems->release();
    m_pSubItems = new LKArray();
    if (item)
        m_pSubItems->addObject(item);
    // UINT_MAX never equals 0, so setSelectedIndex(0) below is not skipped. With an item, index 0
    // becomes the shown child. With none, the empty array leaves the index at UINT_MAX.
    m_uSelectedIndex = UINT_MAX;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void LKMenuItemToggle::addSubItem(LKMenuItem* item)
{
    // Appends without changing the index; a null item is ignored.
    if (item && m_pSubItems)
        m_pSubItems->addObject(item);
}

LKMenuItem* LKMenuItemToggle::subItemAt(unsigned int index)
{
    // Null for an index out of range or an entry that is not a menu item.
    if (!m_pSubItems || index >= m_pSubItems->count())
        return nullptr;
    // Arrays set from scripts may hold anything.
    return dynamic_cast<LKMenuItem*>(m_pSubItems->objectAtIndex(index));
}

LKMenuItem* LKMenuItemToggle::selectedItem()
{
    return subItemAt(m_uSelectedIndex);
}

void LKMenuItemToggle::setSelectedIndex(unsigned int index)
{
    // The same index or one out of range changes nothing.
    if (index == m_uSelectedIndex || !m_pSubItems || index >= m_pSubItems->count())
        return;
    m_uSelectedIndex = index;
    if (LKNode* current = getChildByTag(kCurrentItem))
        current->removeFromParentAndCleanup(false);
    LKMenuItem* item = subItemAt(index);
    // The index is already updated; an entry that is not a menu item leaves no child shown.
    if (!item)
        return;
    addChild(item, 0, kCurrentItem);
    const LKSize& size = item->getContentSize();
    setContentSize(size);
    // The toggle takes the sub-item's size, and the sub-item sits at its centre so it fills the
    // toggle.
    item->setPosition(LKPoint(size.width / 2, size.height / 2));
}

void LKMenuItemToggle::setSubItems(LKArray* subItems)
{
    if (!subItems)
        return;
    // Retaining before releasing keeps the array alive when the current array is passed again. The
    // index and the shown child stay as they were.
    subItems->retain();
    if (m_pSubItems)
        m_pSubItems->release();
    m_pSubItems = subItems;
}

void LKMenuItemToggle::activate()
{
    // A locked toggle keeps its state: cycling without a report would leave the listeners behind.
    if (m_bEnabled && !m_bActivationLocked && m_pSubItems && m_pSubItems->count() > 0) {
        // Wraps around the count. Example: 3 sub-items at index 2 give (2 + 1) % 3 = 0; UINT_MAX
        // starts at 0. The base then reports the new state and locks.
        const unsigned int next
            = m_uSelectedIndex == UINT_MAX ? 0 : (m_uSelectedIndex + 1) % m_pSubItems->count();
        setSelectedIndex(next);
    }
    LKMenuItem::activate();
}

// Forwards to the shown sub-item so its own visuals change.
void LKMenuItemToggle::selected()
{
    LKMenuItem::selected();
    if (LKMenuItem* item = selectedItem())
        item->selected();
}

void LKMenuItemToggle::unselected()
{
    LKMenuItem::unselected();
    if (LKMenuItem* item = selectedItem())
        item->unselected();
}

// Skips an unchanged state. Otherwise the new state goes to every sub-item that is a menu item,
// including hidden ones.
void LKMenuItemToggle::setEnabled(bool enabled)
{
    if (m_bEnabled == enabled)
        return;
    LKMenuItem::setEnabled(enabled);
    if (!m_pSubItems)
        return;
    for (unsigned int i = 0; i < m_pSubItems->count(); ++i) {
        if (LKMenuItem* item = subItemAt(i))
            item->setEnabled(enabled);
    }
}

} // namespace lark
