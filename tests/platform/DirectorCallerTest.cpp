/*
 * Tests LKDirectorCaller, which keeps one LKDisplayLink on the main LKRunLoop and fires the
 * director's frame handler from it. Each run-loop refresh runs the event handler first and then
 * any link whose count of refreshes has reached its frame interval. setAnimationInterval and
 * startMainLoop each build a new link in place of the old one, and destroy removes it. The run
 * loop's stop ends the current run only. The tests advance time one refresh at a time with a
 * ManualClock. The last tests check that LKFixedStepClock moves time by whole steps per frame.
 */
#include "platform/LKClock.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKRunLoop.h"

#include "ManualClock.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace lark;
using lark::testing::ManualClock;

namespace {

// SetUp counts frames through the shared caller. TearDown destroys the singleton and clears the
// event handler, so each test starts with no link and a zero interval.
class DirectorCallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        caller = LKDirectorCaller::sharedDirectorCaller();
        caller->setFrameHandler([this] { ++frames; });
    }

    void TearDown() override
    {
        LKDirectorCaller::destroy();
        LKRunLoop::mainRunLoop()->setEventHandler(nullptr);
    }

    // Drives refreshes directly rather than through run(), so no stop request is involved.
    void runRefreshes(int count)
    {
        for (int i = 0; i < count; ++i)
            LKRunLoop::mainRunLoop()->runOneRefresh();
    }

    // Its refreshes and framesBegun counters are compared with the work the run loop does.
    ManualClock clock;
    LKDirectorCaller* caller = nullptr;
    int frames = 0;
};

TEST_F(DirectorCallerTest, NoDisplayLinkBeforeTheMainLoopStarts)
{
    // Until an interval is set or the main loop is started, there is no link, so refreshes draw
    // nothing.
    EXPECT_EQ(caller->displayLink(), nullptr);
    EXPECT_EQ(caller->interval(), 0);
    runRefreshes(5);
    EXPECT_EQ(frames, 0);
}

TEST_F(DirectorCallerTest, StartingWithoutAnIntervalDrawsEveryRefresh)
{
    caller->startMainLoop();
    ASSERT_NE(caller->displayLink(), nullptr);
    // With no interval set, the frame interval is 1.
    EXPECT_EQ(caller->displayLink()->frameInterval(), 1);
    runRefreshes(7);
    EXPECT_EQ(frames, 7);
    // One frame start is counted for every frame drawn.
    EXPECT_EQ(clock.framesBegun, 7);
}

TEST_F(DirectorCallerTest, FrameEveryNRefreshesWithNTheTruncatedIntervalTimesSixty)
{
    // The interval is seconds × 60, truncated toward zero and saturated at the int limits. The
    // link's frame interval is that value, or 1 when it is below 1. For example, 1/24 × 60 = 2.5
    // gives 2, 0.01 × 60 = 0.6 gives 0 and so 1, NaN gives 0, and 1e300 gives INT_MAX.
    const struct {
        double seconds;
        int interval;
        int frameInterval;
    } cases[] = {
        { 1.0 / 60, 1, 1 },
        { 1.0 / 45, 1, 1 },
        { 1.0 / 40, 1, 1 },
        { 1.0 / 30, 2, 2 },
        { 1.0 / 24, 2, 2 },
        { 0.1, 6, 6 },
        { 0.25, 15, 15 },
        { 1.0, 60, 60 },
        { 0.0, 0, 1 },
        { 0.01, 0, 1 },
        { -0.5, -30, 1 },
        { std::numeric_limits<double>::quiet_NaN(), 0, 1 },
        { 1e300, INT_MAX, INT_MAX },
        { -1e300, INT_MIN, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Each case builds a fresh link, so its count starts at zero and 60 refreshes give exactly
        // 60 / frameInterval frames. That is 4 for 0.25 and 0 for INT_MAX.
        frames = 0;
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->interval(), c.interval);
        ASSERT_NE(caller->displayLink(), nullptr);
        EXPECT_EQ(caller->displayLink()->frameInterval(), c.frameInterval);
        runRefreshes(60);
        EXPECT_EQ(frames, 60 / c.frameInterval);
    }
}

TEST_F(DirectorCallerTest, EveryIntervalChangeReplacesTheDisplayLink)
{
    caller->setAnimationInterval(0.25);
    LKDisplayLink* first = caller->displayLink();
    runRefreshes(10);
    // Fifteen refreshes are needed, so ten draw nothing.
    EXPECT_EQ(frames, 0);

    // Setting even the same interval builds a new link that counts from scratch.
    caller->setAnimationInterval(0.25);
    LKDisplayLink* second = caller->displayLink();
    // Setting the same interval again still replaces the link.
    EXPECT_NE(second, first);
    // The old link is removed, so only one stays registered.
    EXPECT_EQ(LKRunLoop::mainRunLoop()->displayLinkCount(), 1u);
    runRefreshes(10);
    EXPECT_EQ(frames, 0);
    runRefreshes(5);
    // The frame comes after 15 refreshes of the new link. Had the count carried over from the
    // first link, it would have come after 5.
    EXPECT_EQ(frames, 1);

    // startMainLoop keeps the interval of 15 but builds yet another link.
    caller->startMainLoop();
    EXPECT_NE(caller->displayLink(), second);
    EXPECT_EQ(caller->displayLink()->frameInterval(), 15);
    EXPECT_EQ(LKRunLoop::mainRunLoop()->displayLinkCount(), 1u);
}

