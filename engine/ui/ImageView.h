#pragma once
// A picture: one image, a plain or nine-slice sprite, fitted to the widget's size. No touch
// behaviour of its own.

#include "ui/Widget.h"

#include <string>

namespace lark::ui {

class ImageView : public Widget {
public:
    ImageView();
    ~ImageView() override;

    // Autoreleased; null when init fails.
    static ImageView* create();
    static LKObject* createInstance();

    // A null or empty name changes nothing.
    void loadTexture(const char* fileName, TextureResType texType = UI_TEX_TYPE_LOCAL);
    // A part of the image; ignored in nine-slice mode.
    void setTextureRect(const LKRect& rect);
    // Rebuilds the image; on, the view stops ignoring its size until it is switched off.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() { return _scale9Enabled; }
    void setCapInsets(const LKRect& capInsets);
    const LKRect& getCapInsets() const { return _capInsets; }
    // In nine-slice mode a request to ignore the size is dropped.
    void ignoreContentAdaptWithSize(bool ignore) override;

    void setAnchorPoint(const LKPoint& anchor) override;
    // The image's size at its last load.
    const LKSize& getContentSize() const override;
    LKNode* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void imageTextureScaleChangedWithSize();

    bool _scale9Enabled;
    bool _prevIgnoreSize;
    LKRect _capInsets;
    LKNode* _imageRenderer;
    std::string _textureFile;
    TextureResType _imageTexType;
    LKSize _imageTextureSize;
};

} // namespace lark::ui
