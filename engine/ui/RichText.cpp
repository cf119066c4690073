/*
 * Lays out a list of rich elements (text runs, images and caller-supplied nodes) as renderer nodes
 * inside a single container node. Editing the elements only marks the text dirty, and the next
 * visit while the view is enabled rebuilds everything through formatText. formatText sorts the
 * renderers into lines held in _elementRenders: with _ignoreSize set they all go on one line, and
 * otherwise text is cut to fit _customSize.width while other nodes wrap whole. formarRenderers
 * then positions the lines, hands the renderers to the container, releases the line arrays and
 * sets the widget's size.
 */
#include "ui/RichText.h"

#include "base/LKArray.h"
#include "nodes/LKLabelTTF.h"
#include "render/LKSprite.h"
#include "ui/UTF8Cut.h"

#include <algorithm>

namespace lark::ui {

namespace {

constexpr int kRichContainerZ = 0;
constexpr int kRichContainerTag = -1;
constexpr int kRichElementZ = 1;

// Applied to every text renderer, and to every renderer when _ignoreSize is set; in wrapping mode
// images and custom nodes are not painted.
void paintElement(LKNode* renderer, const lkColor3B& color, unsigned char opacity)
{
    renderer->setColor(color);
    renderer->setOpacity(opacity);
}

// Bytes of the first count characters; a fragment that holds no whole character goes whole, so
// that every cut makes progress.
size_t richHeadBytes(const std::string& text, int count)
{
    const size_t bytes = utf8PrefixBytes(text.data(), text.size(), count);
    return bytes == 0 && count > 0 ? text.size() : bytes;
}

} // namespace

// Elements

RichElement::RichElement()
    : _type(-1)
    , _tag(0)
    , _color(lkWHITE)
    , _opacity(0)
{
}

RichElement::~RichElement() = default;

// Shared by every element kind; the subclass constructors set _type.
bool RichElement::init(int tag, const lkColor3B& color, unsigned char opacity)
{
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText::RichElementText()
    : _fontSize(0.0f)
{
    _type = RICH_TEXT;
}

RichElementText::~RichElementText() = default;

bool RichElementText::init(int tag, const lkColor3B& color, unsigned char opacity, const char* text,
    const char* fontName, float fontSize)
{
    if (!RichElement::init(tag, color, opacity))
        return false;
    // A null text or font name is stored as an empty string.
    _text = text ? text : "";
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    return true;
}

RichElementText* RichElementText::create(
    int tag, const lkColor3B& color, unsigned char opacity, const char* text, const char* fontName, float fontSize)
{
    return lkCreateAutoreleased<RichElementText>([&](RichElementText* element) {
        return element->init(tag, color, opacity, text, fontName, fontSize);
    });
}

RichElementImage::RichElementImage()
{
    _type = RICH_IMAGE;
}

RichElementImage::~RichElementImage() = default;

bool RichElementImage::init(int tag, const lkColor3B& color, unsigned char opacity, const char* filePath)
{
    if (!RichElement::init(tag, color, opacity))
        return false;
    _filePath = filePath ? filePath : "";
    return true;
}

RichElementImage* RichElementImage::create(int tag, const lkColor3B& color, unsigned char opacity, const char* filePath)
{
    return lkCreateAutoreleased<RichElementImage>(
        [&](RichElementImage* element) { return element->init(tag, color, opacity, filePath); });
}

RichElementCustomNode::RichElementCustomNode()
    : _customNode(nullptr)
{
    _type = RICH_CUSTOM;
}

RichElementCustomNode::~RichElementCustomNode()
{
    if (_customNode)
        _customNode->release();
}

// The new node is retained before the old one is released, so passing the node already held keeps
// it alive; the destructor releases it.
bool RichElementCustomNode::init(int tag, const lkColor3B& color, unsigned char opacity, LKNode* customNode)
{
    if (!RichElement::init(tag, color, opacity))
        return false;
    if (customNode)
        customNode->retain();
    if (_customNode)
        _customNode->release();
    _customNode = customNode;
    return true;
}

RichElementCustomNode* RichElementCustomNode::create(
    int tag, const lkColor3B& color, unsigned char opacity, LKNode* customNode)
{
    return lkCreateAutoreleased<RichElementCustomNode>(
        [&](RichElementCustomNode* element) { return element->init(tag, color, opacity, customNode); });
}

// The rich text

RichText::RichText()
    : _formatTextDirty(true)
    , _richElements(nullptr)
    , _leftSpaceWidth(0.0f)
    , _verticalSpace(0.0f)
    , _elementRenderersContainer(nullptr)
{
}

// Releases any line arrays still held, although formarRenderers normally empties the list, and the
// element array that init created.
RichText::~RichText()
{
    for (LKArray* line : _elementRenders)
        line->release();
    if (_richElements)
        _richElements->release();
}

RichText* RichText::create()
{
    return lkCreateAutoreleased<RichText>([](RichText* text) { return text->init(); });
}

bool RichText::init()
{
    if (!Widget::init())
        return false;
    _richElements = new LKArray(4);
    return true;
}

void RichText::initRenderer()
{
    // Every renderer ends up in this node; it follows the widget's anchor, and its content size is
    // what getContentSize reports.
    _elementRenderersContainer = LKNode::create();
    _elementRenderersContainer->setAnchorPoint(LKPoint(0.5f, 0.5f));
    LKNode::addChild(_elementRenderersContainer, kRichContainerZ, kRichContainerTag);
}

void RichText::insertElement(RichElement* element, int index)
{
    // The index may equal the count, which appends.
    if (!element || !_richElements || index < 0 || static_cast<unsigned int>(index) > _richElements->count())
        return;
    _richElements->insertObject(element, static_cast<unsigned int>(index));
    // Only marks the layout stale; the renderers change at the next visit.
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element)
{
    if (!element || !_richElements)
        return;
    _richElements->addObject(element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index)
{
    if (!_richElements || index < 0 || static_cast<unsigned int>(index) >= _richElements->count())
        return;
    _richElements->removeObjectAtIndex(static_cast<unsigned int>(index));
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element)
{
    if (!element || !_richElements)
        return;
    _richElements->removeObject(element);
    _formatTextDirty = true;
}

unsigned int RichText::getElementCount() const
{
    return _richElements ? _richElements->count() : 0;
}

void RichText::formatText()
{
    // Does nothing unless an edit or a change of size mode has marked the text dirty.
    if (!_formatTextDirty || !_richElements || !_elementRenderersContainer)
        return;
    // Starts over: old renderers leave the container, leftover lines are released, and the first
    // line opens with the full custom width.
    _elementRenderersContainer->removeAllChildren();
    for (LKArray* line : _elementRenders)
        line->release();
    _elementRenders.clear();
    addNewLine();
    for (unsigned int i = 0; i < _richElements->count(); ++i) {
        auto* element = static_cast<RichElement*>(_richElements->objectAtIndex(i));
        LKNode* renderer = nullptr;
        switch (element->getType()) {
        case RICH_TEXT: {
            auto* text = dynamic_cast<RichElementText*>(element);
            if (!text)
                break;
            // In wrapping mode handleTextRenderer cuts and pushes the run itself, so no renderer
            // is left for the common step below.
            if (!_ignoreSize) {
                handleTextRenderer(text->getText(), text->getFontName().c_str(), text->getFontSize(),
                    text->getColor(), text->getOpacity());
                break;
            }
            // With _ignoreSize the whole run becomes one label.
            renderer = LKLabelTTF::create(text->getText().c_str(), text->getFontName().c_str(), text->getFontSize());
            break;
        }
        case RICH_IMAGE: {
            auto* image = dynamic_cast<RichElementImage*>(element);
            renderer = image ? LKSprite::create(image->getFilePath().c_str()) : nullptr;
            break;
        }
        case RICH_CUSTOM: {
            auto* custom = dynamic_cast<RichElementCustomNode*>(element);
            renderer = custom ? custom->getCustomNode() : nullptr;
            break;
        }
        default:
            // A bare element shows nothing.
            break;
        }
        // An element whose renderer came back null takes no space.
        if (!renderer)
            continue;
        // With _ignoreSize no line is added after the first, so every renderer lands on the one
        // line that formarRenderers reads.
        if (_ignoreSize) {
            paintElement(renderer, element->getColor(), element->getOpacity());
            pushToContainer(renderer);
        } else {
            handleCustomRenderer(renderer);
        }
    }
    formarRenderers();
    _formatTextDirty = false;
}

void RichText::handleTextRenderer(
    const std::string& text, const char* fontName, float fontSize, const lkColor3B& color, unsigned char opacity)
{
    std::string rest = text;
    bool freshLine = false;
    while (true) {
        LKLabelTTF* whole = LKLabelTTF::create(rest.c_str(), fontName, fontSize);
        if (!whole)
            return;
        // Each pass measures the whole remainder and takes its width from the space left on the
        // line.
        const float width = whole->getContentSize().width;
        _leftSpaceWidth -= width;
        // The remainder fits, or has no width, so it goes on the line as one label.
        if (_leftSpaceWidth >= 0.0f || width <= 0.0f) {
            paintElement(whole, color, opacity);
            pushToContainer(whole);
            return;
        }
        // The share that sticks out sets how many characters stay, as if all were equally wide:
        // 100 left and 10 characters 300 wide give −200, overstep 0.667, and int(10 × 0.333) = 3
        // characters stay. On a fresh 200-wide line the other 7, at 210 wide, keep int(7 × 0.952)
        // = 6, and the last one wraps again.
        const float overstep = -_leftSpaceWidth / width;
        const int characters = utf8CharCount(rest.data(), rest.size());
        int fitting = static_cast<int>(characters * (1.0f - overstep));
        // Not one character fits a fresh line: one goes there anyway, so that every line takes some.
        if (fitting <= 0 && freshLine)
            fitting = 1;
        // When nothing fits on a line already in use, only a new line opens, and the whole
        // remainder is tried again there.
        if (fitting > 0) {
            const size_t bytes = richHeadBytes(rest, fitting);
            LKLabelTTF* head = LKLabelTTF::create(rest.substr(0, bytes).c_str(), fontName, fontSize);
            if (head) {
                paintElement(head, color, opacity);
                pushToContainer(head);
            }
            rest.erase(0, bytes);
        }
        // If the cut took everything left, the run ends with a new empty line opened, so the next
        // element starts below it.
        addNewLine();
        freshLine = true;
        if (rest.empty())
            return;
    }
}

void RichText::handleCustomRenderer(LKNode* renderer)
{
    const float width = renderer->getContentSize().width;
    _leftSpaceWidth -= width;
    // An overflowing node goes to a new line and takes its width from there. One wider than the
    // whole line still goes there alone and leaves the space negative, so the next element wraps
    // too.
    if (_leftSpaceWidth < 0.0f) {
        addNewLine();
        pushToContainer(renderer);
        _leftSpaceWidth -= width;
    } else {
        pushToContainer(renderer);
    }
}

void RichText::addNewLine()
{
    // Each line starts with the full custom width; the array made here is released by
    // formarRenderers, formatText or the destructor.
    _leftSpaceWidth = _customSize.width;
    _elementRenders.push_back(new LKArray(4));
}

void RichText::pushToContainer(LKNode* renderer)
{
    // formatText opens a line before anything is pushed; with no line the renderer is dropped.
    if (!_elementRenders.empty())
        _elementRenders.back()->addObject(renderer);
}

void RichText::formarRenderers()
{
    // Lays out one row at y 0 from left to right; the container takes the total width and the
    // tallest height, and each tag is the renderer's place in the row.
    if (_ignoreSize) {
        float x = 0.0f;
        float height = 0.0f;
        LKArray* line = _elementRenders.front();
        for (unsigned int i = 0; i < line->count(); ++i) {
            auto* renderer = static_cast<LKNode*>(line->objectAtIndex(i));
            renderer->setAnchorPoint(LKPointZero);
            renderer->setPosition(LKPoint(x, 0.0f));
            _elementRenderersContainer->addChild(renderer, kRichElementZ, static_cast<int>(i));
            x += renderer->getContentSize().width;
            height = std::max(height, renderer->getContentSize().height);
        }
        _elementRenderersContainer->setContentSize(LKSize(x, height));
    } else {
        float y = _customSize.height;
        for (size_t lineIndex = 0; lineIndex < _elementRenders.size(); ++lineIndex) {
            LKArray* line = _elementRenders[lineIndex];
            float lineHeight = 0.0f;
            for (unsigned int i = 0; i < line->count(); ++i)
                lineHeight = std::max(lineHeight, static_cast<LKNode*>(line->objectAtIndex(i))->getContentSize().height);
            y -= lineHeight + _verticalSpace;
            float x = 0.0f;
            for (unsigned int i = 0; i < line->count(); ++i) {
                auto* renderer = static_cast<LKNode*>(line->objectAtIndex(i));
                renderer->setAnchorPoint(LKPointZero);
                renderer->setPosition(LKPoint(x, y));
                _elementRenderersContainer->addChild(
                    renderer, kRichElementZ, static_cast<int>(lineIndex * 10 + i));
                x += renderer->getContentSize().width;
            }
        }
        // Here the container takes the widget's current size.
        _elementRenderersContainer->setContentSize(_size);
    }
    // The container now holds the renderers, so the line arrays are no longer needed.
    for (LKArray* line : _elementRenders)
        line->release();
    _elementRenders.clear();
    // With _ignoreSize the widget's size follows the laid-out text; otherwise it is the custom
    // size.
    _size = _ignoreSize ? _elementRenderersContainer->getContentSize() : _customSize;
}

void RichText::visit()
{
    // Layout runs lazily here, so several edits in one frame cost one rebuild; a disabled view
    // keeps its old renderers.
    if (_enabled)
        formatText();
    Widget::visit();
}

void RichText::setAnchorPoint(const LKPoint& pt)
{
    Widget::setAnchorPoint(pt);
    // The container follows the widget's anchor so that the laid-out block lines up with the
    // widget.
    if (_elementRenderersContainer)
        _elementRenderersContainer->setAnchorPoint(pt);
}

const LKSize& RichText::getContentSize() const
{
    // Reports the laid-out block's size once the container exists.
    return _elementRenderersContainer ? _elementRenderersContainer->getContentSize() : Widget::getContentSize();
}

void RichText::ignoreContentAdaptWithSize(bool ignore)
{
    // Only a real change of mode forces a relayout.
    if (_ignoreSize != ignore) {
        _formatTextDirty = true;
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

std::string RichText::getDescription() const
{
    return "RichText";
}

} // namespace lark::ui
