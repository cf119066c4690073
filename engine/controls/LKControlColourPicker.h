#pragma once
// The colour picker family: a hue ring, a saturation-brightness square and the panel that joins
// them and keeps the colour as HSV. Their pictures come from the picker's sprite sheet; a frame
// missing from it leaves that part out.

#include "controls/LKControl.h"
#include "controls/LKControlUtils.h"

namespace lark {

class LKSprite;

namespace extension {

class LKControlHuePicker : public LKControl {
public:
    LKControlHuePicker();
    ~LKControlHuePicker() override;

    // Returns the picker whatever its initialiser answered.
    static LKControlHuePicker* create(LKNode* target, LKPoint pos);
    virtual bool initWithTargetAndPos(LKNode* target, LKPoint pos);

    virtual float getHue() { return m_hue; }
    virtual void setHue(float hue);
    virtual float getHuePercentage() { return m_huePercentage; }
    virtual void setHuePercentage(float percentage);
    virtual LKSprite* getBackground() { return m_background; }
    virtual void setBackground(LKSprite* sprite);
    virtual LKSprite* getSlider() { return m_slider; }
    virtual void setSlider(LKSprite* sprite);
    virtual LKPoint getStartPos() { return m_startPos; }

    void setEnabled(bool enabled) override;
    bool controlTouchBegan(LKTouch* touch, LKEvent* event) override;
    void controlTouchMoved(LKTouch* touch, LKEvent* event) override;

    void updateSliderPosition(LKPoint location);
    // On the ring (between 59 and 80 from its centre): moves the dragger, sends a value change.
    bool checkSliderPosition(LKPoint location);

protected:
    float m_hue;
    float m_huePercentage;
    LKSprite* m_background;
    LKSprite* m_slider;
    LKPoint m_startPos;
};

class LKControlSaturationBrightnessPicker : public LKControl {
public:
    LKControlSaturationBrightnessPicker();
    ~LKControlSaturationBrightnessPicker() override;

    static LKControlSaturationBrightnessPicker* create(LKNode* target, LKPoint pos);
    virtual bool initWithTargetAndPos(LKNode* target, LKPoint pos);

    virtual float getSaturation() { return m_saturation; }
    virtual float getBrightness() { return m_brightness; }
    virtual LKSprite* getBackground() { return m_background; }
    virtual LKSprite* getOverlay() { return m_overlay; }
    virtual LKSprite* getShadow() { return m_shadow; }
    virtual LKSprite* getSlider() { return m_slider; }
    virtual LKPoint getStartPos() { return m_startPos; }
    virtual void updateWithHSV(HSV hsv);
    virtual void updateDraggerWithHSV(HSV hsv);

    void setEnabled(bool enabled) override;
    bool controlTouchBegan(LKTouch* touch, LKEvent* event) override;
    void controlTouchMoved(LKTouch* touch, LKEvent* event) override;

    void updateSliderPosition(LKPoint sliderPosition);
    bool checkSliderPosition(LKPoint location);

protected:
    float m_saturation;
    float m_brightness;
    // Children of the target, not retained.
    LKSprite* m_background;
    LKSprite* m_overlay;
    LKSprite* m_shadow;
    LKSprite* m_slider;
    LKPoint m_startPos;
    int boxPos;
    int boxSize;
};

class LKControlColourPicker : public LKControl {
public:
    LKControlColourPicker();
    ~LKControlColourPicker() override;

    static LKControlColourPicker* create();
    bool init() override;

    // Moves both parts to the colour; sends nothing.
    void setColor(const lkColor3B& color) override;
    void setEnabled(bool enabled) override;
    // The parts take the touches.
    bool controlTouchBegan(LKTouch* touch, LKEvent* event) override;

    void hueSliderValueChanged(LKObject* sender, LKControlEvent controlEvent);
    void colourSliderValueChanged(LKObject* sender, LKControlEvent controlEvent);

    virtual LKControlSaturationBrightnessPicker* getcolourPicker() { return m_colourPicker; }
    virtual void setcolourPicker(LKControlSaturationBrightnessPicker* picker);
    virtual LKControlHuePicker* getHuePicker() { return m_huePicker; }
    virtual void setHuePicker(LKControlHuePicker* picker);
    virtual LKSprite* getBackground() { return m_background; }
    virtual void setBackground(LKSprite* sprite);

    const HSV& getHSV() const { return m_hsv; }

protected:
    void updateControlPicker();
    void updateHueAndControlPicker();

    HSV m_hsv;
    LKControlSaturationBrightnessPicker* m_colourPicker;
    LKControlHuePicker* m_huePicker;
    LKSprite* m_background;
};

} // namespace extension
} // namespace lark
