#pragma once
// The two-state check box: a box image per look and a cross over it while selected. A tap that
// ends over the box toggles the state and tells the listener.

#include "ui/Widget.h"

#include <array>
#include <string>

namespace lark {
class LKSprite;
} // namespace lark

namespace lark::ui {

enum CheckBoxEventType {
    CHECKBOX_STATE_EVENT_SELECTED,
    CHECKBOX_STATE_EVENT_UNSELECTED,
};

typedef void (LKObject::*SEL_SelectedStateEvent)(LKObject*, CheckBoxEventType);
#define checkboxselectedeventselector(_SELECTOR) (lark::ui::SEL_SelectedStateEvent)(&_SELECTOR)

class CheckBox : public Widget {
public:
    CheckBox();
    ~CheckBox() override;

    // Autoreleased; null when init fails.
    static CheckBox* create();
    static LKObject* createInstance();

    // Unselected and taking touches.
    bool init() override;

    void loadTextures(const char* backGround, const char* backGroundSelected, const char* cross,
        const char* backGroundDisabled, const char* frontCrossDisabled,
        TextureResType texType = UI_TEX_TYPE_LOCAL);
    // A null or empty name changes nothing.
    void loadTextureBackGround(const char* backGround, TextureResType type = UI_TEX_TYPE_LOCAL);
    void loadTextureBackGroundSelected(const char* backGroundSelected, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureFrontCross(const char* cross, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureBackGroundDisabled(const char* backGroundDisabled, TextureResType texType = UI_TEX_TYPE_LOCAL);
    void loadTextureFrontCrossDisabled(const char* frontCrossDisabled, TextureResType texType = UI_TEX_TYPE_LOCAL);

    // Sends nothing.
    void setSelectedState(bool selected);
    bool getSelectedState() { return _isSelected; }

    // The target is not retained; a later call replaces the pair.
    void addEventListenerCheckBox(LKObject* target, SEL_SelectedStateEvent selector);

    void setAnchorPoint(const LKPoint& anchor) override;
    // Released over the box: the touch event, then the new state, then the parent's report.
    // Released elsewhere: nothing is sent.
    void onTouchEnded(LKTouch* touch, LKEvent* event) override;
    // The box image's size.
    const LKSize& getContentSize() const override;
    LKNode* getVirtualRenderer() override;
    std::string getDescription() const override;

    LKSprite* getBackGroundRenderer() const { return _backGroundBoxRenderer; }
    LKSprite* getBackGroundSelectedRenderer() const { return _backGroundSelectedBoxRenderer; }
    LKSprite* getFrontCrossRenderer() const { return _frontCrossRenderer; }
    LKSprite* getBackGroundDisabledRenderer() const { return _backGroundBoxDisabledRenderer; }
    LKSprite* getFrontCrossDisabledRenderer() const { return _frontCrossDisabledRenderer; }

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

    void selectedEvent();
    void unSelectedEvent();
    // Loads one of the five images and fits it; only the box sets the widget's size.
    void loadImage(LKSprite* sprite, std::string& storedName, TextureResType& storedType, const char* name,
        TextureResType type);
    void fitImage(LKSprite* sprite, bool setsSize);
    // The five images in the order of their fields.
    std::array<LKSprite*, 5> images() const
    {
        return { _backGroundBoxRenderer, _backGroundSelectedBoxRenderer, _frontCrossRenderer,
            _backGroundBoxDisabledRenderer, _frontCrossDisabledRenderer };
    }

    LKSprite* _backGroundBoxRenderer;
    LKSprite* _backGroundSelectedBoxRenderer;
    LKSprite* _frontCrossRenderer;
    LKSprite* _backGroundBoxDisabledRenderer;
    LKSprite* _frontCrossDisabledRenderer;
    bool _isSelected;
    LKObject* _checkBoxEventListener;
    SEL_SelectedStateEvent _checkBoxEventSelector;
    TextureResType _backGroundTexType;
    TextureResType _backGroundSelectedTexType;
    TextureResType _frontCrossTexType;
    TextureResType _backGroundDisabledTexType;
    TextureResType _frontCrossDisabledTexType;
    std::string _backGroundFileName;
    std::string _backGroundSelectedFileName;
    std::string _frontCrossFileName;
    std::string _backGroundDisabledFileName;
    std::string _frontCrossDisabledFileName;
};

} // namespace lark::ui
