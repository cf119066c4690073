/*
 * A horizontal slider widget made of a bar image, a progress image drawn over it and a thumb node
 * that holds three sprites, one for each press state. A touch is turned into the widget's local x,
 * then getPercentWithBallPos maps it to a whole percent. setPercent clamps that value, places the
 * thumb and widens the progress image before the listener is told. Size changes and texture loads
 * rescale the bar first, which sets _barLength. They then rescale the progress image, and both
 * steps re-run setPercent so the thumb and progress follow the new length. Texture file names and
 * types are stored so that toggling nine-slice and cloning can load them again.
 */
#include "ui/Slider.h"

#include "render/LKSprite.h"
#include "scene/LKTouch.h"
#include "ui/RetainScope.h"
#include "ui/WidgetRenderers.h"

namespace lark::ui {

namespace {

// The z values stack the three renderers: the bar lowest, then the progress, then the thumb.
constexpr int kSliderBarZ = -3;
constexpr int kSliderProgressZ = -2;
constexpr int kSliderBallZ = -1;

} // namespace

Slider::Slider()
    : _barRenderer(nullptr)
    , _progressBarRenderer(nullptr)
    , _slidBallNormalRenderer(nullptr)
    , _slidBallPressedRenderer(nullptr)
    , _slidBallDisabledRenderer(nullptr)
    , _slidBallRenderer(nullptr)
    , _barLength(0.0f)
    , _percent(0)
    , _scale9Enabled(false)
    , _prevIgnoreSize(true)
    , _capInsetsBarRenderer(LKRectZero)
    , _capInsetsProgressBarRenderer(LKRectZero)
    , _slidPercentListener(nullptr)
    , _slidPercentSelector(nullptr)
    , _barTexType(UI_TEX_TYPE_LOCAL)
    , _progressBarTexType(UI_TEX_TYPE_LOCAL)
    , _ballNTexType(UI_TEX_TYPE_LOCAL)
    , _ballPTexType(UI_TEX_TYPE_LOCAL)
    , _ballDTexType(UI_TEX_TYPE_LOCAL)
{
}

Slider::~Slider()
{
    // The listener is not retained; the pair is only cleared here.
    _slidPercentListener = nullptr;
    _slidPercentSelector = nullptr;
}

Slider* Slider::create()
{
    return lkCreateAutoreleased<Slider>([](Slider* slider) { return slider->init(); });
}

LKObject* Slider::createInstance()
{
    return create();
}

// Returns a blank slider; copySpecialProperties then fills in its state.
Widget* Slider::createCloneInstance()
{
    return create();
}

bool Slider::init()
{
    if (!Widget::init())
        return false;
    // Needed for the touch handlers below to receive presses.
    setTouchEnabled(true);
    return true;
}

void Slider::initRenderer()
{
    _barRenderer = renderers::makeImage(false);
    _progressBarRenderer = renderers::makeImage(false);
    // A left-middle anchor makes width changes grow rightward from the bar's left end, where
    // progressBarRendererScaleChangedWithSize places it.
    _progressBarRenderer->setAnchorPoint(LKPoint(0.0f, 0.5f));
    LKNode::addChild(_barRenderer, kSliderBarZ, renderers::kRendererTag);
    LKNode::addChild(_progressBarRenderer, kSliderProgressZ, renderers::kRendererTag);
    _slidBallNormalRenderer = LKSprite::create();
    _slidBallPressedRenderer = LKSprite::create();
    // The pressed and disabled sprites start hidden, so the normal thumb shows.
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = LKSprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallRenderer = LKNode::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    LKNode::addChild(_slidBallRenderer, kSliderBallZ, renderers::kRendererTag);
}

void Slider::loadBarTexture(const char* fileName, TextureResType texType)
{
    // A null or empty name keeps the current texture and the stored name.
    if (!fileName || !*fileName)
        return;
    _textureFile = fileName;
    _barTexType = texType;
    renderers::load(_barRenderer, fileName, texType);
    updateRGBAToRenderer(_barRenderer);
    barRendererScaleChangedWithSize();
    // The progress image is rescaled after the bar because, while the size is ignored, it is
    // stretched to the bar's content size.
    progressBarRendererScaleChangedWithSize();
}

void Slider::loadProgressBarTexture(const char* fileName, TextureResType texType)
{
    if (!fileName || !*fileName)
        return;
    _progressBarTextureFile = fileName;
    _progressBarTexType = texType;
    renderers::load(_progressBarRenderer, fileName, texType);
    updateRGBAToRenderer(_progressBarRenderer);
    // The renderers that setScale9Enabled creates get their left anchor only here.
    _progressBarRenderer->setAnchorPoint(LKPoint(0.0f, 0.5f));
    // This natural size is the full width that setPercent crops or scales from.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    progressBarRendererScaleChangedWithSize();
}

void Slider::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    LKNode::removeChild(_barRenderer, true);
    LKNode::removeChild(_progressBarRenderer, true);
    _barRenderer = renderers::makeImage(_scale9Enabled);
    _progressBarRenderer = renderers::makeImage(_scale9Enabled);
    // Copies are taken because the loaders assign the stored names from the pointer they receive;
    // passing the members' own c_str would alias them.
    const std::string bar = _textureFile, progress = _progressBarTextureFile;
    loadBarTexture(bar.c_str(), _barTexType);
    loadProgressBarTexture(progress.c_str(), _progressBarTexType);
    LKNode::addChild(_barRenderer, kSliderBarZ, renderers::kRendererTag);
    LKNode::addChild(_progressBarRenderer, kSliderProgressZ, renderers::kRendererTag);
    renderers::followNineSlice(this, _scale9Enabled, _prevIgnoreSize);
    // The setters forward insets only while nine-slice is on, so the stored insets are pushed
    // again to the new renderers.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
}

