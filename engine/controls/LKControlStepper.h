#pragma once
// A minus and a plus button side by side that step a value, repeating while one is held.

#include "controls/LKControl.h"

namespace lark {

class LKSprite;
class LKLabelTTF;

namespace extension {

class LKControlStepper : public LKControl {
public:
    enum Part {
        kLKControlStepperPartMinus = 0,
        kLKControlStepperPartPlus,
        kLKControlStepperPartNone,
    };

    LKControlStepper();
    ~LKControlStepper() override;

    static LKControlStepper* create(LKSprite* minusSprite, LKSprite* plusSprite);
    virtual bool initWithMinusSpriteAndPlusSprite(LKSprite* minusSprite, LKSprite* plusSprite);

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() { return m_dValue; }
    virtual void setStepValue(double stepValue);
    // Out of range wraps round or clamps; sends a value change when asked.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() { return m_bContinuous; }
    virtual LKSprite* getMinusSprite() { return m_pMinusSprite; }
    virtual void setMinusSprite(LKSprite* sprite);
    virtual LKSprite* getPlusSprite() { return m_pPlusSprite; }
    virtual void setPlusSprite(LKSprite* sprite);
    virtual LKLabelTTF* getMinusLabel() { return m_pMinusLabel; }
    virtual void setMinusLabel(LKLabelTTF* label);
    virtual LKLabelTTF* getPlusLabel() { return m_pPlusLabel; }
    virtual void setPlusLabel(LKLabelTTF* label);

    double getMinimumValue() const { return m_dMinimumValue; }
    double getMaximumValue() const { return m_dMaximumValue; }
    double getStepValue() const { return m_dStepValue; }
    bool getWraps() const { return m_bWraps; }

    // The repeat step: every 0.15 s after 0.45 s, counting only every third call until the twelfth.
    void update(float dt) override;
    bool controlTouchBegan(LKTouch* touch, LKEvent* event) override;
    void controlTouchMoved(LKTouch* touch, LKEvent* event) override;
    void controlTouchEnded(LKTouch* touch, LKEvent* event) override;

protected:
    void updateLayoutUsingTouchLocation(LKPoint location);
    void startAutorepeat();
    void stopAutorepeat();

    LKSprite* m_pMinusSprite;
    LKSprite* m_pPlusSprite;
    LKLabelTTF* m_pMinusLabel;
    LKLabelTTF* m_pPlusLabel;
    double m_dValue;
    bool m_bContinuous;
    bool m_bAutorepeat;
    bool m_bWraps;
    double m_dMinimumValue;
    double m_dMaximumValue;
    double m_dStepValue;
    bool m_bTouchInsideFlag;
    Part m_eTouchedPart;
    int m_nAutorepeatCount;
};

} // namespace extension
} // namespace lark
