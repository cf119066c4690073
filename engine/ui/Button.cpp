/*
 * Implements a clickable widget drawn with three image renderers, one each for the normal, pressed
 * and disabled states, plus a text label. Each load remembers its file name and texture type, so
 * setScale9Enabled can rebuild the renderers as plain or nine-slice images and reload them, and
 * copySpecialProperties can repeat the loads on a clone. The size hooks work out a per-renderer
 * scale that fits each texture to the widget size. The press hooks use those stored scales as the
 * base for their zoom or grey feedback. The normal texture drives the button's own content size,
 * and, when the widget ignores its set size, its size as well.
 */
#include "ui/Button.h"

#include "actions/LKPropertyActions.h"
#include "base/LKAutoreleasePool.h"
#include "nodes/LKLabelTTF.h"
#include "ui/WidgetRenderers.h"

namespace lark::ui {

namespace {

// The images sit below the title, which is drawn at z -1.
constexpr int kButtonImageZ = -2;
constexpr int kButtonTitleZ = -1;
constexpr float kButtonZoomTime = 0.05f;
constexpr float kButtonZoomGrowth = 0.1f;
const lkColor3B kButtonPressedGrey = { 166, 166, 166 };

} // namespace

Button::Button()
    : _buttonNormalRenderer(nullptr)
    , _buttonClickedRenderer(nullptr)
    , _buttonDisableRenderer(nullptr)
    , _titleRenderer(nullptr)
    , _prevIgnoreSize(true)
    , _scale9Enabled(false)
    , _capInsetsNormal(LKRectZero)
    , _capInsetsPressed(LKRectZero)
    , _capInsetsDisabled(LKRectZero)
    , _normalTexType(UI_TEX_TYPE_LOCAL)
    , _pressedTexType(UI_TEX_TYPE_LOCAL)
    , _disabledTexType(UI_TEX_TYPE_LOCAL)
    , _pressedActionEnabled(false)
    , _titleColor(lkWHITE)
    , _normalTextureScaleXInSize(1.0f)
    , _normalTextureScaleYInSize(1.0f)
    , _pressedTextureScaleXInSize(1.0f)
    , _pressedTextureScaleYInSize(1.0f)
    , _normalTextureLoaded(false)
    , _pressedTextureLoaded(false)
    , _disabledTextureLoaded(false)
{
}

Button::~Button() = default;

Button* Button::create()
{
    return lkCreateAutoreleased<Button>([](Button* button) { return button->init(); });
}

LKObject* Button::createInstance()
{
    return create();
}

Widget* Button::createCloneInstance()
{
    return create();
}

bool Button::init()
{
    if (!Widget::init())
        return false;
    // Widget::init runs first; a failed base init leaves touch unset and fails the create.
    setTouchEnabled(true);
    return true;
}

void Button::initRenderer()
{
    _buttonNormalRenderer = renderers::makeImage(false);
    _buttonClickedRenderer = renderers::makeImage(false);
    _buttonDisableRenderer = renderers::makeImage(false);
    _titleRenderer = LKLabelTTF::create();
    // The call goes straight to LKNode's addChild, not to any Widget override. The renderers are
    // tagged and are not treated as child widgets.
    LKNode::addChild(_buttonNormalRenderer, kButtonImageZ, renderers::kRendererTag);
    LKNode::addChild(_buttonClickedRenderer, kButtonImageZ, renderers::kRendererTag);
    LKNode::addChild(_buttonDisableRenderer, kButtonImageZ, renderers::kRendererTag);
    LKNode::addChild(_titleRenderer, kButtonTitleZ, renderers::kRendererTag);
}

void Button::setScale9Enabled(bool enabled)
{
    if (enabled == _scale9Enabled)
        return;
    // The style is cleared so that setBright at the end applies the current state to the new
    // renderers.
    _brightStyle = BRIGHT_NONE;
    _scale9Enabled = enabled;
    LKNode::removeChild(_buttonNormalRenderer, true);
    LKNode::removeChild(_buttonClickedRenderer, true);
    LKNode::removeChild(_buttonDisableRenderer, true);
    _buttonNormalRenderer = renderers::makeImage(_scale9Enabled);
    _buttonClickedRenderer = renderers::makeImage(_scale9Enabled);
    _buttonDisableRenderer = renderers::makeImage(_scale9Enabled);
    // Copies: the loads store the names they are given.
    const std::string normal = _normalFileName, pressed = _clickedFileName, disabled = _disabledFileName;
    // Empty names skip their load, so a state that had no texture stays without one.
    loadTextureNormal(normal.c_str(), _normalTexType);
    loadTexturePressed(pressed.c_str(), _pressedTexType);
    loadTextureDisabled(disabled.c_str(), _disabledTexType);
    LKNode::addChild(_buttonNormalRenderer, kButtonImageZ, renderers::kRendererTag);
    LKNode::addChild(_buttonClickedRenderer, kButtonImageZ, renderers::kRendererTag);
    LKNode::addChild(_buttonDisableRenderer, kButtonImageZ, renderers::kRendererTag);
    // The last accepted ignore-size choice is handed over, so nine-slice and plain mode can switch
    // size handling.
    renderers::followNineSlice(this, _scale9Enabled, _prevIgnoreSize);
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    // Stored cap insets are reapplied last, because they take effect only on nine-slice renderers.
    setBright(_bright);
}

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    // While nine-slice is on, a request to ignore the size is dropped. Only a request to honour
    // the size goes through and is remembered.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void Button::loadTextures(const char* normal, const char* selected, const char* disabled, TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const char* normal, TextureResType texType)
{
    // A null or empty name leaves the texture, name and type unchanged.
    if (!normal || !*normal)
        return;
    _normalFileName = normal;
    _normalTexType = texType;
    renderers::load(_buttonNormalRenderer, normal, texType);
    // The cap insets are reapplied after the load.
    if (_scale9Enabled)
        renderers::setCapInsets(_buttonNormalRenderer, _capInsetsNormal);
    // The normal texture size is also what getContentSize returns.
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    normalTextureScaleChangedWithSize();
    // Anchor, flips and colour are pushed again, onto the renderer that now holds the new texture.
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(_buttonNormalRenderer);
    _normalTextureLoaded = true;
}

void Button::loadTexturePressed(const char* selected, TextureResType texType)
{
    if (!selected || !*selected)
        return;
    _clickedFileName = selected;
    _pressedTexType = texType;
    renderers::load(_buttonClickedRenderer, selected, texType);
    if (_scale9Enabled)
        renderers::setCapInsets(_buttonClickedRenderer, _capInsetsPressed);
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    pressedTextureScaleChangedWithSize();
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(_buttonClickedRenderer);
    _pressedTextureLoaded = true;
}

void Button::loadTextureDisabled(const char* disabled, TextureResType texType)
{
    if (!disabled || !*disabled)
        return;
    _disabledFileName = disabled;
    _disabledTexType = texType;
    renderers::load(_buttonDisableRenderer, disabled, texType);
    if (_scale9Enabled)
        renderers::setCapInsets(_buttonDisableRenderer, _capInsetsDisabled);
    _disabledTextureSize = _buttonDisableRenderer->getContentSize();
    disabledTextureScaleChangedWithSize();
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(_buttonDisableRenderer);
    _disabledTextureLoaded = true;
}

void Button::setCapInsets(const LKRect& capInsets)
{
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const LKRect& capInsets)
{
    _capInsetsNormal = capInsets;
    // The insets are stored in every mode, but applied only while nine-slice is on.
    // setScale9Enabled applies the stored ones later.
    if (_scale9Enabled)
        renderers::setCapInsets(_buttonNormalRenderer, capInsets);
}

void Button::setCapInsetsPressedRenderer(const LKRect& capInsets)
{
    _capInsetsPressed = capInsets;
    if (_scale9Enabled)
        renderers::setCapInsets(_buttonClickedRenderer, capInsets);
}

void Button::setCapInsetsDisabledRenderer(const LKRect& capInsets)
{
    _capInsetsDisabled = capInsets;
    if (_scale9Enabled)
        renderers::setCapInsets(_buttonDisableRenderer, capInsets);
}

// Press looks

void Button::onPressStateChangedToNormal()
{
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(false);
    // With a pressed texture and zoom enabled, the normal image animates back to its fitted scale,
    // and the pressed image is reset to its own.
    if (_pressedTextureLoaded) {
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            _buttonNormalRenderer->runAction(
                LKScaleTo::create(kButtonZoomTime, _normalTextureScaleXInSize, _normalTextureScaleYInSize));
            _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
        }
    } else if (_scale9Enabled) {
        updateTextureRGBA();
    } else {
        _buttonNormalRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    }
}

