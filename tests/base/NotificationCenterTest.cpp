/*
 * Tests the notification centre's script observers: registration by target and name, posting to
 * each matching observer in registration order, and lookup and removal. A HookedEngine installed
 * as the script engine records each notification call through RecordingScriptEngine and then runs
 * an optional hook, which lets a test register, unregister or purge the centre from inside a post.
 * handlersCalled reads back the handler ids of those calls in order. The last case calls
 * LKNotificationObserver's performSelector directly, with a selector on a Listener.
 */
#include "RecordingScriptEngine.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::RecordingScriptEngine;

namespace {

// Lets a test act from inside a notification handler.
class HookedEngine : public RecordingScriptEngine {
public:
    // Records the call through the base engine first, so anything the hook triggers is logged
    // after this call.
    int executeNotificationEvent(
        LKNotificationCenter* center, const char* name, LKObject* obj, int handler) override
    {
        int result = RecordingScriptEngine::executeNotificationEvent(center, name, obj, handler);
        if (onNotification)
            onNotification(handler);
        return result;
    }
    // Receives the handler id of each notification after it is recorded; when empty, no hook runs.
    std::function<void(int)> onNotification;
};

class Listener : public LKObject {
public:
    // Keeps each object passed in, in call order, so a test can see which object performSelector
    // chose.
    void received(LKObject* object) { objects.push_back(object); }
    std::vector<LKObject*> objects;
};

class NotificationCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A pool is pushed before anything can be autoreleased.
        LKPoolManager::sharedPoolManager()->push();
        engine = new HookedEngine();
        LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        center = LKNotificationCenter::sharedNotificationCenter();
        // Four plain objects serve as observer targets, and the test holds one reference to each.
        for (auto& target : targets)
            target = new LKObject();
    }

    void TearDown() override
    {
        // The centre is purged first, while the targets it observed are still alive, and the
        // script engine manager last.
        LKNotificationCenter::purgeNotificationCenter();
        LKPoolManager::purgePoolManager();
        for (LKObject* target : targets)
            target->release();
        LKScriptEngineManager::purgeSharedManager();
    }

    // Handlers called, in order, by notification events.
    std::vector<int> handlersCalled() const
    {
        std::vector<int> handlers;
        for (const auto& call : engine->calls) {
            // Only notification calls count, and call.a holds the handler id passed with each.
            if (call.name == "executeNotificationEvent")
                handlers.push_back(call.a);
        }
        return handlers;
    }

    HookedEngine* engine = nullptr;
    LKNotificationCenter* center = nullptr;
    LKObject* targets[4] = {};
};

TEST_F(NotificationCenterTest, SharedCentreLivesUntilPurged)
{
    EXPECT_EQ(LKNotificationCenter::sharedNotificationCenter(), center);
    center->registerScriptObserver(targets[0], 1, "n");
    LKNotificationCenter::purgeNotificationCenter();
    center = LKNotificationCenter::sharedNotificationCenter();
    // Purging drops the old centre with its observers, and the next shared call gives a fresh,
    // empty one.
    EXPECT_FALSE(center->observerExisted(targets[0], "n"));
}

TEST_F(NotificationCenterTest, EachObserverOfANameGetsItsOwnHandler)
{
    center->registerScriptObserver(targets[0], 11, "score");
    center->registerScriptObserver(targets[1], 12, "other");
    center->registerScriptObserver(targets[2], 13, "score");
    // Names match case-sensitively, so "Score" and "other" are skipped and the two "score"
    // observers run in registration order.
    center->registerScriptObserver(targets[3], 14, "Score");

    center->postNotification("score");
    EXPECT_EQ(handlersCalled(), (std::vector<int> { 11, 13 }));
    for (const auto& call : engine->calls) {
        EXPECT_EQ(call.text, "score");
        // Each call carries the posted name, and no object when none was posted.
        EXPECT_EQ(call.subject, nullptr);
    }
}

