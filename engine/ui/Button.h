#pragma once
// The push button: one image per look (normal, pressed, disabled), each a plain or nine-slice
// sprite fitted to the button's size, and a title label centred on top. Pressing without a pressed
// image grows the normal image (plain) or greys it (nine-slice); with a pressed image and the
// pressed action, the images zoom.

#include "ui/Widget.h"

#include <string>

namespace lark {
class LKLabelTTF;
} // namespace lark

namespace lark::ui {

class Button : public Widget {
public:
    Button();
    ~Button() override;

    // Autoreleased; null when init fails.
    static Button* create();
    static LKObject* createInstance();

    // Takes touches from the start.
    bool init() override;

    void loadTextures(const char* normal, const char* selected, const char* disabled,
        TextureResType texType = UI_TEX_TYPE_LOCAL);
    // A null or empty name changes nothing.
    void loadTextureNormal(const char* normal, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTexturePressed(const char* selected, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureDisabled(const char* disabled, TextureResType texType = UI_TEX_TYPE_LOCAL);

    void setCapInsets(const LKRect& capInsets);
    void setCapInsetsNormalRenderer(const LKRect& capInsets);
    const LKRect& getCapInsetNormalRenderer() { return _capInsetsNormal; }
    void setCapInsetsPressedRenderer(const LKRect& capInsets);
    const LKRect& getCapInsetPressedRenderer() { return _capInsetsPressed; }
    void setCapInsetsDisabledRenderer(const LKRect& capInsets);
    const LKRect& getCapInsetDisabledRenderer() { return _capInsetsDisabled; }

    // The title stays centred whatever the anchor.
    void setAnchorPoint(const LKPoint& anchor) override;
    // Rebuilds the three images; on, the button stops ignoring its size until it is switched off.
    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() { return _scale9Enabled; }
    // In nine-slice mode a request to ignore the size is dropped.
    void ignoreContentAdaptWithSize(bool ignore) override;
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }

    // The normal image's size.
    const LKSize& getContentSize() const override;
    LKNode* getVirtualRenderer() override;
    std::string getDescription() const override;

    // Null is taken as empty.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    // Tints the title; getTitleColor gives the label's own colour.
    void setTitleColor(const lkColor3B& color);
    const lkColor3B& getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const;
    // A null name is ignored.
    void setTitleFontName(const char* fontName);
    const char* getTitleFontName() const;

    LKNode* getNormalRenderer() const { return _buttonNormalRenderer; }
    LKNode* getPressedRenderer() const { return _buttonClickedRenderer; }
    LKNode* getDisabledRenderer() const { return _buttonDisableRenderer; }
    LKLabelTTF* getTitleRenderer() const { return _titleRenderer; }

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

    void normalTextureScaleChangedWithSize();
    void pressedTextureScaleChangedWithSize();
    void disabledTextureScaleChangedWithSize();

    LKNode* _buttonNormalRenderer;
    LKNode* _buttonClickedRenderer;
    LKNode* _buttonDisableRenderer;
    LKLabelTTF* _titleRenderer;
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    bool _prevIgnoreSize;
    bool _scale9Enabled;
    LKRect _capInsetsNormal;
    LKRect _capInsetsPressed;
    LKRect _capInsetsDisabled;
    TextureResType _normalTexType;
    TextureResType _pressedTexType;
    TextureResType _disabledTexType;
    LKSize _normalTextureSize;
    LKSize _pressedTextureSize;
    LKSize _disabledTextureSize;
    bool _pressedActionEnabled;
    lkColor3B _titleColor;
    float _normalTextureScaleXInSize;
    float _normalTextureScaleYInSize;
    float _pressedTextureScaleXInSize;
    float _pressedTextureScaleYInSize;
    bool _normalTextureLoaded;
    bool _pressedTextureLoaded;
    bool _disabledTextureLoaded;
};

} // namespace lark::ui
