#pragma once
// A horizontal slider: a background, a progress sprite cut to the value and a thumb dragged along.

#include "controls/LKControl.h"

namespace lark {

class LKSprite;

namespace extension {

class LKControlSlider : public LKControl {
public:
    LKControlSlider();
    ~LKControlSlider() override;

    // These return the slider whatever its initialiser answered.
    static LKControlSlider* create(const char* bgFile, const char* progressFile, const char* thumbFile);
    static LKControlSlider* create(
        LKSprite* backgroundSprite, LKSprite* progressSprite, LKSprite* thumbSprite);

    virtual float getValue() { return m_value; }
    // Clamped to the range; always sends a value change.
    virtual void setValue(float value);
    virtual float getMinimumValue() { return m_minimumValue; }
    // Also the allowed minimum; a minimum at or above the maximum moves the maximum to it + 1.
    virtual void setMinimumValue(float minimumValue);
    virtual float getMaximumValue() { return m_maximumValue; }
    virtual void setMaximumValue(float maximumValue);
    virtual float getMinimumAllowedValue() { return m_minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value) { m_minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() { return m_maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { m_maximumAllowedValue = value; }
    virtual LKSprite* getThumbSprite() { return m_thumbSprite; }
    virtual void setThumbSprite(LKSprite* sprite);
    virtual LKSprite* getProgressSprite() { return m_progressSprite; }
    virtual void setProgressSprite(LKSprite* sprite);
    virtual LKSprite* getBackgroundSprite() { return m_backgroundSprite; }
    virtual void setBackgroundSprite(LKSprite* sprite);
    virtual bool initWithSprites(LKSprite* backgroundSprite, LKSprite* progressSprite, LKSprite* thumbSprite);

    void setEnabled(bool enabled) override;
    void needsLayout() override;
    // The bounding box widened by the thumb's width.
    bool isTouchInside(LKTouch* touch) override;
    bool controlTouchBegan(LKTouch* touch, LKEvent* event) override;
    void controlTouchMoved(LKTouch* touch, LKEvent* event) override;
    void controlTouchEnded(LKTouch* touch, LKEvent* event) override;

    // The touch in the slider's space, x clamped to the background.
    LKPoint locationFromTouch(LKTouch* touch);
    float valueForLocation(LKPoint location);

protected:
    float m_value;
    float m_minimumValue;
    float m_maximumValue;
    float m_minimumAllowedValue;
    float m_maximumAllowedValue;
    LKSprite* m_thumbSprite;
    LKSprite* m_progressSprite;
    LKSprite* m_backgroundSprite;
};

} // namespace extension
} // namespace lark