TEST_F(DirectorCallerTest, IntervalChangedDuringAFrameTakesEffectFromTheNextRefresh)
{
    // As a director pausing in the middle of a frame does.
    caller->setAnimationInterval(1.0 / 60);
    caller->setFrameHandler([this] {
        if (++frames == 2)
            caller->setAnimationInterval(0.25);
    });
    runRefreshes(2);
    EXPECT_EQ(frames, 2);
    // The new link is in place as soon as the handler returns.
    EXPECT_EQ(caller->displayLink()->frameInterval(), 15);
    runRefreshes(14);
    // The refresh that made the link does not count toward its 15.
    EXPECT_EQ(frames, 2);
    runRefreshes(1);
    EXPECT_EQ(frames, 3);
}

TEST_F(DirectorCallerTest, DestroyRemovesTheDisplayLink)
{
    caller->startMainLoop();
    LKDirectorCaller::destroy();
    EXPECT_EQ(LKRunLoop::mainRunLoop()->displayLinkCount(), 0u);
    runRefreshes(3);
    EXPECT_EQ(frames, 0);

    // A new singleton carries nothing over from the destroyed one.
    LKDirectorCaller* fresh = LKDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(fresh->interval(), 0);
    EXPECT_EQ(fresh->displayLink(), nullptr);
}

TEST_F(DirectorCallerTest, DestroyDuringAFrameWaitsForTheFrameToEnd)
{
    // A frame that ends the director destroys the frame driver from inside its own call.
    caller->startMainLoop();
    bool handlerFinished = false;
    caller->setFrameHandler([&] {
        ++frames;
        // The caller is destroyed while its own link is firing. The handler still runs to its end,
        // and no later refresh draws a frame.
        LKDirectorCaller::destroy();
        handlerFinished = true;
    });
    runRefreshes(3);
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(handlerFinished);
    EXPECT_EQ(LKRunLoop::mainRunLoop()->displayLinkCount(), 0u);
    EXPECT_EQ(LKDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
}

TEST_F(DirectorCallerTest, RunLoopDeliversEventsBeforeFramesAndStopsWhenAsked)
{
    std::vector<char> order;
    LKRunLoop::mainRunLoop()->setEventHandler([&] { order.push_back('e'); });
    // 1/30 gives a frame interval of 2, so frames fall on every second refresh.
    caller->setAnimationInterval(1.0 / 30);
    caller->setFrameHandler([&] {
        order.push_back('f');
        if (++frames == 3)
            LKRunLoop::mainRunLoop()->stop();
    });
    // Runs until the stop from the third frame. That takes 6 refreshes, each running events before
    // links, which gives "eefeefeef".
    LKRunLoop::mainRunLoop()->run();
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(clock.refreshes, 6);
    EXPECT_EQ(std::string(order.begin(), order.end()), "eefeefeef");
}

TEST_F(DirectorCallerTest, StopFromTheEventsSkipsTheFrames)
{
    // A window closed by the user draws no further frame.
    caller->startMainLoop();
    // Stops during the events of the refresh in which the counter reads 4, before that refresh's
    // links fire. Only the first three refreshes draw.
    LKRunLoop::mainRunLoop()->setEventHandler([&] {
        if (clock.refreshes == 4)
            LKRunLoop::mainRunLoop()->stop();
    });
    LKRunLoop::mainRunLoop()->run();
    EXPECT_EQ(frames, 3);
}

// A stop ends the run it was asked in only: refreshes handled afterwards fire their links, and the
// next run goes on until it is stopped again, whichever way the first was stopped.
TEST_F(DirectorCallerTest, StoppedRunLoopRunsAgainOnceItReturns)
{
    const struct {
        const char* name;
        bool fromEvents;
    } cases[] = { { "stopped by a frame", false }, { "stopped by the events", true } };
    LKRunLoop* runLoop = LKRunLoop::mainRunLoop();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frames = 0;
        // Captured by reference, so the handlers see each later change.
        int stopAfter = 2;
        caller->startMainLoop();
        caller->setFrameHandler([&] {
            if (++frames == stopAfter && !c.fromEvents)
                runLoop->stop();
        });
        runLoop->setEventHandler([&] {
            // With stopping by events, the stop comes in the refresh after the second frame,
            // before its frame is drawn, so the count still ends at 2.
            if (frames == stopAfter && c.fromEvents)
                runLoop->stop();
        });
        runLoop->run();
        EXPECT_EQ(frames, 2);
        // The stop request is cleared once run() returns.
        EXPECT_FALSE(runLoop->isStopRequested());

        // -1 never matches, so the manual refreshes draw all three frames: 2 + 3 = 5.
        stopAfter = -1;
        runRefreshes(3);
        EXPECT_EQ(frames, 5);

        stopAfter = 8;
        // A new run goes on until the eighth frame asks for a stop again.
        runLoop->run();
        EXPECT_EQ(frames, 8);
        EXPECT_FALSE(runLoop->isStopRequested());
        runLoop->setEventHandler(nullptr);
    }
}