void Button::onPressStateChangedToPressed()
{
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisableRenderer->setVisible(false);
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            // For example, a fitted scale of 1.0 becomes 1.1. The normal image is set to the same
            // size, and the normal hook then animates it back down from there.
            const float x = _pressedTextureScaleXInSize + kButtonZoomGrowth;
            const float y = _pressedTextureScaleYInSize + kButtonZoomGrowth;
            _buttonClickedRenderer->runAction(LKScaleTo::create(kButtonZoomTime, x, y));
            _buttonNormalRenderer->setScale(x, y);
        }
    } else {
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisableRenderer->setVisible(false);
        if (_scale9Enabled) {
            // Only a nine-slice image gets the grey tint. The plain branch enlarges the normal
            // image by the growth instead.
            _buttonNormalRenderer->setColor(kButtonPressedGrey);
        } else {
            _buttonNormalRenderer->stopAllActions();
            _buttonNormalRenderer->setScale(
                _normalTextureScaleXInSize + kButtonZoomGrowth, _normalTextureScaleYInSize + kButtonZoomGrowth);
        }
    }
}

void Button::onPressStateChangedToDisabled()
{
    _buttonNormalRenderer->setVisible(false);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(true);
    // Both scales go back to their fitted values, which drops any press zoom.
    _buttonNormalRenderer->setScale(_normalTextureScaleXInSize, _normalTextureScaleYInSize);
    _buttonClickedRenderer->setScale(_pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
}

// Size, anchor and flips

void Button::setAnchorPoint(const LKPoint& anchor)
{
    Widget::setAnchorPoint(anchor);
    _buttonNormalRenderer->setAnchorPoint(anchor);
    _buttonClickedRenderer->setAnchorPoint(anchor);
    _buttonDisableRenderer->setAnchorPoint(anchor);
    // This keeps the title centred on the button whatever the anchor. For example, a size of 100 x
    // 40 with anchor (0, 0) puts it at (50, 20), and anchor (0.5, 0.5) puts it at (0, 0).
    _titleRenderer->setPosition(LKPoint(_size.width * (0.5f - anchor.x), _size.height * (0.5f - anchor.y)));
}

void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    normalTextureScaleChangedWithSize();
    pressedTextureScaleChangedWithSize();
    disabledTextureScaleChangedWithSize();
}

