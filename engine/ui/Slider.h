#pragma once
// A horizontal slider: a bar, a progress image over it up to the percentage, and a thumb with a
// normal, pressed and disabled image. Touching the bar jumps the thumb there and dragging moves it;
// every such step tells the listener. Bar and progress can be nine-slice sprites.

#include "ui/Widget.h"

#include <string>

namespace lark {
class LKSprite;
} // namespace lark

namespace lark::ui {

enum SliderEventType {
    SLIDER_PERCENTCHANGED,
};

typedef void (LKObject::*SEL_SlidPercentChangedEvent)(LKObject*, SliderEventType);
#define sliderpercentchangedselector(_SELECTOR) (lark::ui::SEL_SlidPercentChangedEvent)(&_SELECTOR)

class Slider : public Widget {
public:
    Slider();
    ~Slider() override;

    // Autoreleased; null when init fails.
    static Slider* create();
    static LKObject* createInstance();

    // Takes touches from the start.
    bool init() override;

    // A null or empty name changes nothing.
    void loadBarTexture(const char* fileName, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadProgressBarTexture(const char* fileName, TextureResType texType = UI_TEX_TYPE_LOCAL);
    // Thumb images are never scaled.
    void loadSlidBallTextures(const char* normal, const char* pressed, const char* disabled,
        TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTextureNormal(const char* normal, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTexturePressed(const char* pressed, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadSlidBallTextureDisabled(const char* disabled, TextureResType texType = UI_TEX_TYPE_LOCAL);

    // Rebuilds bar and progress; on, the slider stops ignoring its size until it is switched off.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() { return _scale9Enabled; }
    void setCapInsets(const LKRect& capInsets);
    void setCapInsetsBarRenderer(const LKRect& capInsets);
    const LKRect& getCapInsetBarRenderer() { return _capInsetsBarRenderer; }
    // So named for the scripts that call it.
    void setCapInsetProgressBarRebderer(const LKRect& capInsets);
    const LKRect& getCapInsetProgressBarRebderer() { return _capInsetsProgressBarRenderer; }

    // Clamped to 0..100; sends nothing.
    void setPercent(int percent);
    int getPercent() const { return _percent; }

    // The target is not retained; a later call replaces the pair.
    void addEventListenerSlider(LKObject* target, SEL_SlidPercentChangedEvent selector);

    // A hit jumps the thumb to the touch and tells the listener.
    bool onTouchBegan(LKTouch* touch, LKEvent* event) override;
    // Moves the thumb and tells the listener; no touch event, and nothing for the parent.
    void onTouchMoved(LKTouch* touch, LKEvent* event) override;
    void onTouchEnded(LKTouch* touch, LKEvent* event) override;
    void onTouchCancelled(LKTouch* touch, LKEvent* event) override;

    // In nine-slice mode a request to ignore the size is dropped.
    void ignoreContentAdaptWithSize(bool ignore) override;
    // The bar's size.
    const LKSize& getContentSize() const override;
    LKNode* getVirtualRenderer() override;
    std::string getDescription() const override;

    LKNode* getBarRenderer() const { return _barRenderer; }
    LKNode* getProgressBarRenderer() const { return _progressBarRenderer; }
    LKNode* getSlidBallRenderer() const { return _slidBallRenderer; }
    float getBarLength() const { return _barLength; }

protected:
    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void updateTextureColor() override;
    void updateTextureOpacity() override;
    void updateTextureRGBA() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // The percent for a point along the bar in node space; 0 for a bar without length.
    int getPercentWithBallPos(float x) const;
    void percentChangedEvent();
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    void showThumb(LKSprite* shown);

    LKNode* _barRenderer;
    LKNode* _progressBarRenderer;
    LKSize _progressBarTextureSize;
    LKSprite* _slidBallNormalRenderer;
    LKSprite* _slidBallPressedRenderer;
    LKSprite* _slidBallDisabledRenderer;
    LKNode* _slidBallRenderer;
    float _barLength;
    int _percent;
    bool _scale9Enabled;
    bool _prevIgnoreSize;
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
    LKRect _capInsetsBarRenderer;
    LKRect _capInsetsProgressBarRenderer;
    LKObject* _slidPercentListener;
    SEL_SlidPercentChangedEvent _slidPercentSelector;
    TextureResType _barTexType;
    TextureResType _progressBarTexType;
    TextureResType _ballNTexType;
    TextureResType _ballPTexType;
    TextureResType _ballDTexType;
};

} // namespace lark::ui
