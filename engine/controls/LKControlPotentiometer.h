#pragma once
// A rotary knob: a progress timer fills radially with the value and a thumb turns with it; the
// user turns it by dragging around its centre.

#include "controls/LKControl.h"

namespace lark {

class LKSprite;
class LKProgressTimer;

namespace extension {

class LKControlPotentiometer : public LKControl {
public:
    LKControlPotentiometer();
    ~LKControlPotentiometer() override;

    static LKControlPotentiometer* create(
        const char* backgroundFile, const char* progressFile, const char* thumbFile);
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(
        LKSprite* trackSprite, LKProgressTimer* progressTimer, LKSprite* thumbSprite);

    void setValue(float value);
    float getValue() { return m_value; }
    // The value jumps to the new maximum.
    void setMinimumValue(float minimumValue);
    float getMinimumValue() { return m_minimumValue; }
    // The value jumps to the new minimum.
    void setMaximumValue(float maximumValue);
    float getMaximumValue() { return m_maximumValue; }

    virtual LKSprite* getThumbSprite() { return m_thumbSprite; }
    virtual void setThumbSprite(LKSprite* sprite);
    virtual LKProgressTimer* getProgressTimer() { return m_progressTimer; }
    virtual void setProgressTimer(LKProgressTimer* timer);
    virtual LKPoint getPreviousLocation() { return m_previousLocation; }
    virtual void setPreviousLocation(LKPoint location) { m_previousLocation = location; }

    void setEnabled(bool enabled) override;
    // Within half the smaller content side of the centre.
    bool isTouchInside(LKTouch* touch) override;
    bool controlTouchBegan(LKTouch* touch, LKEvent* event) override;
    void controlTouchMoved(LKTouch* touch, LKEvent* event) override;
    void controlTouchEnded(LKTouch* touch, LKEvent* event) override;

    float distanceBetweenPointAndPoint(LKPoint point1, LKPoint point2);
    // Degrees from the y axis, clockwise.
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        LKPoint beginLineA, LKPoint endLineA, LKPoint beginLineB, LKPoint endLineB);

protected:
    LKSprite* m_thumbSprite;
    LKProgressTimer* m_progressTimer;
    LKPoint m_previousLocation;
    float m_value;
    float m_minimumValue;
    float m_maximumValue;
};

} // namespace extension
} // namespace lark
