/*
 * Tests the colour controls built without their sheet images (nullptr), where each control falls
 * back to plain geometry. A ValueCounter listens to one control and counts the events it sends.
 * The checks cover which touches the hue ring accepts, hue given as degrees or as a fraction,
 * which picker calls send events, and how disabling the picker reaches its child controls.
 */
#include "TouchFixture.h"
#include "ValueCounter.h"

#include "controls/LKControlColourPicker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lark;
using namespace lark::extension;

namespace {


class ColourPickerTest : public lark::testing::TouchFixture { };

TEST_F(ColourPickerTest, HueRingTakesOnlyTouchesOnTheRing)
{
    LKControlHuePicker* hue = LKControlHuePicker::create(nullptr, LKPoint(0, 0));
    lark::testing::ValueCounter counter;
    counter.listenTo(hue);
    const struct {
        float x, y;
        bool taken;
    } cases[] = { { 60, 0, true }, { 49, 0, false }, { 70, 0, false }, { -10, 75, true }, { -10, 0, false } };
    for (const auto& c : cases)
        EXPECT_EQ(hue->checkSliderPosition(LKPoint(c.x, c.y)), c.taken) << c.x << "," << c.y;
    // The count equals the number of accepted cases, so each accepted touch sent exactly one
    // event.
    EXPECT_EQ(counter.count, 2);

    hue->setHue(90);
    // 90 of 360 degrees is a quarter; a fraction of 0.5 likewise maps back to 180.
    EXPECT_FLOAT_EQ(hue->getHuePercentage(), 0.25f);
    hue->setHuePercentage(0.5f);
    EXPECT_FLOAT_EQ(hue->getHue(), 180);
    // An undefined hue leaves it where it was.
    hue->setHue(NAN);
    EXPECT_FLOAT_EQ(hue->getHue(), 180);
}

TEST_F(ColourPickerTest, SetColorSendsNothingAndAHueDragDoes)
{
    LKControlColourPicker* picker = LKControlColourPicker::create();
    ASSERT_NE(picker, nullptr);
    lark::testing::ValueCounter counter;
    counter.listenTo(picker);

    picker->setColor(lkc3(0, 255, 0));
    // Setting the colour from code updates the HSV and the ring but sends no event.
    EXPECT_EQ(counter.count, 0);
    EXPECT_DOUBLE_EQ(picker->getHSV().h, 120);
    EXPECT_FLOAT_EQ(picker->getHuePicker()->getHue(), 120);

    // A grey keeps its undefined hue and still shows grey.
    picker->setColor(lkc3(128, 128, 128));
    EXPECT_TRUE(std::isnan(picker->getHSV().h));

    // Without the sheet the ring's centre is its start (8, 8); left of it is hue 360, red. The
    // panel takes the hue at its saturation and value.
    picker->setColor(lkc3(0, 0, 255));
    // (-72, 8) lies 80 units to the left of the ring's centre at (8, 8).
    EXPECT_TRUE(picker->getHuePicker()->checkSliderPosition(LKPoint(-72, 8)));
    EXPECT_EQ(counter.count, 1);
    EXPECT_NEAR(picker->getHSV().h, 360, 1e-3);
    // Pure blue has full saturation and value, so hue 360 at those values comes out as pure red.
    EXPECT_EQ(picker->getColor().r, 255);
    EXPECT_EQ(picker->getColor().g, 0);

    // The panel refuses touches itself.
    EXPECT_FALSE(picker->lkTouchBegan(finger(0, 0, 0), event));
    // Disabling the picker also disables the hue ring and the colour square beneath it.
    picker->setEnabled(false);
    EXPECT_FALSE(picker->getHuePicker()->isEnabled());
    EXPECT_FALSE(picker->getcolourPicker()->isEnabled());
}

TEST_F(ColourPickerTest, SaturationBrightnessWithoutItsPictureKeepsItsValues)
{
    LKControlSaturationBrightnessPicker* square
        = LKControlSaturationBrightnessPicker::create(nullptr, LKPoint());
    HSV hsv;
    hsv.h = 30;
    hsv.s = 0.5;
    hsv.v = 0.5;
    square->updateWithHSV(hsv);
    square->updateDraggerWithHSV(hsv);
    // With no picture, neither update moves the values from 0, and no background is made.
    EXPECT_EQ(square->getSaturation(), 0);
    EXPECT_EQ(square->getBrightness(), 0);
    EXPECT_EQ(square->getBackground(), nullptr);
}

} // namespace