void Slider::ignoreContentAdaptWithSize(bool ignore)
{
    // While nine-slice is on, a request to ignore the size is dropped, so the slider keeps its
    // explicit size; _prevIgnoreSize records the last accepted value.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void Slider::setCapInsets(const LKRect& capInsets)
{
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const LKRect& capInsets)
{
    // Stored even when nine-slice is off, so that turning it on later applies them.
    _capInsetsBarRenderer = capInsets;
    if (_scale9Enabled)
        renderers::setCapInsets(_barRenderer, capInsets);
}

void Slider::setCapInsetProgressBarRebderer(const LKRect& capInsets)
{
    _capInsetsProgressBarRenderer = capInsets;
    if (_scale9Enabled)
        renderers::setCapInsets(_progressBarRenderer, capInsets);
}

void Slider::loadSlidBallTextures(const char* normal, const char* pressed, const char* disabled, TextureResType texType)
{
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const char* normal, TextureResType texType)
{
    if (!normal || !*normal)
        return;
    _slidBallNormalTextureFile = normal;
    _ballNTexType = texType;
    renderers::load(_slidBallNormalRenderer, normal, texType);
    updateRGBAToRenderer(_slidBallNormalRenderer);
}

void Slider::loadSlidBallTexturePressed(const char* pressed, TextureResType texType)
{
    if (!pressed || !*pressed)
        return;
    _slidBallPressedTextureFile = pressed;
    _ballPTexType = texType;
    renderers::load(_slidBallPressedRenderer, pressed, texType);
    updateRGBAToRenderer(_slidBallPressedRenderer);
}

void Slider::loadSlidBallTextureDisabled(const char* disabled, TextureResType texType)
{
    if (!disabled || !*disabled)
        return;
    _slidBallDisabledTextureFile = disabled;
    _ballDTexType = texType;
    renderers::load(_slidBallDisabledRenderer, disabled, texType);
    updateRGBAToRenderer(_slidBallDisabledRenderer);
}

void Slider::setPercent(int percent)
{
    if (percent > 100)
        percent = 100;
    if (percent < 0)
        percent = 0;
    _percent = percent;
    const float fraction = percent / 100.0f;
    // The thumb moves from -L/2 to +L/2 around the widget origin. For example, with L = 200 and
    // 25%, the thumb sits at x = -100 + 0.25 * 200 = -50.
    _slidBallRenderer->setPosition(LKPoint(-_barLength * 0.5f + fraction * _barLength, 0.0f));
    if (_scale9Enabled) {
        renderers::setPreferredSize(
            _progressBarRenderer, LKSize(fraction * _barLength, _progressBarTextureSize.height));
    } else if (auto* sprite = dynamic_cast<LKSprite*>(_progressBarRenderer)) {
        LKRect rect = sprite->getTextureRect();
        // The sprite's texture rect is cropped to the left fraction. For example, a 300-wide
        // texture at 25% shows 75 texture units.
        rect.size.width = _progressBarTextureSize.width * fraction;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

// The inverse of setPercent's thumb formula. With L = 200, x = -50 gives (-50 + 100) / 200 * 100 =
// 25. A zero length returns 0 instead of dividing, and a NaN percent also fails the test below and
// gives 0.
int Slider::getPercentWithBallPos(float x) const
{
    if (_barLength <= 0.0f)
        return 0;
    const float percent = (x + _barLength * 0.5f) / _barLength * 100.0f;
    // Clamped before the cast, which truncates toward zero: far-off points stay defined.
    if (!(percent > 0.0f))
        return 0;
    return percent >= 100.0f ? 100 : static_cast<int>(percent);
}

bool Slider::onTouchBegan(LKTouch* touch, LKEvent* event)
{
    RetainScope keep(this);
    const bool pass = Widget::onTouchBegan(touch, event);
    // The thumb jumps to the touch, and the listener is told, only when the base handler marked
    // the press as a hit; its result is returned either way.
    if (_hitted) {
        const LKPoint local = convertToNodeSpace(_touchStartPos);
        setPercent(getPercentWithBallPos(local.x));
        percentChangedEvent();
    }
    return pass;
}

void Slider::onTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!touch)
        return;
    RetainScope keep(this);
    _touchMovePos = touch->getLocation();
    const LKPoint local = convertToNodeSpace(_touchMovePos);
    // The raw x set here is replaced at once by setPercent's clamped, truncated position. For
    // example, with L = 200, x = 130 gives 115%, which is clamped to 100 and moves the thumb back
    // to x = 100.
    _slidBallRenderer->setPosition(LKPoint(local.x, 0.0f));
    setPercent(getPercentWithBallPos(local.x));
    // The listener is told on every move, even when the percent did not change.
    percentChangedEvent();
}

void Slider::onTouchEnded(LKTouch* touch, LKEvent* event)
{
    Widget::onTouchEnded(touch, event);
}

void Slider::onTouchCancelled(LKTouch* touch, LKEvent* event)
{
    Widget::onTouchCancelled(touch, event);
}

void Slider::addEventListenerSlider(LKObject* target, SEL_SlidPercentChangedEvent selector)
{
    // A later call replaces the pair; the target is not retained.
    _slidPercentListener = target;
    _slidPercentSelector = selector;
}

void Slider::percentChangedEvent()
{
    if (_slidPercentListener && _slidPercentSelector)
        (_slidPercentListener->*_slidPercentSelector)(this, SLIDER_PERCENTCHANGED);
}

void Slider::onSizeChanged()
{
    Widget::onSizeChanged();
    // The bar goes first so that _barLength is current when the progress image is positioned.
    barRendererScaleChangedWithSize();
    progressBarRendererScaleChangedWithSize();
}

const LKSize& Slider::getContentSize() const
{
    // With the size ignored, the slider's natural size is the bar texture's size.
    return _barRenderer->getContentSize();
}

LKNode* Slider::getVirtualRenderer()
{
    return _barRenderer;
}

void Slider::barRendererScaleChangedWithSize()
{
    if (_ignoreSize) {
        _barRenderer->setScale(1.0f);
        // The widget's size follows the bar texture, and its width becomes the track length.
        _size = _barRenderer->getContentSize();
        _barLength = _size.width;
    } else {
        _barLength = _size.width;
        if (_scale9Enabled) {
            renderers::setPreferredSize(_barRenderer, _size);
        } else if (!renderers::fit(_barRenderer, _size, _barRenderer->getContentSize())) {
            // When fit reports failure, the percent is not applied again.
            return;
        }
    }
    // Places the thumb and progress again for the new _barLength.
    setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize()
{
    if (_ignoreSize) {
        if (!_scale9Enabled) {
            // Stretched to the bar; a missing progress image keeps scale 1.
            renderers::fit(_progressBarRenderer, _barRenderer->getContentSize(), _progressBarTextureSize);
        }
    } else if (_scale9Enabled) {
        renderers::setPreferredSize(_progressBarRenderer, _size);
        // Records the stretched size so that setPercent keeps this height while changing the
        // width.
        _progressBarTextureSize = _progressBarRenderer->getContentSize();
    } else if (!renderers::fit(_progressBarRenderer, _size, _progressBarTextureSize)) {
        return;
    }
    // Puts the progress image's left edge at the bar's left end.
    _progressBarRenderer->setPosition(LKPoint(-_barLength * 0.5f, 0.0f));
    setPercent(_percent);
}

void Slider::showThumb(LKSprite* shown)
{
    // Exactly one sprite stays visible when shown is one of the three; any other pointer hides all
    // of them.
    _slidBallNormalRenderer->setVisible(shown == _slidBallNormalRenderer);
    _slidBallPressedRenderer->setVisible(shown == _slidBallPressedRenderer);
    _slidBallDisabledRenderer->setVisible(shown == _slidBallDisabledRenderer);
}

void Slider::onPressStateChangedToNormal()
{
    showThumb(_slidBallNormalRenderer);
}

void Slider::onPressStateChangedToPressed()
{
    showThumb(_slidBallPressedRenderer);
}

void Slider::onPressStateChangedToDisabled()
{
    showThumb(_slidBallDisabledRenderer);
}

void Slider::updateTextureColor()
{
    updateColorToRenderer(_barRenderer);
    updateColorToRenderer(_progressBarRenderer);
    updateColorToRenderer(_slidBallNormalRenderer);
    updateColorToRenderer(_slidBallPressedRenderer);
    updateColorToRenderer(_slidBallDisabledRenderer);
}

void Slider::updateTextureOpacity()
{
    updateOpacityToRenderer(_barRenderer);
    updateOpacityToRenderer(_progressBarRenderer);
    updateOpacityToRenderer(_slidBallNormalRenderer);
    updateOpacityToRenderer(_slidBallPressedRenderer);
    updateOpacityToRenderer(_slidBallDisabledRenderer);
}

void Slider::updateTextureRGBA()
{
    updateRGBAToRenderer(_barRenderer);
    updateRGBAToRenderer(_progressBarRenderer);
    updateRGBAToRenderer(_slidBallNormalRenderer);
    updateRGBAToRenderer(_slidBallPressedRenderer);
    updateRGBAToRenderer(_slidBallDisabledRenderer);
}

std::string Slider::getDescription() const
{
    return "Slider";
}

void Slider::copySpecialProperties(Widget* widget)
{
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider)
        return;
    // Copied before setScale9Enabled, which passes it on to followNineSlice.
    _prevIgnoreSize = slider->_prevIgnoreSize;
    // Set before the loads so that the textures go into renderers of the right kind.
    setScale9Enabled(slider->_scale9Enabled);
    loadBarTexture(slider->_textureFile.c_str(), slider->_barTexType);
    loadProgressBarTexture(slider->_progressBarTextureFile.c_str(), slider->_progressBarTexType);
    loadSlidBallTextureNormal(slider->_slidBallNormalTextureFile.c_str(), slider->_ballNTexType);
    loadSlidBallTexturePressed(slider->_slidBallPressedTextureFile.c_str(), slider->_ballPTexType);
    loadSlidBallTextureDisabled(slider->_slidBallDisabledTextureFile.c_str(), slider->_ballDTexType);
    // Applied last so that the thumb is placed along the newly loaded bar.
    setPercent(slider->_percent);
}

} // namespace lark::ui
