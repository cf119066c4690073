/*
 * Drives the slider, potentiometer and stepper through the fixture's scene touches and scheduler
 * steps, with untextured sprites for sizes. Each test sets ranges and values and then checks that
 * they are clamped, that NaN and infinite input leave state as it was, and that controls built
 * without sprites still take values. The stepper test also counts the frames between auto-repeat
 * steps while plus is held.
 */
#include "TouchFixture.h"
#include "ValueCounter.h"

#include "controls/LKControlPotentiometer.h"
#include "controls/LKControlSlider.h"
#include "controls/LKControlStepper.h"
#include "nodes/LKLabelTTF.h"
#include "render/LKProgressTimer.h"
#include "render/LKSprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace lark;
using namespace lark::extension;

namespace {

// A sprite without a texture, of the given size.
LKSprite* box(float width, float height)
{
    LKSprite* sprite = LKSprite::create();
    // The texture rect alone gives the sprite its content size, so layout can be tested without
    // loading any image.
    sprite->setTextureRect(LKRect(0, 0, width, height));
    return sprite;
}


class ValueControlsTest : public lark::testing::TouchFixture { };

TEST_F(ValueControlsTest, SliderFollowsTheTouch)
{
    // Background, progress and thumb sprites; the control's width comes from the 200-wide
    // background.
    LKControlSlider* slider = LKControlSlider::create(box(200, 20), box(200, 20), box(20, 20));
    // Anchored at its lower left: the background spans 0 to 200.
    slider->setPosition(LKPoint(0, 0));
    scene->addChild(slider);
    EXPECT_EQ(slider->getContentSize().width, 200);
    EXPECT_EQ(slider->getValue(), 0);

    // x=50 on a 200-wide track gives 50/200 = 0.25, and the thumb and progress width follow it to
    // 50.
    LKTouch* touch = finger(0, 50, 10);
    began(touch);
    EXPECT_NEAR(slider->getValue(), 0.25f, 1e-5);
    EXPECT_NEAR(slider->getThumbSprite()->getPositionX(), 50, 1e-3);
    EXPECT_NEAR(slider->getProgressSprite()->getTextureRect().size.width, 50, 1e-3);
    EXPECT_TRUE(slider->isSelected());

    // Moves outside the track clamp to 0 or 1; x=150 gives 150/200 = 0.75.
    const struct {
        float x, value;
    } drags[] = { { -30, 0 }, { 250, 1 }, { 150, 0.75f } };
    for (const auto& d : drags) {
        moved(touch, d.x, 10);
        EXPECT_NEAR(slider->getValue(), d.value, 1e-5) << d.x;
    }
    ended(touch);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_NEAR(slider->getValue(), 0.75f, 1e-5);

    // The allowed maximum limits dragging, not setValue.
    slider->setMaximumAllowedValue(0.5f);
    // Pressing at the right end would give 1, but the allowed maximum holds the drag at 0.5.
    LKTouch* right = finger(1, 200, 10);
    began(right);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    ended(right);
    slider->setValue(0.8f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.8f);
}

TEST_F(ValueControlsTest, SliderRange)
{
    LKControlSlider* slider = LKControlSlider::create(box(200, 20), box(200, 20), box(20, 20));
    lark::testing::ValueCounter counter;
    counter.listenTo(slider);
    // Setting the same value twice sends two value-changed events.
    slider->setValue(0.3f);
    slider->setValue(0.3f);
    EXPECT_EQ(counter.count, 2);

    // Raising the minimum to 5 pushes the maximum to 6 and clamps the value to 5, while the
    // allowed maximum stays 1.
    slider->setMinimumValue(5);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 5);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 6);
    EXPECT_FLOAT_EQ(slider->getValue(), 5);
    EXPECT_FLOAT_EQ(slider->getMinimumAllowedValue(), 5);
    EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), 1);
    EXPECT_FLOAT_EQ(slider->valueForLocation(LKPoint(150, 0)), 5);

    // Lowering the maximum to 2 pulls the minimum down to 1, and the value 5 clamps to 2.
    slider->setMaximumValue(2);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 1);
    EXPECT_FLOAT_EQ(slider->getValue(), 2);

    // Not-a-number input keeps the value and the range.
    slider->setValue(NAN);
    // Each of these inputs is ignored, so the value and the range stay as set before.
    slider->setMinimumValue(NAN);
    slider->setMaximumValue(INFINITY);
    EXPECT_FLOAT_EQ(slider->getValue(), 2);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 1);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 2);

    // Missing sprites: no crash, no layout.
    LKControlSlider* bare = LKControlSlider::create(static_cast<LKSprite*>(nullptr), nullptr, nullptr);
    // A slider made without sprites still holds its value.
    bare->setValue(0.5f);
    EXPECT_FLOAT_EQ(bare->getValue(), 0.5f);
    // Disabling dims the thumb to opacity 128.
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
}

