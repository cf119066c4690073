/*
 * Shows a percentage of one bar image through a single renderer child, which is rebuilt whenever
 * nine-slice mode is switched. _totalLength is the bar's full length.
 * barRendererScaleChangedWithSize sets it from the texture width, or from the widget's width when
 * the size is not ignored. setPercent does nothing while that length is zero. placeBar puts the
 * renderer half a length from the origin on the side the bar grows from, and applyDirection
 * anchors it on that same edge.
 */
#include "ui/LoadingBar.h"

#include "render/LKSprite.h"
#include "ui/WidgetRenderers.h"

namespace lark::ui {

// The percentage starts at 100, but the length starts at zero, so setPercent is ignored until a
// texture or a size gives the bar a length.
LoadingBar::LoadingBar()
    : _barType(LoadingBarTypeLeft)
    , _percent(100)
    , _totalLength(0.0f)
    , _barRenderer(nullptr)
    , _renderBarTexType(UI_TEX_TYPE_LOCAL)
    , _scale9Enabled(false)
    , _prevIgnoreSize(true)
    , _capInsets(LKRectZero)
{
}

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create()
{
    return lkCreateAutoreleased<LoadingBar>([](LoadingBar* bar) { return bar->init(); });
}

LKObject* LoadingBar::createInstance()
{
    return create();
}

Widget* LoadingBar::createCloneInstance()
{
    return create();
}

void LoadingBar::initRenderer()
{
    _barRenderer = renderers::makeImage(false);
    LKNode::addChild(_barRenderer, renderers::kRendererZ, renderers::kRendererTag);
    // A left edge anchor, to match the default left-filling type.
    _barRenderer->setAnchorPoint(LKPoint(0.0f, 0.5f));
}

void LoadingBar::applyDirection()
{
    switch (_barType) {
    case LoadingBarTypeLeft:
        _barRenderer->setAnchorPoint(LKPoint(0.0f, 0.5f));
        // Only a plain sprite is flipped. A nine-slice renderer is never flipped.
        if (!_scale9Enabled)
            renderers::flipX(_barRenderer, false, false);
        break;
    case LoadingBarTypeRight:
        _barRenderer->setAnchorPoint(LKPoint(1.0f, 0.5f));
        if (!_scale9Enabled)
            renderers::flipX(_barRenderer, true, false);
        break;
    }
}

void LoadingBar::setDirection(LoadingBarType direction)
{
    if (_barType == direction)
        return;
    _barType = direction;
    placeBar();
    applyDirection();
}

void LoadingBar::loadTexture(const char* texture, TextureResType texType)
{
    if (!texture || !*texture)
        return;
    _renderBarTexType = texType;
    _textureFile = texture;
    renderers::load(_barRenderer, texture, texType);
    // Insets are re-applied on each load in nine-slice mode, for local and plist textures only.
    if (_scale9Enabled && (texType == UI_TEX_TYPE_LOCAL || texType == UI_TEX_TYPE_PLIST))
        renderers::setCapInsets(_barRenderer, _capInsets);
    updateRGBAToRenderer(_barRenderer);
    // Cached here, and returned by getContentSize until the next load.
    _barRendererTextureSize = _barRenderer->getContentSize();
    applyDirection();
    barRendererScaleChangedWithSize();
}

void LoadingBar::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    LKNode::removeChild(_barRenderer, true);
    _barRenderer = renderers::makeImage(_scale9Enabled);
    // Copied first because loadTexture assigns _textureFile from the pointer it is given. With an
    // empty name it returns early and the new renderer stays blank.
    const std::string name = _textureFile;
    loadTexture(name.c_str(), _renderBarTexType);
    LKNode::addChild(_barRenderer, renderers::kRendererZ, renderers::kRendererTag);
    renderers::followNineSlice(this, _scale9Enabled, _prevIgnoreSize);
    setCapInsets(_capInsets);
    // Re-applies the current percentage to the new renderer.
    setPercent(_percent);
}

void LoadingBar::setCapInsets(const LKRect& capInsets)
{
    _capInsets = capInsets;
    if (_scale9Enabled)
        renderers::setCapInsets(_barRenderer, capInsets);
}

void LoadingBar::setPercent(int percent)
{
    if (percent < 0 || percent > 100)
        return;
    if (_totalLength <= 0.0f)
        return;
    _percent = percent;
    // A 200-wide texture at 30 gives a plain sprite's rectangle a width of 60. In nine-slice mode
    // with a length of 300, the preferred width is 90.
    const float fraction = _percent / 100.0f;
    if (_scale9Enabled) {
        renderers::setPreferredSize(_barRenderer, LKSize(_totalLength * fraction, _size.height));
    } else if (auto* sprite = dynamic_cast<LKSprite*>(_barRenderer)) {
        LKRect rect = sprite->getTextureRect();
        // The width comes from the cached texture size, not from _totalLength. The rectangle's
        // origin is kept.
        rect.size.width = _barRendererTextureSize.width * fraction;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore)
{
    // In nine-slice mode a request to ignore the size is dropped. _prevIgnoreSize records the last
    // request accepted.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void LoadingBar::onSizeChanged()
{
    Widget::onSizeChanged();
    barRendererScaleChangedWithSize();
}

const LKSize& LoadingBar::getContentSize() const
{
    return _barRendererTextureSize;
}

LKNode* LoadingBar::getVirtualRenderer()
{
    return _barRenderer;
}

void LoadingBar::barRendererScaleChangedWithSize()
{
    // When the size is ignored, a plain bar takes the texture's size and width. A nine-slice bar
    // keeps its length and is only re-placed.
    if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
            _size = _barRendererTextureSize;
        }
    } else {
        // For example, a width of 300 at 50 percent gives a preferred width of 150.
        _totalLength = _size.width;
        if (_scale9Enabled) {
            renderers::setPreferredSize(_barRenderer, LKSize(_totalLength * _percent / 100.0f, _size.height));
        } else if (!renderers::fit(_barRenderer, _size, _barRendererTextureSize)) {
            return;
        }
    }
    placeBar();
}

void LoadingBar::placeBar()
{
    switch (_barType) {
    case LoadingBarTypeLeft:
        // A length of 200 puts the left-anchored bar at x = -100. The right type sits at +100,
        // anchored on its right edge.
        _barRenderer->setPosition(LKPoint(-_totalLength * 0.5f, 0.0f));
        break;
    case LoadingBarTypeRight:
        _barRenderer->setPosition(LKPoint(_totalLength * 0.5f, 0.0f));
        break;
    }
}

void LoadingBar::updateTextureColor()
{
    updateColorToRenderer(_barRenderer);
}

void LoadingBar::updateTextureOpacity()
{
    updateOpacityToRenderer(_barRenderer);
}

void LoadingBar::updateTextureRGBA()
{
    updateRGBAToRenderer(_barRenderer);
}

std::string LoadingBar::getDescription() const
{
    return "LoadingBar";
}

void LoadingBar::copySpecialProperties(Widget* widget)
{
    auto* bar = dynamic_cast<LoadingBar*>(widget);
    if (!bar)
        return;
    // Copied before setScale9Enabled, which passes it on when it rebuilds the renderer.
    _prevIgnoreSize = bar->_prevIgnoreSize;
    setScale9Enabled(bar->_scale9Enabled);
    loadTexture(bar->_textureFile.c_str(), bar->_renderBarTexType);
    setCapInsets(bar->_capInsets);
    // Comes after the texture load, which gives the bar the length that setPercent needs.
    setPercent(bar->_percent);
    setDirection(bar->_barType);
}

} // namespace lark::ui
