/*
 * Builds a two-button stepper: a minus and a plus sprite side by side, each with a label child,
 * holding a double value kept between a minimum and a maximum. Every change of the value goes
 * through setValueWithSendingEvent, which clamps or wraps it, greys a label at its limit and sends
 * a value-changed event. A touch picks the part under it through updateLayoutUsingTouchLocation.
 * While the touch is held, a scheduled update keeps stepping, and lifting the finger inside adds
 * one more step. update reads m_eTouchedPart and m_nAutorepeatCount, and the touch handlers write
 * them.
 */
#include "controls/LKControlStepper.h"

#include "controls/LKControlRetain.h"
#include "controls/LKControlUtils.h"
#include "nodes/LKLabelTTF.h"
#include "render/LKSprite.h"
#include "scene/LKScheduler.h"
#include "scene/LKTouch.h"

#include <cmath>

namespace lark {
namespace extension {

namespace {

constexpr lkColor3B kStepperLabelColorEnabled { 55, 55, 55 };
constexpr lkColor3B kStepperLabelColorDisabled { 147, 147, 147 };
constexpr const char* kStepperLabelFont = "CourierNewPSMT";
// Seconds between autorepeat calls; the first call waits three times this, 0.45 s.
constexpr float kAutorepeatDeltaTime = 0.15f;
// Below this call count, update steps only on every third call; from this count on, it steps on
// every call.
constexpr int kAutorepeatIncreaseTimeIncrement = 12;

// Puts one part's sprite (if any) at the position in the stepper and makes the part's label,
// centred on the sprite.
LKLabelTTF* setUpPart(
    LKNode* stepper, LKSprite* sprite, const LKPoint& position, const char* text, const lkColor3B& colour)
{
    // With no sprite, the label is still made and returned but is added to no node.
    if (sprite) {
        sprite->setPosition(position);
        stepper->addChild(sprite);
    }
    LKLabelTTF* label = LKLabelTTF::create(text, kStepperLabelFont, 40);
    if (label) {
        const LKSize size = sprite ? sprite->getContentSize() : LKSize();
        label->setColor(colour);
        // Centre of the sprite's own box, because the label is the sprite's child; 0,0 without a
        // sprite.
        label->setPosition(LKPoint(size.width / 2, size.height / 2));
        if (sprite)
            sprite->addChild(label);
    }
    return label;
}

} // namespace

LKControlStepper::LKControlStepper()
    : m_pMinusSprite(nullptr)
    , m_pPlusSprite(nullptr)
    , m_pMinusLabel(nullptr)
    , m_pPlusLabel(nullptr)
    , m_dValue(0)
    , m_bContinuous(false)
    , m_bAutorepeat(false)
    , m_bWraps(false)
    , m_dMinimumValue(0)
    , m_dMaximumValue(0)
    , m_dStepValue(0)
    , m_bTouchInsideFlag(false)
    , m_eTouchedPart(kLKControlStepperPartNone)
    , m_nAutorepeatCount(0)
{
}

LKControlStepper::~LKControlStepper()
{
    // Stops the repeating update first, so no scheduled step runs while the parts are released.
    unscheduleAllSelectors();
    if (m_pMinusSprite)
        m_pMinusSprite->release();
    if (m_pPlusSprite)
        m_pPlusSprite->release();
    if (m_pMinusLabel)
        m_pMinusLabel->release();
    if (m_pPlusLabel)
        m_pPlusLabel->release();
}

LKControlStepper* LKControlStepper::create(LKSprite* minusSprite, LKSprite* plusSprite)
{
    LKControlStepper* stepper = new LKControlStepper();
    if (stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite)) {
        stepper->autorelease();
        return stepper;
    }
    // Init failed and the object was never autoreleased, so it is deleted directly.
    delete stepper;
    return nullptr;
}

bool LKControlStepper::initWithMinusSpriteAndPlusSprite(LKSprite* minusSprite, LKSprite* plusSprite)
{
    if (!LKControl::init())
        return false;
    setTouchEnabled(true);

    // Defaults: 0 to 100 in steps of 1, starting at 0, clamped rather than wrapped, sending events
    // on every repeated step.
    m_bAutorepeat = true;
    m_bContinuous = true;
    m_dMinimumValue = 0;
    m_dMaximumValue = 100;
    m_dValue = 0;
    m_dStepValue = 1;
    m_bWraps = false;
    ignoreAnchorPointForPosition(false);

    LKSize minusSize = minusSprite ? minusSprite->getContentSize() : LKSize();
    LKSize plusSize = plusSprite ? plusSprite->getContentSize() : LKSize();

    setMinusSprite(minusSprite);
    // The minus label starts greyed because the value begins at the minimum of 0; the plus label
    // starts enabled.
    setMinusLabel(setUpPart(this, minusSprite, LKPoint(minusSize.width / 2, minusSize.height / 2), "-",
        kStepperLabelColorDisabled));
    setPlusSprite(plusSprite);
    // The plus part sits right of the minus part: a 40-wide minus and a 60-wide plus sprite put
    // the centres at 20 and 70 and give a content width of 100. Both centres use the minus
    // sprite's height.
    setPlusLabel(setUpPart(this, plusSprite,
        LKPoint(minusSize.width + plusSize.width / 2, minusSize.height / 2), "+", kStepperLabelColorEnabled));

    // The height comes from the union of both boxes; a missing sprite gives LKRect(), which still
    // stretches the union to the origin.
    LKRect maxRect = LKControlUtils::LKRectUnion(minusSprite ? minusSprite->boundingBox() : LKRect(),
        plusSprite ? plusSprite->boundingBox() : LKRect());
    setContentSize(LKSize(minusSize.width + plusSize.width, maxRect.size.height));
    return true;
}

void LKControlStepper::setMinusSprite(LKSprite* sprite)
{
    retainInto(m_pMinusSprite, sprite);
}
void LKControlStepper::setPlusSprite(LKSprite* sprite)
{
    retainInto(m_pPlusSprite, sprite);
}
void LKControlStepper::setMinusLabel(LKLabelTTF* label)
{
    retainInto(m_pMinusLabel, label);
}
void LKControlStepper::setPlusLabel(LKLabelTTF* label)
{
    retainInto(m_pPlusLabel, label);
}

void LKControlStepper::setWraps(bool wraps)
{
    m_bWraps = wraps;
    // With wrapping, both directions can always move, so both labels show enabled; turning
    // wrapping off leaves the recolouring to setValue below.
    if (m_bWraps) {
        if (m_pMinusLabel)
            m_pMinusLabel->setColor(kStepperLabelColorEnabled);
        if (m_pPlusLabel)
            m_pPlusLabel->setColor(kStepperLabelColorEnabled);
    }
    // Re-applies the current value under the new rule, which also sends a value change.
    setValue(m_dValue);
}

void LKControlStepper::setMinimumValue(double minimumValue)
{
    if (std::isnan(minimumValue))
        return;
    m_dMinimumValue = minimumValue;
    // Clamps or wraps the current value into the new range, and sends a value change even when
    // nothing moved.
    setValue(m_dValue);
}

void LKControlStepper::setMaximumValue(double maximumValue)
{
    if (std::isnan(maximumValue))
        return;
    m_dMaximumValue = maximumValue;
    // Same as for the minimum: the current value is re-applied and an event is sent.
    setValue(m_dValue);
}

void LKControlStepper::setValue(double value)
{
    setValueWithSendingEvent(value, true);
}

void LKControlStepper::setStepValue(double stepValue)
{
    // A step that is not a number would turn the value into one.
    if (std::isnan(stepValue))
        return;
    m_dStepValue = stepValue;
}

void LKControlStepper::setValueWithSendingEvent(double value, bool send)
{
    // Not a number keeps the value where it was.
    if (std::isnan(value))
        value = m_dValue;
    // Wrapping jumps to the opposite limit instead of wrapping by the excess: with 0 to 100, -1
    // becomes 100 and 101 becomes 0.
    if (value < m_dMinimumValue)
        value = m_bWraps ? m_dMaximumValue : m_dMinimumValue;
    else if (value > m_dMaximumValue)
        value = m_bWraps ? m_dMinimumValue : m_dMaximumValue;
    m_dValue = value;
    // Labels are greyed only at a limit and only without wrapping; the test is exact equality, and
    // a step past a limit is clamped onto it, so it matches.
    if (!m_bWraps) {
        if (m_pMinusLabel)
            m_pMinusLabel->setColor(
                value == m_dMinimumValue ? kStepperLabelColorDisabled : kStepperLabelColorEnabled);
        if (m_pPlusLabel)
            m_pPlusLabel->setColor(
                value == m_dMaximumValue ? kStepperLabelColorDisabled : kStepperLabelColorEnabled);
    }
    // Autorepeat passes m_bContinuous here, so the held steps can be silent.
    if (send)
        sendActionsForControlEvents(LKControlEventValueChanged);
}

void LKControlStepper::startAutorepeat()
{
    // Set to -1 so the first update raises it to 0, a multiple of 3, and steps at once.
    m_nAutorepeatCount = -1;
    // Repeats every 0.15 s after a 0.45 s delay until stopAutorepeat or the destructor unschedules
    // it.
    schedule(schedule_selector(LKControlStepper::update), kAutorepeatDeltaTime, kLKRepeatForever,
        kAutorepeatDeltaTime * 3);
}

void LKControlStepper::stopAutorepeat()
{
    unschedule(schedule_selector(LKControlStepper::update));
}

void LKControlStepper::update(float dt)
{
    (void)dt;
    m_nAutorepeatCount++;
    // Counts 0, 3, 6 and 9 step, and from 12 on every call steps, so holding speeds up from one
    // step per 0.45 s to one per 0.15 s.
    if (m_nAutorepeatCount < kAutorepeatIncreaseTimeIncrement && m_nAutorepeatCount % 3 != 0)
        return;
    // With no part touched, for instance after the finger left, the call only advances the
    // counter.
    if (m_eTouchedPart == kLKControlStepperPartMinus)
        setValueWithSendingEvent(m_dValue - m_dStepValue, m_bContinuous);
    else if (m_eTouchedPart == kLKControlStepperPartPlus)
        setValueWithSendingEvent(m_dValue + m_dStepValue, m_bContinuous);
}

void LKControlStepper::updateLayoutUsingTouchLocation(LKPoint location)
{
    float minusWidth = m_pMinusSprite ? m_pMinusSprite->getContentSize().width : 0.0f;
    lkColor3B minusColor = lkWHITE;
    lkColor3B plusColor = lkWHITE;
    // A part counts as touched only if the value can still move that way, so a press on minus at
    // the minimum selects nothing and turns no sprite grey.
    if (location.x < minusWidth && m_dValue > m_dMinimumValue) {
        m_eTouchedPart = kLKControlStepperPartMinus;
        minusColor = lkGRAY;
    } else if (location.x >= minusWidth && m_dValue < m_dMaximumValue) {
        m_eTouchedPart = kLKControlStepperPartPlus;
        plusColor = lkGRAY;
    } else {
        m_eTouchedPart = kLKControlStepperPartNone;
    }
    // Both sprites are recoloured on each call, so the grey follows the finger from one part to
    // the other.
    if (m_pMinusSprite)
        m_pMinusSprite->setColor(minusColor);
    if (m_pPlusSprite)
        m_pPlusSprite->setColor(plusColor);
}

bool LKControlStepper::controlTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    // Touches outside the stepper, or on a disabled or hidden stepper, are declined.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    m_bTouchInsideFlag = true;
    if (m_bAutorepeat)
        startAutorepeat();
    return true;
}