TEST_F(NotificationCenterTest, PostWithAnObjectReachesScriptObserversWithIt)
{
    LKObject* payload = new LKObject();
    center->registerScriptObserver(targets[0], 21, "APP_ENTER_BACKGROUND_EVENT");
    center->postNotification("APP_ENTER_BACKGROUND_EVENT", payload);
    ASSERT_EQ(engine->calls.size(), 1u);
    // The posted object reaches the engine as the call's subject.
    EXPECT_EQ(engine->calls[0].subject, payload);
    EXPECT_EQ(engine->calls[0].a, 21);
    payload->release();
}

TEST_F(NotificationCenterTest, RegisteringAPairTwiceKeepsTheFirstHandler)
{
    center->registerScriptObserver(targets[0], 31, "n");
    // A second registration of the same target and name keeps handler 31; another target under
    // that name is added after it.
    center->registerScriptObserver(targets[0], 32, "n");
    center->registerScriptObserver(targets[1], 33, "n");
    EXPECT_EQ(center->getObserverHandlerByName("n"), 31);

    center->postNotification("n");
    EXPECT_EQ(handlersCalled(), (std::vector<int> { 31, 33 }));
}

TEST_F(NotificationCenterTest, HandlerLookupByName)
{
    EXPECT_EQ(center->getObserverHandlerByName("n"), -1);
    center->registerScriptObserver(targets[0], 41, "n");
    center->registerScriptObserver(targets[1], 42, "n");
    // Lookup gives the handler of the first observer registered under the name, and -1 for no
    // match, an empty name or null.
    EXPECT_EQ(center->getObserverHandlerByName("n"), 41);
    EXPECT_EQ(center->getObserverHandlerByName(""), -1);
    EXPECT_EQ(center->getObserverHandlerByName(nullptr), -1);
    EXPECT_EQ(center->getObserverHandlerByName("missing"), -1);
    EXPECT_TRUE(center->observerExisted(targets[1], "n"));
    EXPECT_FALSE(center->observerExisted(targets[2], "n"));
    EXPECT_FALSE(center->observerExisted(targets[1], nullptr));
}

TEST_F(NotificationCenterTest, ObserverRegisteredDuringAPostWaitsForTheNextPost)
{
    center->registerScriptObserver(targets[0], 51, "n");
    // Registering from inside a handler does not join the post in progress, so 52 runs only in the
    // second post, after 51.
    engine->onNotification = [&](int handler) {
        if (handler == 51)
            center->registerScriptObserver(targets[1], 52, "n");
    };
    center->postNotification("n");
    EXPECT_EQ(handlersCalled(), std::vector<int> { 51 });
    center->postNotification("n");
    EXPECT_EQ(handlersCalled(), (std::vector<int> { 51, 51, 52 }));
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringAPostIsStillVisitedByThatPost)
{
    center->registerScriptObserver(targets[0], 61, "n");
    center->registerScriptObserver(targets[1], 62, "n");
    // Unregistering target 1 mid-post does not stop this post from reaching 62, but the next post
    // reaches only 61.
    engine->onNotification = [&](int handler) {
        if (handler == 61)
            center->unregisterScriptObserver(targets[1], "n");
    };
    center->postNotification("n");
    EXPECT_EQ(handlersCalled(), (std::vector<int> { 61, 62 }));
    center->postNotification("n");
    EXPECT_EQ(handlersCalled(), (std::vector<int> { 61, 62, 61 }));
}

TEST_F(NotificationCenterTest, HandlerPurgingTheCentreEndsThePostSafely)
{
    center->registerScriptObserver(targets[0], 71, "n");
    center->registerScriptObserver(targets[1], 72, "n");
    // Both handlers still run in the post that purges the centre, and the centre that follows has
    // no observer for "n".
    engine->onNotification = [&](int) { LKNotificationCenter::purgeNotificationCenter(); };
    center->postNotification("n");
    EXPECT_EQ(handlersCalled(), (std::vector<int> { 71, 72 }));
    center = LKNotificationCenter::sharedNotificationCenter();
    EXPECT_EQ(center->getObserverHandlerByName("n"), -1);
}