TEST_F(ValueControlsTest, PotentiometerRangeAndDrag)
{
    LKControlPotentiometer* knob = new LKControlPotentiometer();
    knob->autorelease();
    LKProgressTimer* timer = LKProgressTimer::create(box(100, 100));
    timer->setPosition(LKPoint(50, 50));
    // The 100-by-100 track sets the knob's size, and the progress timer is centred at (50, 50).
    ASSERT_TRUE(knob->initWithTrackSprite_ProgressTimer_ThumbSprite(box(100, 100), timer, box(10, 10)));
    scene->addChild(knob);

    // Raising the minimum to 0.5 keeps the maximum at 1.0, and the value reads 1.0.
    knob->setValue(0.2f);
    knob->setMinimumValue(0.5f);
    EXPECT_FLOAT_EQ(knob->getMinimumValue(), 0.5f);
    EXPECT_FLOAT_EQ(knob->getMaximumValue(), 1.0f);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    // A maximum of 0.4 below the minimum pulls the minimum to 0.4 - 1 = -0.6; the value sits at
    // the minimum, so the timer shows 0 percent.
    knob->setMaximumValue(0.4f);
    EXPECT_FLOAT_EQ(knob->getMinimumValue(), -0.6f);
    EXPECT_FLOAT_EQ(knob->getMaximumValue(), 0.4f);
    EXPECT_FLOAT_EQ(knob->getValue(), -0.6f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0);

    // A drag from 170 to -170 degrees (from the y axis, clockwise) turns by +20.
    const double toRadians = M_PI / 180.0;
    // Places a point 40 units from the centre (50, 50) at the given angle, measured clockwise from
    // the y axis.
    auto at = [](double degrees) {
        return LKPoint(static_cast<float>(50 + 40 * std::sin(degrees * M_PI / 180.0)),
            static_cast<float>(50 + 40 * std::cos(degrees * M_PI / 180.0)));
    };
    (void)toRadians;
    knob->setMinimumValue(0);
    knob->setMaximumValue(1);
    knob->setValue(0.5f);
    // 170 and -170 degrees lie on each side of the bottom, so the short way between them is 20
    // degrees and the value rises by 20/360.
    LKPoint from = at(170);
    LKPoint to = at(-170);
    LKTouch* touch = finger(0, from.x, from.y);
    began(touch);
    EXPECT_TRUE(knob->isSelected());
    moved(touch, to.x, to.y);
    EXPECT_NEAR(knob->getValue(), 0.5f + 20.0f / 360.0f, 1e-4);
    ended(touch);
    EXPECT_FALSE(knob->isSelected());

    // Half the smaller side away is outside.
    EXPECT_FALSE(knob->isTouchInside(finger(1, 100.01f, 50)));
    // 100.01 lies 50.01 from the centre, just past half the 100-unit side, so lkTouchBegan refuses
    // it as well.
    EXPECT_FALSE(knob->lkTouchBegan(finger(3, 100.01f, 50), event));
    EXPECT_TRUE(knob->isTouchInside(finger(2, 99.9f, 50)));
}