const LKSize& Button::getContentSize() const
{
    // This returns the normal texture's size, not the widget's set size.
    return _normalTextureSize;
}

LKNode* Button::getVirtualRenderer()
{
    // Disabled wins over any bright style. Any style other than normal or highlight gives null.
    if (!_bright)
        return _buttonDisableRenderer;
    switch (_brightStyle) {
    case BRIGHT_NORMAL:
        return _buttonNormalRenderer;
    case BRIGHT_HIGHLIGHT:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

void Button::normalTextureScaleChangedWithSize()
{
    // When the size is ignored, a plain image is shown at its natural size and the button takes
    // that size. A nine-slice image is left as it is.
    if (_ignoreSize) {
        if (!_scale9Enabled) {
            _buttonNormalRenderer->setScale(1.0f);
            _normalTextureScaleXInSize = _normalTextureScaleYInSize = 1.0f;
            _size = _normalTextureSize;
        }
    } else if (_scale9Enabled) {
        renderers::setPreferredSize(_buttonNormalRenderer, _size);
        _normalTextureScaleXInSize = _normalTextureScaleYInSize = 1.0f;
    } else if (renderers::fit(_buttonNormalRenderer, _size, _normalTextureSize)) {
        _normalTextureScaleXInSize = _buttonNormalRenderer->getScaleX();
        _normalTextureScaleYInSize = _buttonNormalRenderer->getScaleY();
    }
}

void Button::pressedTextureScaleChangedWithSize()
{
    // Unlike the normal image, this never changes the button's size.
    if (_ignoreSize) {
        if (!_scale9Enabled) {
            _buttonClickedRenderer->setScale(1.0f);
            _pressedTextureScaleXInSize = _pressedTextureScaleYInSize = 1.0f;
        }
    } else if (_scale9Enabled) {
        renderers::setPreferredSize(_buttonClickedRenderer, _size);
        _pressedTextureScaleXInSize = _pressedTextureScaleYInSize = 1.0f;
    } else if (renderers::fit(_buttonClickedRenderer, _size, _pressedTextureSize)) {
        _pressedTextureScaleXInSize = _buttonClickedRenderer->getScaleX();
        _pressedTextureScaleYInSize = _buttonClickedRenderer->getScaleY();
    }
}

void Button::disabledTextureScaleChangedWithSize()
{
    // The disabled image keeps no stored scale, because no press effect starts from it.
    if (_ignoreSize) {
        if (!_scale9Enabled)
            _buttonDisableRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        renderers::setPreferredSize(_buttonDisableRenderer, _size);
    } else {
        renderers::fit(_buttonDisableRenderer, _size, _disabledTextureSize);
    }
}

void Button::updateFlippedX()
{
    _titleRenderer->setFlipX(_flippedX);
    renderers::flipX(_buttonNormalRenderer, _flippedX, _scale9Enabled);
    renderers::flipX(_buttonClickedRenderer, _flippedX, _scale9Enabled);
    renderers::flipX(_buttonDisableRenderer, _flippedX, _scale9Enabled);
}

void Button::updateFlippedY()
{
    _titleRenderer->setFlipY(_flippedY);
    renderers::flipY(_buttonNormalRenderer, _flippedY, _scale9Enabled);
    renderers::flipY(_buttonClickedRenderer, _flippedY, _scale9Enabled);
    renderers::flipY(_buttonDisableRenderer, _flippedY, _scale9Enabled);
}

void Button::updateTextureColor()
{
    updateColorToRenderer(_buttonNormalRenderer);
    updateColorToRenderer(_buttonClickedRenderer);
    updateColorToRenderer(_buttonDisableRenderer);
}

void Button::updateTextureOpacity()
{
    updateOpacityToRenderer(_buttonNormalRenderer);
    updateOpacityToRenderer(_buttonClickedRenderer);
    updateOpacityToRenderer(_buttonDisableRenderer);
}

void Button::updateTextureRGBA()
{
    updateRGBAToRenderer(_buttonNormalRenderer);
    updateRGBAToRenderer(_buttonClickedRenderer);
    updateRGBAToRenderer(_buttonDisableRenderer);
}

// Title

void Button::setTitleText(const std::string& text)
{
    _titleRenderer->setString(text.c_str());
}

std::string Button::getTitleText() const
{
    return _titleRenderer->getString();
}

void Button::setTitleColor(const lkColor3B& color)
{
    _titleColor = color;
    // The colour is also kept in _titleColor, but getTitleColor reads it back from the label.
    _titleRenderer->updateDisplayedColor(color);
}

const lkColor3B& Button::getTitleColor() const
{
    return _titleRenderer->getColor();
}

void Button::setTitleFontSize(float size)
{
    _titleRenderer->setFontSize(size);
}

float Button::getTitleFontSize() const
{
    return _titleRenderer->getFontSize();
}

void Button::setTitleFontName(const char* fontName)
{
    if (fontName)
        _titleRenderer->setFontName(fontName);
}

const char* Button::getTitleFontName() const
{
    return _titleRenderer->getFontName();
}

std::string Button::getDescription() const
{
    return "Button";
}

void Button::copySpecialProperties(Widget* widget)
{
    auto* button = dynamic_cast<Button*>(widget);
    if (!button)
        return;
    // This is copied before setScale9Enabled, which hands it to the nine-slice switch.
    _prevIgnoreSize = button->_prevIgnoreSize;
    // Nine-slice is switched first so that the textures load into the right kind of renderer.
    // Empty source names skip their load, so this button's own textures stay for them.
    setScale9Enabled(button->_scale9Enabled);
    loadTextureNormal(button->_normalFileName.c_str(), button->_normalTexType);
    loadTexturePressed(button->_clickedFileName.c_str(), button->_pressedTexType);
    loadTextureDisabled(button->_disabledFileName.c_str(), button->_disabledTexType);
    // The cap insets are set after the loads, so they land on the loaded renderers.
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    setTitleText(button->getTitleText());
    setTitleFontName(button->getTitleFontName());
    setTitleFontSize(button->getTitleFontSize());
    setTitleColor(button->getTitleColor());
    setPressedActionEnabled(button->_pressedActionEnabled);
}

} // namespace lark::ui
