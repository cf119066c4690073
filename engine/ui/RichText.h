#pragma once
// A widget that flows elements (text runs, images, any node), each with its own colour and opacity,
// left to right. Ignoring its size, everything sits on one line and the widget takes the line's
// size; with a custom size the elements wrap into lines no wider than it, text runs split between
// characters. Formatting waits for the next visit after a change.

#include "ui/Widget.h"

#include <string>
#include <vector>

namespace lark::ui {

enum RichElementType {
    RICH_TEXT,
    RICH_IMAGE,
    RICH_CUSTOM,
};

class RichElement : public LKObject {
public:
    // Of no element type until a subclass makes it.
    RichElement();
    ~RichElement() override;

    virtual bool init(int tag, const lkColor3B& color, unsigned char opacity);

    int getType() const { return _type; }
    int getTag() const { return _tag; }
    const lkColor3B& getColor() const { return _color; }
    unsigned char getOpacity() const { return _opacity; }

protected:
    int _type;
    int _tag;
    lkColor3B _color;
    unsigned char _opacity;
};

class RichElementText : public RichElement {
public:
    RichElementText();
    ~RichElementText() override;

    using RichElement::init;
    virtual bool init(int tag, const lkColor3B& color, unsigned char opacity, const char* text, const char* fontName,
        float fontSize);
    // Autoreleased. Null texts are taken as empty.
    static RichElementText* create(
        int tag, const lkColor3B& color, unsigned char opacity, const char* text, const char* fontName, float fontSize);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

protected:
    std::string _text;
    std::string _fontName;
    float _fontSize;
};

class RichElementImage : public RichElement {
public:
    RichElementImage();
    ~RichElementImage() override;

    using RichElement::init;
    virtual bool init(int tag, const lkColor3B& color, unsigned char opacity, const char* filePath);
    // Autoreleased. A null path is taken as empty.
    static RichElementImage* create(int tag, const lkColor3B& color, unsigned char opacity, const char* filePath);

    const std::string& getFilePath() const { return _filePath; }

protected:
    std::string _filePath;
};

class RichElementCustomNode : public RichElement {
public:
    RichElementCustomNode();
    ~RichElementCustomNode() override;

    using RichElement::init;
    // Retains the node.
    virtual bool init(int tag, const lkColor3B& color, unsigned char opacity, LKNode* customNode);
    // Autoreleased.
    static RichElementCustomNode* create(int tag, const lkColor3B& color, unsigned char opacity, LKNode* customNode);

    LKNode* getCustomNode() const { return _customNode; }

protected:
    LKNode* _customNode;
};

class RichText : public Widget {
public:
    RichText();
    ~RichText() override;

    // Autoreleased; null when init fails.
    static RichText* create();

    bool init() override;

    // A null element is ignored, and so is an index outside 0 to the element count.
    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    // An index outside the elements is ignored.
    void removeElement(int index);
    // An element that is not in the text changes nothing.
    void removeElement(RichElement* element);
    unsigned int getElementCount() const;

    // Takes effect at the next formatting.
    void setVerticalSpace(float space) { _verticalSpace = space; }
    float getVerticalSpace() const { return _verticalSpace; }

    // Formats when enabled, then draws.
    void visit() override;
    void setAnchorPoint(const LKPoint& pt) override;
    // The formatted size.
    const LKSize& getContentSize() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    std::string getDescription() const override;

    // Lays the elements out again when they changed since the last time.
    void formatText();
    bool isFormatDirty() const { return _formatTextDirty; }
    // The node that holds the formatted renderers.
    LKNode* getElementRenderersContainer() const { return _elementRenderersContainer; }

protected:
    void initRenderer() override;

    void handleTextRenderer(const std::string& text, const char* fontName, float fontSize, const lkColor3B& color,
        unsigned char opacity);
    void handleCustomRenderer(LKNode* renderer);
    void formarRenderers();
    void addNewLine();
    void pushToContainer(LKNode* renderer);

    bool _formatTextDirty;
    LKArray* _richElements;
    std::vector<LKArray*> _elementRenders;
    float _leftSpaceWidth;
    float _verticalSpace;
    LKNode* _elementRenderersContainer;
};

} // namespace lark::ui