void LKControlStepper::controlTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // Re-entering after leaving restarts autorepeat and resets its count, so the slow phase
        // begins again.
        if (!m_bTouchInsideFlag) {
            m_bTouchInsideFlag = true;
            if (m_bAutorepeat)
                startAutorepeat();
        }
        return;
    }
    // Leaving clears the touched part, so a pending repeat call would not step, and then the
    // repeat is stopped.
    m_bTouchInsideFlag = false;
    m_eTouchedPart = kLKControlStepperPartNone;
    if (m_pMinusSprite)
        m_pMinusSprite->setColor(lkWHITE);
    if (m_pPlusSprite)
        m_pPlusSprite->setColor(lkWHITE);
    if (m_bAutorepeat)
        stopAutorepeat();
}

void LKControlStepper::controlTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (m_pMinusSprite)
        m_pMinusSprite->setColor(lkWHITE);
    if (m_pPlusSprite)
        m_pPlusSprite->setColor(lkWHITE);
    if (m_bAutorepeat)
        stopAutorepeat();
    // The release adds one step of its own, chosen by side alone and on top of any repeated steps;
    // setValue clamps it and always sends an event.
    if (isTouchInside(touch)) {
        LKPoint location = getTouchLocation(touch);
        float minusWidth = m_pMinusSprite ? m_pMinusSprite->getContentSize().width : 0.0f;
        setValue(m_dValue + (location.x < minusWidth ? -m_dStepValue : m_dStepValue));
    }
}

} // namespace extension
} // namespace lark
