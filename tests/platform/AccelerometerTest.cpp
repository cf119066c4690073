/*
 * Tests the accelerometer path from the shared dispatcher to a delegate set through an
 * LKAccelerometer. Samples enter through accelerometerDidAccelerate with raw axes, a timestamp and
 * the status-bar orientation. The dispatcher adjusts x and y for the orientation, writes them into
 * its one acceleration record and hands that record to the current delegate, if there is one.
 * Because the dispatcher is shared by the whole process, TearDown clears the delegate so no test
 * leaves a pointer to a destroyed stack delegate behind.
 */
#include "platform/LKAccelerometer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lark;

namespace {

class RecordingDelegate : public LKAccelerometerDelegate {
public:
    void didAccelerate(LKAcceleration* value) override
    {
        // The pointer is the dispatcher's reused record, so a copy is kept as well; later samples
        // overwrite the values behind the pointer.
        records.push_back(value);
        samples.push_back(*value);
    }

    std::vector<LKAcceleration*> records;
    std::vector<LKAcceleration> samples;
};

class AccelerometerTest : public ::testing::Test {
protected:
    void TearDown() override { accelerometer.setDelegate(nullptr); }

    AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::sharedAccelerometerDispather();
    LKAccelerometer accelerometer;
};

TEST_F(AccelerometerTest, DispatcherIsOnePerProcess)
{
    EXPECT_EQ(dispatcher, AccelerometerDispatcher::sharedAccelerometerDispather());
}

TEST_F(AccelerometerTest, AxesFollowStatusBarOrientation)
{
    // From raw (0.5, 0.2): portrait keeps them, upside down gives (-y, -x), landscape right (-y,
    // x), landscape left (y, -x), and the unknown orientations 0 and 7 act as portrait; z and the
    // timestamp pass through unchanged.
    const struct {
        int orientation;
        double x;
        double y;
    } cases[] = {
        { kLKInterfaceOrientationPortrait, 0.5, 0.2 },
        { kLKInterfaceOrientationPortraitUpsideDown, -0.2, -0.5 },
        { kLKInterfaceOrientationLandscapeRight, -0.2, 0.5 },
        { kLKInterfaceOrientationLandscapeLeft, 0.2, -0.5 },
        { 0, 0.5, 0.2 },
        { 7, 0.5, 0.2 },
    };
    RecordingDelegate delegate;
    accelerometer.setDelegate(&delegate);
    for (const auto& c : cases) {
        // Only samples is cleared, so records.front() is still the first pass's pointer.
        delegate.samples.clear();
        dispatcher->accelerometerDidAccelerate(0.5, 0.2, -1.0, 12.5, c.orientation);
        ASSERT_EQ(delegate.samples.size(), 1u) << c.orientation;
        EXPECT_DOUBLE_EQ(delegate.samples[0].x, c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(delegate.samples[0].y, c.y) << c.orientation;
        EXPECT_DOUBLE_EQ(delegate.samples[0].z, -1.0) << c.orientation;
        EXPECT_DOUBLE_EQ(delegate.samples[0].timestamp, 12.5) << c.orientation;
    }
    // Every sample comes in the dispatcher's one record.
    EXPECT_EQ(delegate.records.front(), dispatcher->acceleration_());
    EXPECT_EQ(delegate.records.back(), dispatcher->acceleration_());
}

TEST_F(AccelerometerTest, NullDelegateStopsSamplesAndNewDelegateReplacesOld)
{
    RecordingDelegate first;
    RecordingDelegate second;
    accelerometer.setDelegate(&first);
    EXPECT_EQ(dispatcher->delegate_(), &first);
    EXPECT_TRUE(dispatcher->isReceivingSamples());
    dispatcher->accelerometerDidAccelerate(0.1, 0.2, 0.3, 1.0, kLKInterfaceOrientationPortrait);

    // The new delegate replaces the old one, which gets no further samples.
    accelerometer.setDelegate(&second);
    dispatcher->accelerometerDidAccelerate(0.4, 0.5, 0.6, 2.0, kLKInterfaceOrientationPortrait);
    EXPECT_EQ(first.samples.size(), 1u);
    ASSERT_EQ(second.samples.size(), 1u);
    EXPECT_DOUBLE_EQ(second.samples[0].x, 0.4);

    accelerometer.setDelegate(nullptr);
    EXPECT_EQ(dispatcher->delegate_(), nullptr);
    // With no delegate the dispatcher stops receiving, and a sample sent now reaches nobody.
    EXPECT_FALSE(dispatcher->isReceivingSamples());
    dispatcher->accelerometerDidAccelerate(0.7, 0.8, 0.9, 3.0, kLKInterfaceOrientationPortrait);
    EXPECT_EQ(first.samples.size(), 1u);
    EXPECT_EQ(second.samples.size(), 1u);
    // A dropped sample leaves the record alone.
    EXPECT_DOUBLE_EQ(dispatcher->acceleration_()->x, 0.4);
}

TEST_F(AccelerometerTest, IntervalReachesPlatformAccelerometer)
{
    accelerometer.setAccelerometerInterval(1.0f / 30);
    // The interval set on the accelerometer is read back from the dispatcher.
    EXPECT_FLOAT_EQ(dispatcher->getAccelerometerInterval(), 1.0f / 30);
}

TEST_F(AccelerometerTest, DelegateMayClearItselfWhileReceiving)
{
    struct SelfClearing : RecordingDelegate {
        void didAccelerate(LKAcceleration* value) override
        {
            RecordingDelegate::didAccelerate(value);
            // A temporary LKAccelerometer clears the same shared dispatcher, so the delegate
            // unhooks itself during delivery and the second sample is not delivered.
            LKAccelerometer().setDelegate(nullptr);
        }
    } delegate;
    accelerometer.setDelegate(&delegate);
    dispatcher->accelerometerDidAccelerate(0.1, 0.2, 0.3, 1.0, kLKInterfaceOrientationPortrait);
    dispatcher->accelerometerDidAccelerate(0.1, 0.2, 0.3, 2.0, kLKInterfaceOrientationPortrait);
    EXPECT_EQ(delegate.samples.size(), 1u);
}

} // namespace