TEST_F(ValueControlsTest, StepperStepsAndRepeats)
{
    // Two 40-by-30 halves sit side by side: 80 wide, with the plus half centred at (60, 15).
    LKControlStepper* stepper = LKControlStepper::create(box(40, 30), box(40, 30));
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(stepper->getContentSize().width, 80);
    EXPECT_EQ(stepper->getContentSize().height, 30);
    EXPECT_FLOAT_EQ(stepper->getPlusSprite()->getPositionX(), 60);
    EXPECT_FLOAT_EQ(stepper->getPlusSprite()->getPositionY(), 15);
    // Anchored at its lower left: the minus half spans 0 to 40.
    stepper->setPosition(LKPoint(0, 0));
    scene->addChild(stepper);

    auto colour = [](LKLabelTTF* label) { return label->getColor(); };
    // The value starts at the minimum, so the minus label's colour differs from the plus label's.
    EXPECT_EQ(colour(stepper->getMinusLabel()).r, 147);
    EXPECT_EQ(colour(stepper->getPlusLabel()).r, 55);

    // At the minimum the minus part is not highlighted, and the release still steps (and clamps).
    LKTouch* minus = finger(0, 10, 15);
    began(minus);
    EXPECT_EQ(stepper->getMinusSprite()->getColor().r, 255);
    ended(minus);
    // The minus step clamps at the minimum and the value stays 0.
    EXPECT_EQ(stepper->getValue(), 0);

    // Plus held for 2.4 s at a fixed frame time of 0.15 s, then released.
    std::vector<double> values;
    // A target object that records each value sent with value-changed.
    struct Recorder : LKObject {
        std::vector<double>* out;
        void onValue(LKObject* sender, LKControlEvent)
        {
            out->push_back(static_cast<LKControlStepper*>(sender)->getValue());
        }
    } recorder;
    recorder.out = &values;
    stepper->addTargetWithActionForControlEvents(
        &recorder, controlevent_selector(Recorder::onValue), LKControlEventValueChanged);
    LKTouch* plus = finger(1, 60, 15);
    began(plus);
    // The plus sprite's colour changes while it is pressed.
    EXPECT_EQ(stepper->getPlusSprite()->getColor().r, 166);
    // The frame the press lands in starts the repeat clock; 2.4 s of frames follow.
    advance(0.15f);
    std::vector<int> stepFrames;
    // Sixteen frames of 0.15 s make 2.4 s while plus is held.
    for (int frame = 1; frame <= 16; ++frame) {
        size_t before = values.size();
        advance(0.15f);
        if (values.size() != before)
            stepFrames.push_back(frame);
    }
    // Steps come every three frames (0.45 s) up to frame 15, then again on frame 16.
    EXPECT_EQ(stepFrames, (std::vector<int> { 3, 6, 9, 12, 15, 16 }));
    ended(plus);
    // Seven values were recorded, one more than the loop's six step frames.
    EXPECT_EQ(values, (std::vector<double> { 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ(colour(stepper->getMinusLabel()).r, 55);
    // Once released, no more steps come.
    advance(0.5f);
    EXPECT_EQ(values.size(), 7u);

    // Wrapping.
    stepper->setWraps(true);
    // With wraps on, -1 goes round to the maximum of 100, so neither label shows the limit colour.
    stepper->setValue(-1);
    EXPECT_EQ(stepper->getValue(), 100);
    EXPECT_EQ(colour(stepper->getMinusLabel()).r, 55);
    EXPECT_EQ(colour(stepper->getPlusLabel()).r, 55);
    stepper->setValue(101);
    EXPECT_EQ(stepper->getValue(), 0);

    // Not-a-number values and steps change nothing.
    stepper->setStepValue(NAN);
    // A NaN step and a NaN value are both ignored, leaving step 1 and value 0.
    stepper->setValue(NAN);
    EXPECT_EQ(stepper->getValue(), 0);
    EXPECT_EQ(stepper->getStepValue(), 1);

    // A stepper made without sprites is still created and takes a value.
    LKControlStepper* bare = LKControlStepper::create(nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    bare->setValue(3);
}

} // namespace
