/*
 * Shows one image through a single renderer child made by renderers::makeImage, either a plain
 * sprite or a nine-slice. loadTexture records the file name and texture type, so setScale9Enabled
 * and copySpecialProperties can rebuild the renderer and reload the same picture.
 * imageTextureScaleChangedWithSize settles the size after each load or resize. When the size is
 * ignored, the widget takes the texture's size. Otherwise the renderer is stretched or given a
 * preferred size to match the widget. _prevIgnoreSize remembers the ignore flag across nine-slice
 * switches.
 */
#include "ui/ImageView.h"

#include "render/LKSprite.h"
#include "ui/WidgetRenderers.h"

namespace lark::ui {

ImageView::ImageView()
    : _scale9Enabled(false)
    , _prevIgnoreSize(true)
    , _capInsets(LKRectZero)
    , _imageRenderer(nullptr)
    , _imageTexType(UI_TEX_TYPE_LOCAL)
{
}

ImageView::~ImageView() = default;

ImageView* ImageView::create()
{
    return lkCreateAutoreleased<ImageView>([](ImageView* view) { return view->init(); });
}

LKObject* ImageView::createInstance()
{
    return create();
}

Widget* ImageView::createCloneInstance()
{
    return create();
}

void ImageView::initRenderer()
{
    // Starts as a plain sprite; setScale9Enabled swaps it later.
    _imageRenderer = renderers::makeImage(false);
    LKNode::addChild(_imageRenderer, renderers::kRendererZ, renderers::kRendererTag);
}

void ImageView::loadTexture(const char* fileName, TextureResType texType)
{
    if (!fileName || !*fileName)
        return;
    _textureFile = fileName;
    _imageTexType = texType;
    renderers::load(_imageRenderer, fileName, texType);
    // Cap insets are reapplied only for local and plist textures.
    if (_scale9Enabled && (texType == UI_TEX_TYPE_LOCAL || texType == UI_TEX_TYPE_PLIST))
        renderers::setCapInsets(_imageRenderer, _capInsets);
    // Captured before fitting, so getContentSize reports the loaded image's own size, not the
    // widget's.
    _imageTextureSize = _imageRenderer->getContentSize();
    imageTextureScaleChangedWithSize();
    updateAnchorPoint();
    updateFlippedX();
    updateFlippedY();
    updateRGBAToRenderer(_imageRenderer);
}

void ImageView::setTextureRect(const LKRect& rect)
{
    if (_scale9Enabled)
        return;
    if (auto* sprite = dynamic_cast<LKSprite*>(_imageRenderer))
        sprite->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled)
{
    if (_scale9Enabled == enabled)
        return;
    _scale9Enabled = enabled;
    // The old renderer is removed and released here. The new one is filled by loadTexture before
    // it is added as a child.
    LKNode::removeChild(_imageRenderer, true);
    _imageRenderer = renderers::makeImage(_scale9Enabled);
    // Copied because loadTexture assigns _textureFile from its argument, which would otherwise
    // point into that same string.
    const std::string name = _textureFile;
    loadTexture(name.c_str(), _imageTexType);
    LKNode::addChild(_imageRenderer, renderers::kRendererZ, renderers::kRendererTag);
    // Gets _prevIgnoreSize so that leaving nine-slice mode can restore the ignore flag held before
    // it.
    renderers::followNineSlice(this, _scale9Enabled, _prevIgnoreSize);
    setCapInsets(_capInsets);
}

void ImageView::ignoreContentAdaptWithSize(bool ignore)
{
    // Only applied requests update _prevIgnoreSize, so a dropped request in nine-slice mode leaves
    // the remembered flag alone.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void ImageView::setCapInsets(const LKRect& capInsets)
{
    _capInsets = capInsets;
    if (_scale9Enabled)
        renderers::setCapInsets(_imageRenderer, capInsets);
}

void ImageView::setAnchorPoint(const LKPoint& anchor)
{
    Widget::setAnchorPoint(anchor);
    _imageRenderer->setAnchorPoint(anchor);
}

void ImageView::onSizeChanged()
{
    Widget::onSizeChanged();
    imageTextureScaleChangedWithSize();
}

const LKSize& ImageView::getContentSize() const
{
    return _imageTextureSize;
}

LKNode* ImageView::getVirtualRenderer()
{
    return _imageRenderer;
}

void ImageView::imageTextureScaleChangedWithSize()
{
    // When ignoring the size, a plain sprite drives the widget size from the texture. A nine-slice
    // renderer is left unchanged.
    if (_ignoreSize) {
        if (!_scale9Enabled) {
            _imageRenderer->setScale(1.0f);
            _size = _imageTextureSize;
        }
    } else if (_scale9Enabled) {
        renderers::setPreferredSize(_imageRenderer, _size);
    } else {
        // The sprite's current size: a texture rectangle set since the load counts.
        renderers::fit(_imageRenderer, _size, _imageRenderer->getContentSize());
    }
}

void ImageView::updateFlippedX()
{
    renderers::flipX(_imageRenderer, _flippedX, _scale9Enabled);
}

void ImageView::updateFlippedY()
{
    renderers::flipY(_imageRenderer, _flippedY, _scale9Enabled);
}

void ImageView::updateTextureColor()
{
    updateColorToRenderer(_imageRenderer);
}

void ImageView::updateTextureOpacity()
{
    updateOpacityToRenderer(_imageRenderer);
}

void ImageView::updateTextureRGBA()
{
    updateRGBAToRenderer(_imageRenderer);
}

std::string ImageView::getDescription() const
{
    return "ImageView";
}

void ImageView::copySpecialProperties(Widget* widget)
{
    auto* view = dynamic_cast<ImageView*>(widget);
    if (!view)
        return;
    // Copied first because setScale9Enabled passes _prevIgnoreSize on to followNineSlice.
    _prevIgnoreSize = view->_prevIgnoreSize;
    setScale9Enabled(view->_scale9Enabled);
    loadTexture(view->_textureFile.c_str(), view->_imageTexType);
    setCapInsets(view->_capInsets);
}

} // namespace lark::ui
