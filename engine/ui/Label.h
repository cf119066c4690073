#pragma once
// A text label in a system font. Following its size, the text is laid out in the widget's size and
// scaled to fill it; the text can grow while pressed.

#include "render/LKFontDefinition.h"
#include "ui/Widget.h"

#include <string>

namespace lark {
class LKLabelTTF;
} // namespace lark

namespace lark::ui {

class Label : public Widget {
public:
    Label();
    ~Label() override;

    // Autoreleased; null when init fails.
    static Label* create();
    static LKObject* createInstance();

    void setText(const std::string& text);
    const char* getStringValue();
    // In bytes, not characters.
    int getStringLength();
    // The two font setters store what they are given; the getters give it back.
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    // Lasts only while the label follows the widget's size.
    void setTextAreaSize(const LKSize& size);
    LKSize getTextAreaSize();
    void setTextHorizontalAlignment(LKTextAlignment alignment);
    LKTextAlignment getTextHorizontalAlignment();
    void setTextVerticalAlignment(LKVerticalTextAlignment alignment);
    LKVerticalTextAlignment getTextVerticalAlignment();
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() { return _touchScaleChangeEnabled; }

    void setAnchorPoint(const LKPoint& anchor) override;
    // The label's size.
    const LKSize& getContentSize() const override;
    LKNode* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void labelScaleChangedWithSize();

    bool _touchScaleChangeEnabled;
    float _normalScaleValueX;
    float _normalScaleValueY;
    std::string _fontName;
    int _fontSize;
    float _onSelectedScaleOffset;
    LKLabelTTF* _labelRenderer;
};

} // namespace lark::ui
