/*
 * Implements the check box as five sprites stacked at one anchor: the box, its pressed and
 * disabled looks, and the cross with its disabled form. Press-state callbacks choose which box
 * sprite shows, while _isSelected alone decides the cross; a touch end flips that flag and then
 * calls the registered listener. Each image load records its file and type so a clone can reload
 * the same images, and only the box image fixes the widget's size when the size is ignored.
 */
#include "ui/CheckBox.h"

#include "render/LKSprite.h"
#include "scene/LKTouch.h"
#include "ui/RetainScope.h"
#include "ui/WidgetRenderers.h"

namespace lark::ui {

CheckBox::CheckBox()
    : _backGroundBoxRenderer(nullptr)
    , _backGroundSelectedBoxRenderer(nullptr)
    , _frontCrossRenderer(nullptr)
    , _backGroundBoxDisabledRenderer(nullptr)
    , _frontCrossDisabledRenderer(nullptr)
    , _isSelected(true)
    , _checkBoxEventListener(nullptr)
    , _checkBoxEventSelector(nullptr)
    , _backGroundTexType(UI_TEX_TYPE_LOCAL)
    , _backGroundSelectedTexType(UI_TEX_TYPE_LOCAL)
    , _frontCrossTexType(UI_TEX_TYPE_LOCAL)
    , _backGroundDisabledTexType(UI_TEX_TYPE_LOCAL)
    , _frontCrossDisabledTexType(UI_TEX_TYPE_LOCAL)
{
}

CheckBox::~CheckBox()
{
    _checkBoxEventListener = nullptr;
    _checkBoxEventSelector = nullptr;
}

CheckBox* CheckBox::create()
{
    return lkCreateAutoreleased<CheckBox>([](CheckBox* box) { return box->init(); });
}

LKObject* CheckBox::createInstance()
{
    return create();
}

Widget* CheckBox::createCloneInstance()
{
    // A bare box; copySpecialProperties then loads the model's images and state into it.
    return create();
}

bool CheckBox::init()
{
    if (!Widget::init())
        return false;
    // setSelectedState uses the cross sprite, so the renderers must already exist at this point.
    setSelectedState(false);
    setTouchEnabled(true);
    return true;
}

void CheckBox::initRenderer()
{
    _backGroundBoxRenderer = LKSprite::create();
    _backGroundSelectedBoxRenderer = LKSprite::create();
    _frontCrossRenderer = LKSprite::create();
    _backGroundBoxDisabledRenderer = LKSprite::create();
    _frontCrossDisabledRenderer = LKSprite::create();
    // All five share one z-order and tag; the qualified call uses the node-level addChild, not any
    // Widget override.
    for (LKSprite* sprite : images())
        LKNode::addChild(sprite, renderers::kRendererZ, renderers::kRendererTag);
}

void CheckBox::loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
    const char* backGroundDisabled, const char* frontCrossDisabled, TextureResType texType)
{
    // One texture type serves all five; a null or empty name skips only its own image.
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void CheckBox::loadImage(
    LKSprite* sprite, std::string& storedName, TextureResType& storedType, const char* name, TextureResType type)
{
    // Returns before storing, so a rejected name keeps the previous file for cloning.
    if (!name || !*name)
        return;
    storedName = name;
    storedType = type;
    renderers::load(sprite, name, type);
    fitImage(sprite, sprite == _backGroundBoxRenderer);
    // The fresh image gets the widget's anchor, flips and colour again so it matches the other
    // four.
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(sprite);
}

void CheckBox::fitImage(LKSprite* sprite, bool setsSize)
{
    // With size ignored an image shows at natural scale, and the box's size becomes the widget's;
    // otherwise the image is fitted to the widget's size.
    if (_ignoreSize) {
        sprite->setScale(1.0f);
        if (setsSize)
            _size = sprite->getContentSize();
    } else {
        renderers::fit(sprite, _size, sprite->getContentSize());
    }
}

void CheckBox::loadTextureBackGround(const char* backGround, TextureResType texType)
{
    loadImage(_backGroundBoxRenderer, _backGroundFileName, _backGroundTexType, backGround, texType);
}

void CheckBox::loadTextureBackGroundSelected(const char* backGroundSelected, TextureResType texType)
{
    loadImage(_backGroundSelectedBoxRenderer, _backGroundSelectedFileName, _backGroundSelectedTexType,
        backGroundSelected, texType);
}

void CheckBox::loadTextureFrontCross(const char* cross, TextureResType texType)
{
    loadImage(_frontCrossRenderer, _frontCrossFileName, _frontCrossTexType, cross, texType);
}

void CheckBox::loadTextureBackGroundDisabled(const char* backGroundDisabled, TextureResType texType)
{
    loadImage(_backGroundBoxDisabledRenderer, _backGroundDisabledFileName, _backGroundDisabledTexType,
        backGroundDisabled, texType);
}

void CheckBox::loadTextureFrontCrossDisabled(const char* frontCrossDisabled, TextureResType texType)
{
    loadImage(_frontCrossDisabledRenderer, _frontCrossDisabledFileName, _frontCrossDisabledTexType,
        frontCrossDisabled, texType);
}

void CheckBox::onTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)event;
    // A null touch returns before focus is cleared.
    if (!touch)
        return;
    RetainScope keep(this);
    _touchEndPos = touch->getLocation();
    // Toggling happens only if the touch kept focus; the new state is stored before the event, so
    // a listener reading getSelectedState sees it.
    if (_focus) {
        pushTouchEvent(TOUCH_EVENT_ENDED);
        if (_isSelected) {
            setSelectedState(false);
            unSelectedEvent();
        } else {
            setSelectedState(true);
            selectedEvent();
        }
    }
    // Focus is dropped and the parent is told on every non-null touch, whether or not the state
    // changed.
    setFocused(false);
    if (Widget* parent = getWidgetParent())
        parent->checkChildInfo(2, this, _touchEndPos);
}