TEST(DisplayLinkTest, InvalidatedLinkNeverFires)
{
    ManualClock clock;
    LKRunLoop runLoop;
    int fired = 0;
    auto link = LKDisplayLink::displayLinkWithTarget([&] { ++fired; });
    // Fires on every second refresh, so 4 refreshes give 2 firings.
    link->setFrameInterval(2);
    link->addToRunLoop(&runLoop);
    // Adding the same link twice keeps a single registration.
    link->addToRunLoop(&runLoop);
    EXPECT_EQ(runLoop.displayLinkCount(), 1u);
    for (int i = 0; i < 4; ++i)
        runLoop.runOneRefresh();
    EXPECT_EQ(fired, 2);
    link->invalidate();
    EXPECT_FALSE(link->isValid());
    EXPECT_EQ(runLoop.displayLinkCount(), 0u);
    // An invalidated link is not registered again.
    link->addToRunLoop(&runLoop);
    EXPECT_EQ(runLoop.displayLinkCount(), 0u);
    for (int i = 0; i < 4; ++i)
        runLoop.runOneRefresh();
    EXPECT_EQ(fired, 2);
}

TEST(DisplayLinkTest, RunLoopKeepsItsLinksAlive)
{
    ManualClock clock;
    LKRunLoop runLoop;
    int fired = 0;
    // The returned link is not kept by the test. It still fires, so the run loop's registration
    // keeps it alive.
    LKDisplayLink::displayLinkWithTarget([&] { ++fired; })->addToRunLoop(&runLoop);
    runLoop.runOneRefresh();
    EXPECT_EQ(fired, 1);
}

TEST(FixedStepClockTest, TimeMovesByOneStepPerFrame)
{
    const int64_t start = 1700000000000000;
    // Times are in microseconds: one step of 1/60 s is 16666.67, which rounds to 16667.
    LKFixedStepClock clock(1.0 / 60, false, start);
    EXPECT_EQ(clock.now(), start);
    // Waiting for a refresh does not move time; only frameWillBegin does.
    clock.waitForRefresh();
    EXPECT_EQ(clock.now(), start);
    clock.frameWillBegin();
    EXPECT_EQ(clock.now(), start + 16667);
    clock.frameWillBegin();
    clock.frameWillBegin();
    // Rounded from the whole count of steps, so errors do not add up.
    EXPECT_EQ(clock.now(), start + 50000);
    // 600 steps of 1/60 s make exactly 10 s, or 10000000 microseconds, with no drift from
    // rounding.
    for (int i = 3; i < 600; ++i)
        clock.frameWillBegin();
    EXPECT_EQ(clock.now(), start + 10000000);
}

TEST(FixedStepClockTest, FixedStepDrivesTheTimeOfEveryFrame)
{
    LKFixedStepClock clock(0.5, false, 0);
    // Installs the clock as current, so LKClock::current() inside the frame sees the stepped time.
    LKClock::setCurrent(&clock);
    LKRunLoop runLoop;
    std::vector<int64_t> times;
    LKDisplayLink::displayLinkWithTarget([&] {
        clock.frameWillBegin();
        times.push_back(LKClock::current()->now());
    })->addToRunLoop(&runLoop);
    for (int i = 0; i < 3; ++i)
        runLoop.runOneRefresh();
    // Cleared before the clock goes out of scope, so later tests do not reach a dead clock.
    LKClock::setCurrent(nullptr);
    // Each frame moves time by 0.5 s, or 500000 microseconds.
    EXPECT_EQ(times, (std::vector<int64_t> { 500000, 1000000, 1500000 }));
}

TEST(FixedStepClockTest, BadStepKeepsTimeStill)
{
    // Zero, negative, NaN and infinite steps all leave time at its start of 42.
    for (double step : { 0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity() }) {
        LKFixedStepClock clock(step, false, 42);
        clock.frameWillBegin();
        EXPECT_EQ(clock.now(), 42) << step;
    }
}

} // namespace