TEST_F(NotificationCenterTest, RemovingObserversLeavesTheOthersInOrder)
{
    center->registerScriptObserver(targets[0], 81, "a");
    center->registerScriptObserver(targets[1], 82, "a");
    center->registerScriptObserver(targets[0], 83, "b");
    center->registerScriptObserver(targets[1], 84, "b");
    center->registerScriptObserver(targets[0], 85, "c");
    center->registerScriptObserver(targets[2], 86, "a");

    // removeAllObservers returns how many it removed: 81, 83 and 85 here, then none.
    EXPECT_EQ(center->removeAllObservers(targets[0]), 3);
    EXPECT_EQ(center->removeAllObservers(targets[0]), 0);
    center->postNotification("a");
    center->postNotification("b");
    center->postNotification("c");
    // The rest fire in registration order: "a" gives 82 then 86, "b" gives 84, and "c" gives
    // nothing.
    EXPECT_EQ(handlersCalled(), (std::vector<int> { 82, 86, 84 }));

    center->removeObserver(targets[1], "a");
    center->unregisterScriptObserver(targets[2], "a");
    center->removeObserver(targets[3], "a");
    center->unregisterScriptObserver(targets[3], "a");
    // A null name removes nothing, so target 1 keeps its "b" observer.
    center->removeObserver(targets[1], nullptr);
    EXPECT_FALSE(center->observerExisted(targets[1], "a"));
    EXPECT_TRUE(center->observerExisted(targets[1], "b"));
    EXPECT_EQ(center->getObserverHandlerByName("a"), -1);
    // Handler ids stay with the script side.
    EXPECT_TRUE(engine->removedHandlers.empty());
}

TEST_F(NotificationCenterTest, ObserverWithoutHandlerCallsNoScriptAndDoesNotCrash)
{
    // Handler 0 means no script handler, so the post calls nothing on the engine.
    center->registerScriptObserver(targets[0], 0, "n");
    center->postNotification("n");
    EXPECT_TRUE(engine->calls.empty());
}

TEST_F(NotificationCenterTest, PostsAndRegistrationsWithoutANameDoNothing)
{
    center->registerScriptObserver(targets[0], 91, nullptr);
    center->registerScriptObserver(targets[0], 92, "n");
    center->postNotification(nullptr);
    center->postNotification("nobody");
    // None of these null-name or unmatched calls reach the engine, and the "n" observer is still
    // registered.
    center->unregisterScriptObserver(targets[0], nullptr);
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_TRUE(center->observerExisted(targets[0], "n"));

    // Without a script engine there is no one to call.
    LKScriptEngineManager::sharedManager()->removeScriptEngine();
    engine = nullptr;
    // Posting with no script engine installed must return without calling anything.
    center->postNotification("n");
}

TEST_F(NotificationCenterTest, PerformSelectorPassesThePostedOrTheObserversOwnObject)
{
    Listener* listener = new Listener();
    LKObject* own = new LKObject();
    LKObject* posted = new LKObject();
    // The observer pairs the listener and selector with its own object; it has no script handler,
    // so getHandler gives 0.
    LKNotificationObserver* observer
        = new LKNotificationObserver(listener, callfuncO_selector(Listener::received), "n", own);
    EXPECT_STREQ(observer->getName(), "n");
    EXPECT_EQ(observer->getHandler(), 0);
    observer->performSelector(posted);
    // A posted object is passed when one is given; with null, the observer's own object is passed
    // instead.
    observer->performSelector(nullptr);
    EXPECT_EQ(listener->objects, (std::vector<LKObject*> { posted, own }));

    LKNotificationObserver* scriptObserver = new LKNotificationObserver(listener, nullptr, "n", nullptr);
    // Without a selector nothing is called on the listener.
    scriptObserver->performSelector(posted);
    EXPECT_EQ(listener->objects.size(), 2u);

    // Each of these objects was made with new, so each takes one release.
    for (LKObject* object : std::vector<LKObject*> { observer, scriptObserver, posted, own, listener })
        object->release();
}

} // namespace
