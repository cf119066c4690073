/*
 * Exercises a notification centre that keeps observers per name, each with an id and an owner
 * pointer. On a post it calls the observers of that name in the order they were added, passing a
 * notification that carries typed user info. Observers can be removed by id, by owner or by owner
 * and name, also from inside a running post, which then skips them and any observer added
 * meanwhile. Posts from other threads call observers on the posting thread, and a removal waits
 * for a running call of that observer to return.
 */
#include "platform/LKNativeNotificationCenter.h"
#include "platform/LKWorkerThread.h"

#include "StepUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace lark;
using lark::testing::kEventWait;

namespace {

// Joins a thread that has ended. One still running after the wait (a deadlock) cannot be left
// with the test's objects, nor waited for: the run stops once the failure is out.
void joinInTime(LKWorkerThread& thread, const char* what)
{
    if (thread.joinUntil(std::chrono::steady_clock::now() + kEventWait))
        return;
    ADD_FAILURE() << what << " did not end within " << kEventWait.count() << " s";
    // abort does not flush stdout, so the failure text is pushed out first.
    std::fflush(stdout);
    std::abort();
}

TEST(NativeNotificationCenter, DeliversByNameInOrderWithTheUserInfo)
{
    LKNativeNotificationCenter center;
    std::vector<std::string> log;
    int owner = 0;
    // The owner pointer is what removeObservers matches; the second a observer has none.
    center.addObserver("a", &owner, [&](const LKNativeNotification& n) {
        log.push_back("first " + n.name() + " " + std::to_string(n.integerValue("error", -1)) + " "
            + n.stringValue("msg", "?"));
    });
    center.addObserver("b", &owner, [&](const LKNativeNotification& n) { log.push_back("b " + n.name()); });
    center.addObserver("a", nullptr, [&](const LKNativeNotification&) { log.push_back("second a"); });
    // User info maps keys to typed values; integerValue and stringValue return their fallback when
    // the key is missing or holds another type.
    center.postNotification("a", { { "error", 7LL }, { "msg", std::string("fine") } });
    center.postNotification("c");
    // Values of another type read as the fallback.
    center.postNotification("a", { { "error", std::string("7") }, { "msg", 3.5 } });
    // Both a observers run on each post, in the order added; c has no observers and b is never
    // posted, so neither logs anything.
    EXPECT_EQ((std::vector<std::string> { "first a 7 fine", "second a", "first a -1 ?", "second a" }), log);
    EXPECT_EQ(2u, center.observerCount("a"));
    EXPECT_EQ(0u, center.observerCount("c"));
}

TEST(NativeNotificationCenter, RemovalByIdOwnerOrOwnerAndName)
{
    LKNativeNotificationCenter center;
    int calls = 0;
    int one = 0;
    int two = 0;
    auto count = [&](const LKNativeNotification&) { ++calls; };
    const auto id = center.addObserver("x", &one, count);
    center.addObserver("x", &one, count);
    center.addObserver("y", &one, count);
    center.addObserver("x", &two, count);
    EXPECT_GE(id, 1u);
    center.removeObserver(id);
    center.postNotification("x");
    // Removing that id leaves one x observer for each owner: 2 calls.
    EXPECT_EQ(2, calls);
    center.removeObservers(&one, "x");
    center.postNotification("x");
    center.postNotification("y");
    // Only two's x and one's y remain, one call each: 4.
    EXPECT_EQ(4, calls);
    center.removeObservers(&one);
    center.removeObservers(&two);
    center.removeObserver(999);
    center.postNotification("x");
    center.postNotification("y");
    EXPECT_EQ(4, calls);
}

TEST(NativeNotificationCenter, ObserversChangedDuringAPostKeepThePostsPromise)
{
    LKNativeNotificationCenter center;
    std::vector<std::string> log;
    LKNativeNotificationCenter::ObserverId first = 0;
    LKNativeNotificationCenter::ObserverId second = 0;
    // first and second are captured by reference and assigned before any post, so the observer
    // sees the real ids.
    first = center.addObserver("n", nullptr, [&](const LKNativeNotification&) {
        log.push_back("first");
        // Removing a later observer and itself, and adding one: the post goes on without them.
        center.removeObserver(second);
        center.removeObserver(first);
        center.addObserver("n", nullptr, [&](const LKNativeNotification&) { log.push_back("added"); });
    });
    second = center.addObserver("n", nullptr, [&](const LKNativeNotification&) { log.push_back("second"); });
    center.postNotification("n");
    EXPECT_EQ((std::vector<std::string> { "first" }), log);
    center.postNotification("n");
    // first removed itself, so the second post runs just the observer it added.
    EXPECT_EQ((std::vector<std::string> { "first", "added" }), log);
}

TEST(NativeNotificationCenter, PostsFromOtherThreadsRunThereAndRemovalWaitsForThem)
{
    LKNativeNotificationCenter center;
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    std::atomic<bool> returned { false };
    std::thread::id deliveredOn;
    // Blocks inside the delivery until the main thread sets release, holding the post open while
    // the removal starts.
    const auto id = center.addObserver("slow", nullptr, [&](const LKNativeNotification&) {
        std::unique_lock<std::mutex> lock(mutex);
        deliveredOn = std::this_thread::get_id();
        inside = true;
        changed.notify_all();
        EXPECT_TRUE(changed.wait_for(lock, kEventWait, [&] { return release; }))
            << "the observer was not released within " << kEventWait.count() << " s";
        lock.unlock();
        // Had removal not waited, this would run after it returned.
        EXPECT_FALSE(returned.load());
    });
    LKWorkerThread poster;
    ASSERT_TRUE(poster.start([&] { center.postNotification("slow"); }));
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits until the observer is inside, so the removal below overlaps a running call.
        EXPECT_TRUE(changed.wait_for(lock, kEventWait, [&] { return inside; }))
            << "the post did not reach the observer within " << kEventWait.count() << " s";
    }
    LKWorkerThread remover;
    ASSERT_TRUE(remover.start([&] {
        center.removeObserver(id);
        returned = true;
    }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    joinInTime(poster, "the post");
    joinInTime(remover, "the removal");
    EXPECT_TRUE(returned.load());
    EXPECT_NE(std::this_thread::get_id(), deliveredOn);

    // Many threads posting at once each reach the observer.
    std::atomic<int> calls { 0 };
    center.addObserver("busy", nullptr, [&](const LKNativeNotification&) { ++calls; });
    std::vector<std::unique_ptr<LKWorkerThread>> posters;
    for (int i = 0; i < 8; ++i) {
        posters.push_back(std::make_unique<LKWorkerThread>());
        ASSERT_TRUE(posters.back()->start([&] {
            for (int j = 0; j < 100; ++j)
                center.postNotification("busy");
        }));
    }
    for (auto& busy : posters)
        joinInTime(*busy, "a busy poster");
    // Eight threads of a hundred posts each: every one of the 800 posts reaches the observer.
    EXPECT_EQ(800, calls.load());
}

TEST(NativeNotificationCenter, TheDefaultCentreIsOneForTheProcess)
{
    EXPECT_EQ(LKNativeNotificationCenter::defaultCenter(), LKNativeNotificationCenter::defaultCenter());
    EXPECT_STREQ("UIApplicationWillResignActiveNotification", kLKApplicationWillResignActiveNotification);
    EXPECT_STREQ("UIApplicationDidBecomeActiveNotification", kLKApplicationDidBecomeActiveNotification);
    EXPECT_STREQ("UIApplicationWillTerminateNotification", kLKApplicationWillTerminateNotification);
}

} // namespace
