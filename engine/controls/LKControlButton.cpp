/*
 * A push button that keeps four dictionaries keyed by control state: title strings, title colours,
 * label nodes and nine-slice backgrounds. Each getter falls back to the normal state's entry.
 * Setters store into a table and call needsLayout when they change the state now shown.
 * needsLayout picks the entries for m_eState, sizes the background, resizes the button to the
 * union of label and background, and centres both. Touch handlers set highlighting, which changes
 * m_eState, reruns layout and starts the zoom action, and send the matching control events.
 * needsLayout does nothing until initWithLabelAndBackgroundSprite sets m_parentInited.
 */
#include "controls/LKControlButton.h"

#include "actions/LKActionEase.h"
#include "actions/LKPropertyActions.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "controls/LKControlRetain.h"
#include "controls/LKControlUtils.h"
#include "controls/LKScale9Sprite.h"
#include "controls/LKScrollView.h"
#include "nodes/LKLabelBMFont.h"
#include "nodes/LKLabelProtocol.h"
#include "nodes/LKLabelTTF.h"
#include "scene/LKTouch.h"

namespace lark {
namespace extension {

namespace {

// Answers null when the node is null or does not implement LKLabelProtocol. This lets any node
// serve as the title label, but only text-capable ones get a string set.
LKLabelProtocol* labelProtocol(LKNode* node)
{
    return dynamic_cast<LKLabelProtocol*>(node);
}

} // namespace

// m_parentInited starts false, so any needsLayout call made before
// initWithLabelAndBackgroundSprite returns at once. Margins start at 8 horizontal and 2 vertical.
LKControlButton::LKControlButton()
    : m_currentTitle(nullptr)
    , m_currentTitleColor(lkWHITE)
    , m_doesAdjustBackgroundImage(false)
    , m_titleLabel(nullptr)
    , m_backgroundSprite(nullptr)
    , m_zoomOnTouchDown(false)
    , m_recentlyFired(false)
    , m_isPushed(false)
    , m_parentInited(false)
    , m_titleDispatchTable(nullptr)
    , m_titleColorDispatchTable(nullptr)
    , m_titleLabelDispatchTable(nullptr)
    , m_backgroundSpriteDispatchTable(nullptr)
    , m_marginV(2)
    , m_marginH(8)
{
}

// Releases each retained member that is set. The setters hold these references through retainInto.
LKControlButton::~LKControlButton()
{
    if (m_currentTitle)
        m_currentTitle->release();
    if (m_titleLabel)
        m_titleLabel->release();
    if (m_backgroundSprite)
        m_backgroundSprite->release();
    if (m_titleDispatchTable)
        m_titleDispatchTable->release();
    if (m_titleColorDispatchTable)
        m_titleColorDispatchTable->release();
    if (m_titleLabelDispatchTable)
        m_titleLabelDispatchTable->release();
    if (m_backgroundSpriteDispatchTable)
        m_backgroundSpriteDispatchTable->release();
}

// Unlike the other factories, this one checks init. On failure it deletes the object and returns
// null.
LKControlButton* LKControlButton::create()
{
    LKControlButton* button = new LKControlButton();
    if (button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

LKControlButton* LKControlButton::create(LKNode* label, LKScale9Sprite* backgroundSprite)
{
    LKControlButton* button = new LKControlButton();
    button->initWithLabelAndBackgroundSprite(label, backgroundSprite);
    button->autorelease();
    return button;
}

LKControlButton* LKControlButton::create(const char* title, const char* fontName, float fontSize)
{
    LKControlButton* button = new LKControlButton();
    button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    button->autorelease();
    return button;
}

LKControlButton* LKControlButton::create(LKScale9Sprite* sprite)
{
    LKControlButton* button = new LKControlButton();
    button->initWithBackgroundSprite(sprite);
    button->autorelease();
    return button;
}

// The default button has an empty 12-point Helvetica TTF label and an empty nine-slice background.
bool LKControlButton::init()
{
    return initWithLabelAndBackgroundSprite(
        LKLabelTTF::create("", "Helvetica", 12), LKScale9Sprite::create());
}

bool LKControlButton::initWithTitleAndFontNameAndFontSize(
    const char* title, const char* fontName, float fontSize)
{
    // A null title or font name becomes an empty string before the TTF label is made.
    return initWithLabelAndBackgroundSprite(
        LKLabelTTF::create(title ? title : "", fontName ? fontName : "", fontSize), LKScale9Sprite::create());
}

bool LKControlButton::initWithBackgroundSprite(LKScale9Sprite* sprite)
{
    // A background-only button gets an empty 30-point Arial label, so titles can be given per
    // state later.
    return initWithLabelAndBackgroundSprite(LKLabelTTF::create("", "Arial", 30), sprite);
}

// Order matters here. The base init and m_parentInited come first, then the four tables, because
// every per-state setter returns early while its table is null. The label and sprite passed in
// become the normal-state entries. Other states fall back to them until they are given their own.
bool LKControlButton::initWithLabelAndBackgroundSprite(LKNode* label, LKScale9Sprite* backgroundSprite)
{
    if (!LKControl::init())
        return false;
    m_parentInited = true;

    setTitleDispatchTable(LKDictionary::create());
    setTitleColorDispatchTable(LKDictionary::create());
    setTitleLabelDispatchTable(LKDictionary::create());
    setBackgroundSpriteDispatchTable(LKDictionary::create());

    setTouchEnabled(true);
    m_isPushed = false;
    m_zoomOnTouchDown = true;
    retainInto<LKString>(m_currentTitle, nullptr);
    m_doesAdjustBackgroundImage = true;
    // The tables are still empty here, so this pass only clears the current title and shrinks the
    // button to a zero union.
    needsLayout();

    // (0, 0) turns on the adjusting background. By default the background therefore hugs the title
    // plus margins.
    setPreferredSize(LKSize(0, 0));
    m_zoomOnTouchDown = true;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(LKPoint(0.5f, 0.5f));

    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);

    // The background table is still empty at this point. These calls reach the control itself but
    // not the sprite stored as the normal background below.
    setColor(lkc3(255, 255, 255));
    setOpacity(255);
    setOpacityModifyRGB(true);

    // A label without text support keeps its own text; a missing label gives an empty title.
    LKLabelProtocol* text = labelProtocol(label);
    const char* current = text ? text->getString() : nullptr;
    setTitleForState(LKString::create(current ? current : ""), LKControlStateNormal);
    setTitleColorForState(label ? label->getColor() : lkWHITE, LKControlStateNormal);
    setTitleLabelForState(label, LKControlStateNormal);
    if (backgroundSprite)
        setBackgroundSpriteForState(backgroundSprite, LKControlStateNormal);

    setLabelAnchorPoint(LKPoint(0.5f, 0.5f));
    needsLayout();
    return true;
}

// These setters only swap the retained pointer. They add no child and don't re-lay out, which is
// why needsLayout can call them with the current state's entries.
void LKControlButton::setTitleLabel(LKNode* label)
{
    retainInto(m_titleLabel, label);
}
void LKControlButton::setBackgroundSprite(LKScale9Sprite* sprite)
{
    retainInto(m_backgroundSprite, sprite);
}
void LKControlButton::setTitleDispatchTable(LKDictionary* table)
{
    retainInto(m_titleDispatchTable, table);
}
void LKControlButton::setTitleColorDispatchTable(LKDictionary* table)
{
    retainInto(m_titleColorDispatchTable, table);
}
void LKControlButton::setTitleLabelDispatchTable(LKDictionary* table)
{
    retainInto(m_titleLabelDispatchTable, table);
}
void LKControlButton::setBackgroundSpriteDispatchTable(LKDictionary* table)
{
    retainInto(m_backgroundSpriteDispatchTable, table);
}

// A non-zero size turns adjusting off and is pushed to every nine-slice background already stored,
// for every state. Backgrounds added later get it in setBackgroundSpriteForState. (0, 0) turns
// adjusting back on but leaves the sprites' own preferred sizes as they were.
void LKControlButton::setPreferredSize(const LKSize& size)
{
    // Only both sides zero count as unset. For example, (0, 40) takes the fixed path, and
    // needsLayout then uses the title's width for the zero side.
    if (size.width == 0 && size.height == 0) {
        m_doesAdjustBackgroundImage = true;
    } else {
        m_doesAdjustBackgroundImage = false;
        if (m_backgroundSpriteDispatchTable) {
            LKDictElement* e = nullptr;
            LKDICT_FOREACH(m_backgroundSpriteDispatchTable, e)
            {
                // dynamic_cast skips any entry that is not a nine-slice sprite.
                if (auto* sprite = dynamic_cast<LKScale9Sprite*>(e->getObject()))
                    sprite->setPreferredSize(size);
            }
        }
    }
    m_preferredSize = size;
    needsLayout();
}

void LKControlButton::setAdjustBackgroundImage(bool adjust)
{
    m_doesAdjustBackgroundImage = adjust;
    needsLayout();
}

// The anchor is kept so that needsLayout can reapply it to whichever label the new state selects.
void LKControlButton::setLabelAnchorPoint(const LKPoint& anchor)
{
    m_labelAnchorPoint = anchor;
    if (m_titleLabel)
        m_titleLabel->setAnchorPoint(anchor);
}

// The horizontal margin comes first. When the background adjusts, needsLayout adds each margin on
// both sides of the title.
void LKControlButton::setMargins(int marginH, int marginV)
{
    m_marginV = marginV;
    m_marginH = marginH;
    needsLayout();
}

// Tries the state's entry, then the normal state's. It may return null when neither is set.
// Without a table it answers a new empty string instead.
LKString* LKControlButton::getTitleForState(LKControlState state)
{
    if (!m_titleDispatchTable)
        return LKString::create("");
    auto* title = static_cast<LKString*>(m_titleDispatchTable->objectForKey(static_cast<int>(state)));
    if (title)
        return title;
    return static_cast<LKString*>(m_titleDispatchTable->objectForKey(static_cast<int>(LKControlStateNormal)));
}

// Removing before setting lets a null title clear the state's entry, so that state falls back to
// the normal title. Layout reruns only when the changed state is the one shown.
void LKControlButton::setTitleForState(LKString* title, LKControlState state)
{
    if (!m_titleDispatchTable)
        return;
    m_titleDispatchTable->removeObjectForKey(static_cast<int>(state));
    if (title)
        m_titleDispatchTable->setObject(title, static_cast<int>(state));
    if (getState() == state)
        needsLayout();
}

// Falls back to the normal colour, then to white when neither entry exists.
lkColor3B LKControlButton::getTitleColorForState(LKControlState state)
{
    if (!m_titleColorDispatchTable)
        return lkWHITE;
    auto* color
        = static_cast<LKColor3bObject*>(m_titleColorDispatchTable->objectForKey(static_cast<int>(state)));
    if (color)
        return color->value;
    color = static_cast<LKColor3bObject*>(
        m_titleColorDispatchTable->objectForKey(static_cast<int>(LKControlStateNormal)));
    return color ? color->value : lkWHITE;
}

void LKControlButton::setTitleColorForState(lkColor3B color, LKControlState state)
{
    if (!m_titleColorDispatchTable)
        return;
    m_titleColorDispatchTable->removeObjectForKey(static_cast<int>(state));
    // The dictionary holds objects, so the colour is boxed in an autoreleased LKColor3bObject.
    LKColor3bObject* object = new LKColor3bObject(color);
    object->autorelease();
    m_titleColorDispatchTable->setObject(object, static_cast<int>(state));
    if (getState() == state)
        needsLayout();
}

LKNode* LKControlButton::getTitleLabelForState(LKControlState state)
{
    if (!m_titleLabelDispatchTable)
        return nullptr;
    auto* label = static_cast<LKNode*>(m_titleLabelDispatchTable->objectForKey(static_cast<int>(state)));
    if (label)
        return label;
    return static_cast<LKNode*>(
        m_titleLabelDispatchTable->objectForKey(static_cast<int>(LKControlStateNormal)));
}

// The state's previous label is taken out of the children before it is replaced. The new label is
// added hidden at z 1, above backgrounds added at the default order. needsLayout makes only the
// current state's label visible.
void LKControlButton::setTitleLabelForState(LKNode* label, LKControlState state)
{
    if (!m_titleLabelDispatchTable)
        return;
    if (auto* previous
        = static_cast<LKNode*>(m_titleLabelDispatchTable->objectForKey(static_cast<int>(state)))) {
        removeChild(previous, true);
        m_titleLabelDispatchTable->removeObjectForKey(static_cast<int>(state));
    }
    if (label) {
        m_titleLabelDispatchTable->setObject(label, static_cast<int>(state));
        label->setVisible(false);
        label->setAnchorPoint(LKPoint(0.5f, 0.5f));
        addChild(label, 1);
    }
    if (getState() == state)
        needsLayout();
}

// Builds a new 12-point TTF label with the state's title, or the normal title through fallback,
// and stores it for that state.
void LKControlButton::setTitleTTFForState(const char* fontName, LKControlState state)
{
    LKString* title = getTitleForState(state);
    setTitleLabelForState(
        LKLabelTTF::create(title ? title->getCString() : "", fontName ? fontName : "", 12), state);
}

// Answers an empty string when the state's label, after fallback, is not a TTF label.
const char* LKControlButton::getTitleTTFForState(LKControlState state)
{
    if (auto* label = dynamic_cast<LKLabelTTF*>(getTitleLabelForState(state)))
        return label->getFontName();
    return "";
}

// The lookup falls back to the normal label. Setting a size for a state without its own label
// therefore changes the normal label.
void LKControlButton::setTitleTTFSizeForState(float size, LKControlState state)
{
    if (auto* label = dynamic_cast<LKLabelTTF*>(getTitleLabelForState(state)))
        label->setFontSize(size);
}

// Answers 0 when the label found is not a TTF label.
float LKControlButton::getTitleTTFSizeForState(LKControlState state)
{
    if (auto* label = dynamic_cast<LKLabelTTF*>(getTitleLabelForState(state)))
        return label->getFontSize();
    return 0;
}

// This is the bitmap-font counterpart of setTitleTTFForState. A null font file becomes an empty
// name.
void LKControlButton::setTitleBMFontForState(const char* fntFile, LKControlState state)
{
    LKString* title = getTitleForState(state);
    setTitleLabelForState(
        LKLabelBMFont::create(title ? title->getCString() : "", fntFile ? fntFile : ""), state);
}

const char* LKControlButton::getTitleBMFontForState(LKControlState state)
{
    if (auto* label = dynamic_cast<LKLabelBMFont*>(getTitleLabelForState(state)))
        return label->getFntFile();
    return "";
}

LKScale9Sprite* LKControlButton::getBackgroundSpriteForState(LKControlState state)
{
    if (!m_backgroundSpriteDispatchTable)
        return nullptr;
    auto* sprite = static_cast<LKScale9Sprite*>(
        m_backgroundSpriteDispatchTable->objectForKey(static_cast<int>(state)));
    if (sprite)
        return sprite;
    return static_cast<LKScale9Sprite*>(
        m_backgroundSpriteDispatchTable->objectForKey(static_cast<int>(LKControlStateNormal)));
}

// The replaced sprite leaves the children. The new sprite is hidden and added at the default
// order, below labels at z 1. Only needsLayout shows it.
void LKControlButton::setBackgroundSpriteForState(LKScale9Sprite* sprite, LKControlState state)
{
    if (!m_backgroundSpriteDispatchTable)
        return;
    LKSize oldPreferredSize = m_preferredSize;
    if (auto* previous = static_cast<LKScale9Sprite*>(
            m_backgroundSpriteDispatchTable->objectForKey(static_cast<int>(state)))) {
        removeChild(previous, true);
        m_backgroundSpriteDispatchTable->removeObjectForKey(static_cast<int>(state));
    }
    if (sprite) {
        m_backgroundSpriteDispatchTable->setObject(sprite, static_cast<int>(state));
        sprite->setVisible(false);
        sprite->setAnchorPoint(LKPoint(0.5f, 0.5f));
        addChild(sprite);
        if (m_preferredSize.width != 0 || m_preferredSize.height != 0) {
            // Lay the sprite out anew even when it already had the size.
            if (oldPreferredSize.equals(m_preferredSize))
                sprite->setPreferredSize(LKSize(m_preferredSize.width + 1, m_preferredSize.height + 1));
            // For a preference of 120×40, the sprite is first given 121×41 and then 120×40.
            sprite->setPreferredSize(m_preferredSize);
        }
    }
    if (getState() == state)
        needsLayout();
}

// A null frame leaves the state unchanged. Otherwise the frame is wrapped in a new nine-slice
// sprite.
void LKControlButton::setBackgroundSpriteFrameForState(LKSpriteFrame* spriteFrame, LKControlState state)
{
    if (!spriteFrame)
        return;
    setBackgroundSpriteForState(LKScale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

// Layout reruns after the base setter, so the entries for whatever state it leaves are shown.
void LKControlButton::setEnabled(bool enabled)
{
    LKControl::setEnabled(enabled);
    needsLayout();
}

void LKControlButton::setSelected(bool selected)
{
    LKControl::setSelected(selected);
    needsLayout();
}

// m_eState is set before the base setter so that needsLayout below picks the highlighted entries.
// Unhighlighting sets it to normal. Any running zoom is stopped first so two scale actions don't
// compete. The new zoom targets 1.1 only while the button is highlighted, enabled and not
// selected, and 1.0 otherwise, eased over 0.1 seconds.
void LKControlButton::setHighlighted(bool highlighted)
{
    m_eState = highlighted ? LKControlStateHighlighted : LKControlStateNormal;
    LKControl::setHighlighted(highlighted);
    if (getActionByTag(kZoomActionTag))
        stopActionByTag(kZoomActionTag);
    needsLayout();
    if (m_zoomOnTouchDown) {
        float scale = (isHighlighted() && isEnabled() && !isSelected()) ? 1.1f : 1.0f;
        LKAction* zoom = LKEaseBackOut::create(LKScaleTo::create(0.1f, scale));
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

// The old label and background stay children across state changes. They are hidden first, or they
// would keep drawing beside the new state's nodes.
void LKControlButton::needsLayout()
{
    if (!m_parentInited)
        return;
    if (m_titleLabel)
        m_titleLabel->setVisible(false);
    if (m_backgroundSprite)
        m_backgroundSprite->setVisible(false);
    setLabelAnchorPoint(m_labelAnchorPoint);

    retainInto(m_currentTitle, getTitleForState(m_eState));
    m_currentTitleColor = getTitleColorForState(m_eState);

    setTitleLabel(getTitleLabelForState(m_eState));
    // These positions use the size from before this pass. Both nodes are placed again after
    // setContentSize below.
    const LKSize& size = getContentSize();
    LKPoint middle(size.width / 2, size.height / 2);
    if (LKLabelProtocol* text = labelProtocol(m_titleLabel)) {
        if (m_currentTitle)
            text->setString(m_currentTitle->getCString());
    }
    if (m_titleLabel) {
        m_titleLabel->setColor(m_currentTitleColor);
        m_titleLabel->setPosition(middle);
    }

    setBackgroundSprite(getBackgroundSpriteForState(m_eState));
    if (m_backgroundSprite)
        m_backgroundSprite->setPosition(middle);

    // In adjust mode, a 60×20 title with margins 8 and 2 gives a 76×24 background. In fixed mode,
    // a zero or negative preferred side takes the title's side.
    LKSize titleSize = m_titleLabel ? m_titleLabel->boundingBox().size : LKSize(0, 0);
    if (m_backgroundSprite) {
        if (m_doesAdjustBackgroundImage) {
            m_backgroundSprite->setContentSize(
                LKSize(titleSize.width + m_marginH * 2, titleSize.height + m_marginV * 2));
        } else {
            LKSize preferred = m_backgroundSprite->getPreferredSize();
            if (preferred.width <= 0)
                preferred.width = titleSize.width;
            if (preferred.height <= 0)
                preferred.height = titleSize.height;
            m_backgroundSprite->setContentSize(preferred);
        }
    }

    LKRect labelBox = m_titleLabel ? m_titleLabel->boundingBox() : LKRect(0, 0, 0, 0);
    LKRect backgroundBox = m_backgroundSprite ? m_backgroundSprite->boundingBox() : LKRect(0, 0, 0, 0);
    // A 60×20 label and a 76×24 background centred on the same point give a content size of 76×24.
    LKRect maxRect = LKControlUtils::LKRectUnion(labelBox, backgroundBox);
    setContentSize(LKSize(maxRect.size.width, maxRect.size.height));

    const LKSize& laidOut = getContentSize();
    LKPoint centre(laidOut.width / 2, laidOut.height / 2);
    if (m_titleLabel) {
        m_titleLabel->setPosition(centre);
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite) {
        m_backgroundSprite->setPosition(centre);
        m_backgroundSprite->setVisible(true);
    }
}

// A touch is refused unless it is inside the button and the button is enabled and visible. Every
// ancestor must also be visible. Any ancestor that is a scroll view must have the touch point
// inside its view rect, so parts scrolled out of view can't be pressed.
bool LKControlButton::controlTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents())
        return false;
    for (LKNode* c = getParent(); c; c = c->getParent()) {
        if (!c->isVisible())
            return false;
        if (auto* scroll = dynamic_cast<LKScrollView*>(c)) {
            if (!scroll->getViewRect().containsPoint(touch->getLocation()))
                return false;
        }
    }
    // m_isPushed marks that this button took the touch. controlTouchMoved ignores moves without
    // it.
    m_isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(LKControlEventTouchDown);
    return true;
}

void LKControlButton::controlTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    // A disabled, unpushed or selected button only drops its highlight and sends nothing.
    if (!isEnabled() || !m_isPushed || isSelected()) {
        if (isHighlighted())
            setHighlighted(false);
        return;
    }
    // The four cases follow position and highlight. Inside and lit sends drag inside. Inside and
    // unlit re-highlights and sends drag enter. Outside and lit unhighlights and sends drag exit.
    // Outside and unlit sends drag outside.
    bool inside = isTouchInside(touch);
    if (inside && isHighlighted()) {
        sendActionsForControlEvents(LKControlEventTouchDragInside);
    } else if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(LKControlEventTouchDragEnter);
    } else if (!inside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(LKControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(LKControlEventTouchDragOutside);
    }
}

// A release outside sends touch-up-outside. A release inside fires touch-up-inside at most once
// per 0.5 seconds, because m_recentlyFired blocks repeats until clearRecentlyFired runs. For
// example, two inside releases 0.2 seconds apart send one TouchUpInside.
void LKControlButton::controlTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)event;
    m_isPushed = false;
    setHighlighted(false);
    if (!isTouchInside(touch)) {
        sendActionsForControlEvents(LKControlEventTouchUpOutside);
        return;
    }
    if (m_recentlyFired)
        return;
    m_recentlyFired = true;
    scheduleOnce(schedule_selector(LKControlButton::clearRecentlyFired), 0.5f);
    sendActionsForControlEvents(LKControlEventTouchUpInside);
}

void LKControlButton::clearRecentlyFired(float dt)
{
    (void)dt;
    m_recentlyFired = false;
}

void LKControlButton::controlTouchCancelled(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
    // Cancelling ends the press like a release but sends only TouchCancel.
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(LKControlEventTouchCancel);
}

// The guard is cleared on leaving the scene, so a pending block does not carry over.
void LKControlButton::onExit()
{
    m_recentlyFired = false;
    LKControl::onExit();
}

// Every stored background, for every state, is tinted, not just the one shown, so switching state
// keeps the tint. Title colours stay per state.
void LKControlButton::setColor(const lkColor3B& color)
{
    LKControl::setColor(color);
    if (!m_backgroundSpriteDispatchTable)
        return;
    LKDictElement* e = nullptr;
    LKDICT_FOREACH(m_backgroundSpriteDispatchTable, e)
    {
        if (auto* sprite = dynamic_cast<LKScale9Sprite*>(e->getObject()))
            sprite->setColor(color);
    }
}

// Like setColor, this reaches every stored background.
void LKControlButton::setOpacity(unsigned char opacity)
{
    LKControl::setOpacity(opacity);
    if (!m_backgroundSpriteDispatchTable)
        return;
    LKDictElement* e = nullptr;
    LKDICT_FOREACH(m_backgroundSpriteDispatchTable, e)
    {
        if (auto* sprite = dynamic_cast<LKScale9Sprite*>(e->getObject()))
            sprite->setOpacity(opacity);
    }
}

} // namespace extension
} // namespace lark
