/*
 * Checks that a window surface's minimised flag drives the application's move to the background
 * and back. A recording application collects the delegate calls, and observers on the shared
 * notification center add the resign and active notifications to the same list, so one vector
 * shows the order of both. Each setIconified call is checked against the whole running list, which
 * grows only when the flag changes. A second test, with no shared application, checks that the
 * flag alone is still kept.
 */
#include "platform/LKApplication.h"
#include "platform/LKNativeNotificationCenter.h"
#include "platform/LKWindowGLSurface.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lark;

namespace {

// Records the background and foreground delegate calls in order; launching reports success and
// records nothing.
class RecordingApplication : public LKApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }

    // Written by both the delegate overrides and the notification observers, so delegate calls and
    // notifications land in one ordered list.
    std::vector<std::string> calls;
};

// The window is never opened: the minimise and restore events are fed in as GLFW would report them.
// The application's notifications come around the delegate's calls, as the system posts them.
TEST(WindowGLSurfaceTest, MinimisingSendsTheApplicationToTheBackgroundOncePerChange)
{
    RecordingApplication application;
    LKNativeNotificationCenter* center = LKNativeNotificationCenter::defaultCenter();
    // The observers are keyed on the application's address so removeObservers at the end drops
    // both; they capture the application by reference, so they must be removed before it goes out
    // of scope.
    center->addObserver(kLKApplicationWillResignActiveNotification, &application,
        [&](const LKNativeNotification&) { application.calls.push_back("resign"); });
    center->addObserver(kLKApplicationDidBecomeActiveNotification, &application,
        [&](const LKNativeNotification&) { application.calls.push_back("active"); });
    LKWindowGLSurface surface(8, 8, "test");
    EXPECT_FALSE(surface.isIconified());

    // Each step sets the flag and gives the whole expected list so far: repeating a state adds
    // nothing, so the second true leaves the two entries of the first, and going back to false
    // appends foreground and active after them.
    const struct {
        bool iconified;
        std::vector<std::string> calls;
    } steps[] = {
        { false, {} },
        { true, { "resign", "background" } },
        { true, { "resign", "background" } },
        { false, { "resign", "background", "foreground", "active" } },
        { false, { "resign", "background", "foreground", "active" } },
        { true, { "resign", "background", "foreground", "active", "resign", "background" } },
    };
    for (const auto& step : steps) {
        surface.setIconified(step.iconified);
        EXPECT_EQ(surface.isIconified(), step.iconified);
        EXPECT_EQ(application.calls, step.calls);
    }
    center->removeObservers(&application);
}

TEST(WindowGLSurfaceTest, MinimisingWithoutAnApplicationOnlyKeepsTheState)
{
    // Fails at once if a shared application exists, since the transitions could then reach it
    // rather than only changing the flag.
    ASSERT_EQ(LKApplication::sharedApplication(), nullptr);
    LKWindowGLSurface surface(8, 8, "test");
    surface.setIconified(true);
    EXPECT_TRUE(surface.isIconified());
    surface.setIconified(false);
    EXPECT_FALSE(surface.isIconified());
}

} // namespace
