/*
 * Implements the atlas label widget around a UILKLabelAtlas child renderer. The widget keeps a
 * copy of every setProperty argument, so copySpecialProperties can replay them on a clone, and
 * passes the text, map file, cell size and start character on to the renderer. Each change of text
 * or widget size ends in labelAtlasScaleChangedWithSize. That call either takes on the renderer's
 * natural size when size is ignored, or scales the renderer to fit the widget's size. Color and
 * opacity reach the renderer through the Widget helpers.
 */
#include "ui/LabelAtlas.h"

#include "ui/WidgetRenderers.h"

namespace lark::ui {

UILKLabelAtlas* UILKLabelAtlas::create()
{
    // No init runs here; the map, text and texture atlas come only from setProperty's
    // initWithString.
    auto* label = new UILKLabelAtlas();
    label->autorelease();
    return label;
}

void UILKLabelAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile,
    unsigned int itemWidth, unsigned int itemHeight, unsigned int startCharMap)
{
    initWithString(stringValue.c_str(), charMapFile.c_str(), itemWidth, itemHeight, startCharMap);
}

void UILKLabelAtlas::draw()
{
    // A renderer whose map was never set has no texture atlas, so drawing is skipped.
    if (m_pTextureAtlas)
        LKLabelAtlas::draw();
}

void UILKLabelAtlas::updateDisplayedOpacity(unsigned char opacity)
{
    // Through the node's own opacity, without running setOpacity's cascade back into this function.
    m_realOpacity = opacity;
    // Passing full opacity as the parent value keeps any ancestor's fade out of this label's
    // displayed opacity.
    LKNode::updateDisplayedOpacity(255);
    // With opacity-modifies-RGB on, the color is applied again from its unmodified value after the
    // opacity change.
    if (m_bIsOpacityModifyRGB)
        setColor(m_tColorUnmodified);
}

LabelAtlas::LabelAtlas()
    : _labelAtlasRenderer(nullptr)
    , _itemWidth(0)
    , _itemHeight(0)
{
}

LabelAtlas::~LabelAtlas() = default;

LabelAtlas* LabelAtlas::create()
{
    return lkCreateAutoreleased<LabelAtlas>([](LabelAtlas* label) { return label->init(); });
}

LKObject* LabelAtlas::createInstance()
{
    return create();
}

Widget* LabelAtlas::createCloneInstance()
{
    return create();
}

void LabelAtlas::initRenderer()
{
    // The renderer is added at the shared renderer z-order and tag that the label renderers in
    // these files also use.
    _labelAtlasRenderer = UILKLabelAtlas::create();
    LKNode::addChild(_labelAtlasRenderer, renderers::kRendererZ, renderers::kRendererTag);
}

void LabelAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
    int itemHeight, const std::string& startCharMap)
{
    // The raw arguments are kept so that a clone can call setProperty again with the same values.
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // The first byte as a signed char, widened.
    const int start = static_cast<int>(static_cast<signed char>(startCharMap.empty() ? 0 : startCharMap[0]));
    // Example: startCharMap "0" gives the code of '0' as the first cell's character; an empty
    // string gives 0.
    _labelAtlasRenderer->setProperty(stringValue, charMapFile, static_cast<unsigned int>(itemWidth),
        static_cast<unsigned int>(itemHeight), static_cast<unsigned int>(start));
    updateAnchorPoint();
    labelAtlasScaleChangedWithSize();
}

void LabelAtlas::setStringValue(const std::string& value)
{
    // The widget's copy is updated too, so a clone made later gets this text and not the one from
    // setProperty.
    _stringValue = value;
    _labelAtlasRenderer->setString(value.c_str());
    labelAtlasScaleChangedWithSize();
}

const char* LabelAtlas::getStringValue() const
{
    // Reads from the renderer, not from _stringValue; both hold the same text after setProperty or
    // setStringValue.
    return _labelAtlasRenderer->getString();
}

void LabelAtlas::setAnchorPoint(const LKPoint& anchor)
{
    Widget::setAnchorPoint(anchor);
    _labelAtlasRenderer->setAnchorPoint(LKPoint(anchor.x, anchor.y));
}

void LabelAtlas::onSizeChanged()
{
    Widget::onSizeChanged();
    labelAtlasScaleChangedWithSize();
}

const LKSize& LabelAtlas::getContentSize() const
{
    // The renderer's unscaled size, not the widget's _size; when fitted, the two differ.
    return _labelAtlasRenderer->getContentSize();
}

LKNode* LabelAtlas::getVirtualRenderer()
{
    return _labelAtlasRenderer;
}

void LabelAtlas::labelAtlasScaleChangedWithSize()
{
    if (_ignoreSize) {
        _labelAtlasRenderer->setScale(1.0f);
        // This assigns _size directly without going through onSizeChanged, so nothing calls back
        // into this function.
        _size = _labelAtlasRenderer->getContentSize();
    } else {
        // fit compares the widget's _size with the renderer's content size to derive the
        // renderer's scale.
        renderers::fit(_labelAtlasRenderer, _size, _labelAtlasRenderer->getContentSize());
    }
}

void LabelAtlas::updateTextureColor()
{
    updateColorToRenderer(_labelAtlasRenderer);
}

void LabelAtlas::updateTextureOpacity()
{
    updateOpacityToRenderer(_labelAtlasRenderer);
}

void LabelAtlas::updateTextureRGBA()
{
    updateRGBAToRenderer(_labelAtlasRenderer);
}

std::string LabelAtlas::getDescription() const
{
    return "LabelAtlas";
}

void LabelAtlas::copySpecialProperties(Widget* widget)
{
    // A model of another type copies nothing.
    auto* label = dynamic_cast<LabelAtlas*>(widget);
    if (!label)
        return;
    // Replays the model's stored arguments, so the clone's renderer is initialised afresh from the
    // same map file.
    setProperty(label->_stringValue, label->_charMapFileName, label->_itemWidth, label->_itemHeight,
        label->_startCharMap);
}

} // namespace lark::ui
