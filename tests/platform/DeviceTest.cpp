/*
 * Tests how LKDevice derives the DPI from screen scale and interface idiom, and how a DPI set
 * explicitly overrides that. The metrics are shared static state, so the fixture restores scale 2
 * on a phone and clears any override after every test.
 */
#include "platform/LKDevice.h"

#include <gtest/gtest.h>

using namespace lark;

namespace {

class DeviceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Restores the default metrics and recomputes, so the next test does not inherit them.
        LKDevice::setScreenMetrics(2.0f, kLKUserInterfaceIdiomPhone);
        LKDevice::setDPI(0);
        LKDevice::resetDPI();
    }
};

TEST_F(DeviceTest, DefaultIsScaleTwoPhone)
{
    LKDevice::resetDPI();
    // The default of scale 2 on a phone is 2 × 163.
    EXPECT_EQ(LKDevice::getDPI(), 326);
}

TEST_F(DeviceTest, DPIFromScaleAndIdiom)
{
    // The DPI is the scale times a base of 163 for a phone, 132 for a pad and 160 for idiom 2. An
    // unknown idiom falls back to the phone's base. Scale 0 gives the base alone. Scale 1.5 gives
    // 244.5, which drops to 244.
    const struct {
        float scale;
        int idiom;
        int dpi;
    } cases[] = {
        { 2.0f, kLKUserInterfaceIdiomPhone, 326 },
        { 2.0f, kLKUserInterfaceIdiomPad, 264 },
        { 1.0f, kLKUserInterfaceIdiomPad, 132 },
        { 3.0f, kLKUserInterfaceIdiomPhone, 489 },
        { 2.0f, 2, 320 },
        { 2.0f, -1, 326 },
        { 0.0f, kLKUserInterfaceIdiomPhone, 163 },
        { 1.5f, kLKUserInterfaceIdiomPhone, 244 },
    };
    for (const auto& c : cases) {
        LKDevice::setScreenMetrics(c.scale, c.idiom);
        LKDevice::resetDPI();
        EXPECT_EQ(LKDevice::getDPI(), c.dpi) << c.scale << " " << c.idiom;
    }
}

// Without resetDPI, a later change of metrics is still followed: 2 × 132, then 1 × 163.
TEST_F(DeviceTest, DPIFollowsMetricsSetAfterTheFirstQuery)
{
    LKDevice::setScreenMetrics(2.0f, kLKUserInterfaceIdiomPad);
    EXPECT_EQ(LKDevice::getDPI(), 264);
    EXPECT_EQ(LKDevice::getDPI(), 264);
    LKDevice::setScreenMetrics(1.0f, kLKUserInterfaceIdiomPhone);
    EXPECT_EQ(LKDevice::getDPI(), 163);
}

TEST_F(DeviceTest, ASetDPIWinsUntilCleared)
{
    EXPECT_EQ(LKDevice::getDPI(), 326);
    LKDevice::setDPI(96);
    EXPECT_EQ(LKDevice::getDPI(), 96);
    LKDevice::setScreenMetrics(2.0f, kLKUserInterfaceIdiomPad);
    EXPECT_EQ(LKDevice::getDPI(), 96);
    // A negative value drops the override, and the derived value returns from the pad metrics set
    // above: 2 × 132 = 264.
    LKDevice::setDPI(-5);
    EXPECT_EQ(LKDevice::getDPI(), 264);
}

} // namespace
