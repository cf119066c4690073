#pragma once
// A progress bar: a percentage (0 to 100) of one bar image, filling from the left or the right. A
// plain sprite's texture rectangle is cut to the percentage; a nine-slice sprite gets that share of
// the bar's length as its width.

#include "ui/Widget.h"

#include <string>

namespace lark::ui {

enum LoadingBarType {
    LoadingBarTypeLeft,
    LoadingBarTypeRight,
};

class LoadingBar : public Widget {
public:
    LoadingBar();
    ~LoadingBar() override;

    // Autoreleased; null when init fails.
    static LoadingBar* create();
    static LKObject* createInstance();

    void setDirection(LoadingBarType direction);
    int getDirection() const { return _barType; }
    // A null or empty name changes nothing.
    void loadTexture(const char* texture, TextureResType texType = UI_TEX_TYPE_LOCAL);
    // Values outside 0 to 100 are ignored, and so is any before the bar has a length.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // Rebuilds the bar; on, it stops ignoring its size until it is switched off.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const LKRect& capInsets);
    const LKRect& getCapInsets() const { return _capInsets; }
    // In nine-slice mode a request to ignore the size is dropped.
    void ignoreContentAdaptWithSize(bool ignore) override;

    // The bar image's size at its last load.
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

    void barRendererScaleChangedWithSize();
    // Anchor on the edge the bar grows from, and the plain sprite's flip.
    void applyDirection();
    // At the widget's centre line, on the edge the bar grows from.
    void placeBar();

    LoadingBarType _barType;
    int _percent;
    float _totalLength;
    LKNode* _barRenderer;
    TextureResType _renderBarTexType;
    LKSize _barRendererTextureSize;
    bool _scale9Enabled;
    bool _prevIgnoreSize;
    LKRect _capInsets;
    std::string _textureFile;
};

} // namespace lark::ui
