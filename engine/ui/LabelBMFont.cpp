/*
 * Implements the bitmap-font label widget around an LKLabelBMFont child. Text is stored in
 * _stringValue whenever it is set, but reaches the renderer only once setFntFile has loaded a font
 * and set _fntFileHasInit; setFntFile then replays the stored text. Each font change removes the
 * old renderer and builds a new one through initRenderer. Text and size changes end in
 * labelBMFontScaleChangedWithSize, which takes on the renderer's size or scales it to fit the
 * widget.
 */
#include "ui/LabelBMFont.h"

#include "nodes/LKLabelBMFont.h"
#include "ui/WidgetRenderers.h"

namespace lark::ui {

LabelBMFont::LabelBMFont()
    : _labelBMFontRenderer(nullptr)
    , _fntFileHasInit(false)
{
}

LabelBMFont::~LabelBMFont() = default;

LabelBMFont* LabelBMFont::create()
{
    return lkCreateAutoreleased<LabelBMFont>([](LabelBMFont* label) { return label->init(); });
}

LKObject* LabelBMFont::createInstance()
{
    return create();
}

Widget* LabelBMFont::createCloneInstance()
{
    return create();
}

void LabelBMFont::initRenderer()
{
    _labelBMFontRenderer = LKLabelBMFont::create();
    LKNode::addChild(_labelBMFontRenderer, renderers::kRendererZ, renderers::kRendererTag);
}

void LabelBMFont::setFntFile(const char* fileName)
{
    if (!fileName || !*fileName)
        return;
    _fntFileName = fileName;
    // A bitmap-font label takes its font only on a fresh object.
    LKNode::removeChild(_labelBMFontRenderer, true);
    initRenderer();
    // Starts with empty text; the stored text is applied below, once the flag allows it.
    _labelBMFontRenderer->initWithString("", _fntFileName.c_str(), kLKLabelAutomaticWidth,
        kLKTextAlignmentLeft, LKPointZero);
    updateAnchorPoint();
    labelBMFontScaleChangedWithSize();
    // Set before the replay so that setText below gets past its font check.
    _fntFileHasInit = true;
    // Replays text set before any font: setText("Hi") followed by setFntFile("a.fnt") shows "Hi".
    const std::string text = _stringValue;
    setText(text.c_str());
}

void LabelBMFont::setText(const char* value)
{
    if (!value)
        return;
    _stringValue = value;
    // Before a font is loaded the text is only stored; setFntFile shows it later.
    if (!_fntFileHasInit)
        return;
    _labelBMFontRenderer->setString(value);
    labelBMFontScaleChangedWithSize();
}

void LabelBMFont::setAnchorPoint(const LKPoint& anchor)
{
    Widget::setAnchorPoint(anchor);
    _labelBMFontRenderer->setAnchorPoint(anchor);
}

void LabelBMFont::onSizeChanged()
{
    Widget::onSizeChanged();
    labelBMFontScaleChangedWithSize();
}

const LKSize& LabelBMFont::getContentSize() const
{
    // The renderer's unscaled size; the widget's _size can differ when the renderer is fitted.
    return _labelBMFontRenderer->getContentSize();
}

LKNode* LabelBMFont::getVirtualRenderer()
{
    return _labelBMFontRenderer;
}

void LabelBMFont::labelBMFontScaleChangedWithSize()
{
    if (_ignoreSize) {
        _labelBMFontRenderer->setScale(1.0f);
        // Writes _size directly, so onSizeChanged does not call back into this function.
        _size = _labelBMFontRenderer->getContentSize();
    } else {
        renderers::fit(_labelBMFontRenderer, _size, _labelBMFontRenderer->getContentSize());
    }
}

void LabelBMFont::updateTextureColor()
{
    updateColorToRenderer(_labelBMFontRenderer);
}

void LabelBMFont::updateTextureOpacity()
{
    updateOpacityToRenderer(_labelBMFontRenderer);
}

void LabelBMFont::updateTextureRGBA()
{
    updateRGBAToRenderer(_labelBMFontRenderer);
}

std::string LabelBMFont::getDescription() const
{
    return "LabelBMFont";
}

void LabelBMFont::copySpecialProperties(Widget* widget)
{
    auto* label = dynamic_cast<LabelBMFont*>(widget);
    if (!label)
        return;
    // Font first, then text: without a font, setText would only store the text; a model with no
    // font name leaves the clone's font alone.
    setFntFile(label->_fntFileName.c_str());
    setText(label->_stringValue.c_str());
}

} // namespace lark::ui