// Normal and pressed leave the front cross as setSelectedState last set it.
void CheckBox::onPressStateChangedToNormal()
{
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
}

void CheckBox::onPressStateChangedToPressed()
{
    _backGroundBoxRenderer->setVisible(false);
    _backGroundSelectedBoxRenderer->setVisible(true);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
}

// Hides the live cross and shows the disabled cross only when the box is selected.
void CheckBox::onPressStateChangedToDisabled()
{
    _backGroundBoxRenderer->setVisible(false);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(true);
    _frontCrossRenderer->setVisible(false);
    if (_isSelected)
        _frontCrossDisabledRenderer->setVisible(true);
}

void CheckBox::setSelectedState(bool selected)
{
    // Equal values return at once; only the cross's visibility follows the flag, and no listener
    // is called.
    if (selected == _isSelected)
        return;
    _isSelected = selected;
    _frontCrossRenderer->setVisible(_isSelected);
}

void CheckBox::selectedEvent()
{
    // Both halves of the pair must be set before anything is sent.
    if (_checkBoxEventListener && _checkBoxEventSelector)
        (_checkBoxEventListener->*_checkBoxEventSelector)(this, CHECKBOX_STATE_EVENT_SELECTED);
}

void CheckBox::unSelectedEvent()
{
    if (_checkBoxEventListener && _checkBoxEventSelector)
        (_checkBoxEventListener->*_checkBoxEventSelector)(this, CHECKBOX_STATE_EVENT_UNSELECTED);
}

void CheckBox::addEventListenerCheckBox(LKObject* target, SEL_SelectedStateEvent selector)
{
    _checkBoxEventListener = target;
    _checkBoxEventSelector = selector;
}

void CheckBox::setAnchorPoint(const LKPoint& anchor)
{
    Widget::setAnchorPoint(anchor);
    // Every sprite takes the same anchor so the five images overlap exactly.
    for (LKSprite* sprite : images())
        sprite->setAnchorPoint(anchor);
}

void CheckBox::onSizeChanged()
{
    Widget::onSizeChanged();
    // Only the box may reset the widget's size; the other four are fitted to it or reset to
    // natural scale.
    fitImage(_backGroundBoxRenderer, true);
    fitImage(_backGroundSelectedBoxRenderer, false);
    fitImage(_frontCrossRenderer, false);
    fitImage(_backGroundBoxDisabledRenderer, false);
    fitImage(_frontCrossDisabledRenderer, false);
}

const LKSize& CheckBox::getContentSize() const
{
    // Reports the box sprite's own content size, not the widget's _size.
    return _backGroundBoxRenderer->getContentSize();
}

LKNode* CheckBox::getVirtualRenderer()
{
    return _backGroundBoxRenderer;
}

void CheckBox::updateFlippedX()
{
    for (LKSprite* sprite : images())
        sprite->setFlipX(_flippedX);
}

void CheckBox::updateFlippedY()
{
    for (LKSprite* sprite : images())
        sprite->setFlipY(_flippedY);
}

void CheckBox::updateTextureColor()
{
    for (LKSprite* sprite : images())
        updateColorToRenderer(sprite);
}

void CheckBox::updateTextureOpacity()
{
    for (LKSprite* sprite : images())
        updateOpacityToRenderer(sprite);
}

void CheckBox::updateTextureRGBA()
{
    for (LKSprite* sprite : images())
        updateRGBAToRenderer(sprite);
}

std::string CheckBox::getDescription() const
{
    return "CheckBox";
}

void CheckBox::copySpecialProperties(Widget* widget)
{
    // A model of another type copies nothing.
    auto* box = dynamic_cast<CheckBox*>(widget);
    if (!box)
        return;
    // Empty stored names are skipped by loadImage, so images the model never loaded stay unloaded
    // here.
    loadTextureBackGround(box->_backGroundFileName.c_str(), box->_backGroundTexType);
    loadTextureBackGroundSelected(box->_backGroundSelectedFileName.c_str(), box->_backGroundSelectedTexType);
    loadTextureFrontCross(box->_frontCrossFileName.c_str(), box->_frontCrossTexType);
    loadTextureBackGroundDisabled(box->_backGroundDisabledFileName.c_str(), box->_backGroundDisabledTexType);
    loadTextureFrontCrossDisabled(box->_frontCrossDisabledFileName.c_str(), box->_frontCrossDisabledTexType);
    // State is copied last and sends no event; the listener pair is not copied.
    setSelectedState(box->_isSelected);
}

} // namespace lark::ui
