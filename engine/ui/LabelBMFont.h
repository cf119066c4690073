#pragma once
// A label in a bitmap font. Text set before the font is kept and shown once the font is set; each
// font file gets a fresh renderer.

#include "ui/Widget.h"

#include <string>

namespace lark {
class LKLabelBMFont;
} // namespace lark

namespace lark::ui {

class LabelBMFont : public Widget {
public:
    LabelBMFont();
    ~LabelBMFont() override;

    // Autoreleased; null when init fails.
    static LabelBMFont* create();
    static LKObject* createInstance();

    // A null or empty name changes nothing.
    void setFntFile(const char* fileName);
    // A null text is ignored.
    void setText(const char* value);
    // The text last given, shown or not.
    const char* getStringValue() { return _stringValue.c_str(); }

    void setAnchorPoint(const LKPoint& anchor) override;
    const LKSize& getContentSize() const override;
    LKNode* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelBMFontScaleChangedWithSize();

    LKLabelBMFont* _labelBMFontRenderer;
    bool _fntFileHasInit;
    std::string _fntFileName;
    std::string _stringValue;
};

} // namespace lark::ui
