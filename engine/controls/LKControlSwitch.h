#pragma once
// An on/off switch: the switch sprite shows the on and off parts side by side, shifted by the
// slider position and cut out by a mask, with a thumb on top that is dragged or tapped.

#include "actions/LKActionTween.h"
#include "controls/LKControl.h"
#include "render/LKSprite.h"

namespace lark {

class LKLabelTTF;
class LKRenderTexture;
class LKTexture2D;

namespace extension {

class LKControlSwitchSprite : public LKSprite, public LKActionTweenDelegate {
public:
    LKControlSwitchSprite();
    ~LKControlSwitchSprite() override;

    bool initWithMaskSprite(LKSprite* maskSprite, LKSprite* onSprite, LKSprite* offSprite,
        LKSprite* thumbSprite, LKLabelTTF* onLabel, LKLabelTTF* offLabel);

    // The tween's value is the slider position, whatever its key.
    void updateTweenAction(float value, const char* key) override;
    // Places the parts and renders the picture anew.
    void needsLayout();
    void draw() override;

    float getSliderXPosition() const { return m_fSliderXPosition; }
    // Kept between the off and the on position.
    void setSliderXPosition(float position);

    virtual float getOnPosition() { return m_fOnPosition; }
    virtual void setOnPosition(float position) { m_fOnPosition = position; }
    virtual float getOffPosition() { return m_fOffPosition; }
    virtual void setOffPosition(float position) { m_fOffPosition = position; }
    virtual LKTexture2D* getMaskTexture() { return m_pMaskTexture; }
    virtual void setMaskTexture(LKTexture2D* texture);
    virtual unsigned int getTextureLocation() { return m_uTextureLocation; }
    virtual void setTextureLocation(unsigned int location) { m_uTextureLocation = location; }
    virtual unsigned int getMaskLocation() { return m_uMaskLocation; }
    virtual void setMaskLocation(unsigned int location) { m_uMaskLocation = location; }
    virtual LKSprite* getOnSprite() { return m_pOnSprite; }
    virtual void setOnSprite(LKSprite* sprite);
    virtual LKSprite* getOffSprite() { return m_pOffSprite; }
    virtual void setOffSprite(LKSprite* sprite);
    virtual LKSprite* getThumbSprite() { return m_pThumbSprite; }
    virtual void setThumbSprite(LKSprite* sprite);
    virtual LKLabelTTF* getOnLabel() { return m_pOnLabel; }
    virtual void setOnLabel(LKLabelTTF* label);
    virtual LKLabelTTF* getOffLabel() { return m_pOffLabel; }
    virtual void setOffLabel(LKLabelTTF* label);

    // The picture's render texture, made once per switch; null without GL.
    LKRenderTexture* getRenderTexture() { return m_pRenderTexture; }

protected:
    float m_fSliderXPosition;
    float m_fOnPosition;
    float m_fOffPosition;
    LKTexture2D* m_pMaskTexture;
    unsigned int m_uTextureLocation;
    unsigned int m_uMaskLocation;
    LKSprite* m_pOnSprite;
    LKSprite* m_pOffSprite;
    LKSprite* m_pThumbSprite;
    LKLabelTTF* m_pOnLabel;
    LKLabelTTF* m_pOffLabel;
    LKRenderTexture* m_pRenderTexture;
};

class LKControlSwitch : public LKControl {
public:
    LKControlSwitch();
    ~LKControlSwitch() override;

    static LKControlSwitch* create(
        LKSprite* maskSprite, LKSprite* onSprite, LKSprite* offSprite, LKSprite* thumbSprite);
    static LKControlSwitch* create(LKSprite* maskSprite, LKSprite* onSprite, LKSprite* offSprite,
        LKSprite* thumbSprite, LKLabelTTF* onLabel, LKLabelTTF* offLabel);
    bool initWithMaskSprite(LKSprite* maskSprite, LKSprite* onSprite, LKSprite* offSprite,
        LKSprite* thumbSprite, LKLabelTTF* onLabel, LKLabelTTF* offLabel);

    // Both send a value change; the animated form slides over 0.2 s.
    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return m_bOn; }
    bool hasMoved() const { return m_bMoved; }
    LKControlSwitchSprite* getSwitchSprite() { return m_pSwitchSprite; }

    // Only the flag and the opacity: the state stays.
    void setEnabled(bool enabled) override;
    bool controlTouchBegan(LKTouch* touch, LKEvent* event) override;
    void controlTouchMoved(LKTouch* touch, LKEvent* event) override;
    void controlTouchEnded(LKTouch* touch, LKEvent* event) override;
    void controlTouchCancelled(LKTouch* touch, LKEvent* event) override;

protected:
    void finishTouch(LKTouch* touch);

    LKControlSwitchSprite* m_pSwitchSprite;
    float m_fInitialTouchXPosition;
    bool m_bMoved;
    bool m_bOn;
};

} // namespace extension
} // namespace lark
