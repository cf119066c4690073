/*
 * Shows text through one LKLabelTTF renderer child. Every setter for text, font, alignment or area
 * forwards the value to the renderer and then calls labelScaleChangedWithSize. That call
 * reconciles the widget size with the renderer: it either adopts the text's natural size or scales
 * the text to fill _size. The press-state handlers scale from the normal scale values it computes,
 * so they rely on it having run after the last change.
 */
#include "ui/Label.h"

#include "ui/WidgetRenderers.h"

#include "nodes/LKLabelTTF.h"

#include <cstring>

namespace lark::ui {

Label::Label()
    : _touchScaleChangeEnabled(false)
    , _normalScaleValueX(1.0f)
    , _normalScaleValueY(1.0f)
    , _fontName("Thonburi")
    , _fontSize(10)
    , _onSelectedScaleOffset(0.5f)
    , _labelRenderer(nullptr)
{
}

Label::~Label() = default;

Label* Label::create()
{
    return lkCreateAutoreleased<Label>([](Label* label) { return label->init(); });
}

LKObject* Label::createInstance()
{
    return create();
}

Widget* Label::createCloneInstance()
{
    return create();
}

void Label::initRenderer()
{
    _labelRenderer = LKLabelTTF::create();
    LKNode::addChild(_labelRenderer, renderers::kRendererZ, renderers::kRendererTag);
}

void Label::setText(const std::string& text)
{
    _labelRenderer->setString(text.c_str());
    labelScaleChangedWithSize();
}

const char* Label::getStringValue()
{
    return _labelRenderer->getString();
}

int Label::getStringLength()
{
    // Counts bytes of the renderer's string, not characters.
    return static_cast<int>(std::strlen(_labelRenderer->getString()));
}

void Label::setFontSize(int size)
{
    _fontSize = size;
    _labelRenderer->setFontSize(static_cast<float>(size));
    labelScaleChangedWithSize();
}

void Label::setFontName(const std::string& name)
{
    _fontName = name;
    _labelRenderer->setFontName(name.c_str());
    labelScaleChangedWithSize();
}

void Label::setTextAreaSize(const LKSize& size)
{
    _labelRenderer->setDimensions(size);
    labelScaleChangedWithSize();
}

LKSize Label::getTextAreaSize()
{
    return _labelRenderer->getDimensions();
}

void Label::setTextHorizontalAlignment(LKTextAlignment alignment)
{
    _labelRenderer->setHorizontalAlignment(alignment);
    labelScaleChangedWithSize();
}

LKTextAlignment Label::getTextHorizontalAlignment()
{
    return _labelRenderer->getHorizontalAlignment();
}

void Label::setTextVerticalAlignment(LKVerticalTextAlignment alignment)
{
    _labelRenderer->setVerticalAlignment(alignment);
    labelScaleChangedWithSize();
}

LKVerticalTextAlignment Label::getTextVerticalAlignment()
{
    return _labelRenderer->getVerticalAlignment();
}

void Label::onPressStateChangedToNormal()
{
    if (_touchScaleChangeEnabled)
        _labelRenderer->setScale(_normalScaleValueX, _normalScaleValueY);
}

void Label::onPressStateChangedToPressed()
{
    // For example, a normal scale of 2,2 with the 0.5 offset gives 2.5,2.5 while pressed.
    if (_touchScaleChangeEnabled)
        _labelRenderer->setScale(
            _normalScaleValueX + _onSelectedScaleOffset, _normalScaleValueY + _onSelectedScaleOffset);
}

void Label::onPressStateChangedToDisabled() { }

void Label::setAnchorPoint(const LKPoint& anchor)
{
    Widget::setAnchorPoint(anchor);
    _labelRenderer->setAnchorPoint(anchor);
}

void Label::onSizeChanged()
{
    Widget::onSizeChanged();
    labelScaleChangedWithSize();
}

const LKSize& Label::getContentSize() const
{
    return _labelRenderer->getContentSize();
}

LKNode* Label::getVirtualRenderer()
{
    return _labelRenderer;
}

void Label::labelScaleChangedWithSize()
{
    // Clearing the dimensions lets the text lay out at its natural size. That size then becomes
    // the widget's, and the normal scale resets to 1.
    if (_ignoreSize) {
        _labelRenderer->setDimensions(LKSizeZero);
        _labelRenderer->setScale(1.0f);
        _size = _labelRenderer->getContentSize();
        _normalScaleValueX = _normalScaleValueY = 1.0f;
        return;
    }
    // Dimensions are set before the content size is read, so the size reflects text laid out in
    // the widget's box.
    _labelRenderer->setDimensions(_size);
    const LKSize textureSize = _labelRenderer->getContentSize();
    // Guards against dividing by zero. The normal scale values keep their previous numbers.
    if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
        _labelRenderer->setScale(1.0f);
        return;
    }
    // For example, a widget of 200x40 over content of 100x20 gives scales 2 and 2.
    _normalScaleValueX = _size.width / textureSize.width;
    _normalScaleValueY = _size.height / textureSize.height;
    _labelRenderer->setScale(_normalScaleValueX, _normalScaleValueY);
}

void Label::updateFlippedX()
{
    _labelRenderer->setFlipX(_flippedX);
}

void Label::updateFlippedY()
{
    _labelRenderer->setFlipY(_flippedY);
}

void Label::updateTextureColor()
{
    updateColorToRenderer(_labelRenderer);
}

void Label::updateTextureOpacity()
{
    updateOpacityToRenderer(_labelRenderer);
}

void Label::updateTextureRGBA()
{
    updateRGBAToRenderer(_labelRenderer);
}

std::string Label::getDescription() const
{
    return "Label";
}

void Label::copySpecialProperties(Widget* widget)
{
    auto* label = dynamic_cast<Label*>(widget);
    if (!label)
        return;
    setFontName(label->_fontName);
    // Read from the source's renderer and truncated to int.
    setFontSize(static_cast<int>(label->_labelRenderer->getFontSize()));
    setText(label->getStringValue());
    setTouchScaleChangeEnabled(label->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(label->getTextHorizontalAlignment());
    setTextVerticalAlignment(label->getTextVerticalAlignment());
    setTextAreaSize(label->getTextAreaSize());
}

} // namespace lark::ui
