/*
 * Tests the keypad dispatcher, which forwards back and menu messages to a list of delegates
 * through retained handler objects. The Keys delegate logs each key it receives and can run a
 * one-shot callback during the dispatch. The tests use that callback to add or remove delegates
 * mid-dispatch and check that such changes apply only once the dispatch ends. Retain counts are
 * checked directly, so each test runs inside a pushed autorelease pool. TearDown purges that pool
 * after releasing the dispatcher and both delegates.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace lark;

namespace {

using Log = std::vector<std::string>;

// Must also be an LKObject: the last test shows that a delegate which is not one gets no handler.
class Keys : public LKObject, public LKKeypadDelegate {
public:
    Keys(const char* name, Log* log)
        : m_name(name)
        , m_log(log)
    {
    }

    // Cleared before it runs, so it fires only on the first key logged after it is set.
    std::function<void()> onKey;

    void keyBackClicked() override { note("back"); }
    void keyMenuClicked() override { note("menu"); }

private:
    void note(const char* key)
    {
        m_log->push_back(m_name + " " + key);
        if (onKey) {
            auto run = onKey;
            onKey = nullptr;
            run();
        }
    }

    std::string m_name;
    Log* m_log;
};

class KeypadDispatcherTest : public ::testing::Test {
protected:
    // a and b start with the single reference from new, owned by the fixture until TearDown.
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        a = new Keys("a", &log);
        b = new Keys("b", &log);
    }

    void TearDown() override
    {
        // The dispatcher goes first, before the fixture drops its references to the delegates.
        dispatcher->release();
        a->release();
        b->release();
        LKPoolManager::purgePoolManager();
    }

    // Clears the log before dispatching, so the result holds only this key. Every dispatch must
    // report success, even for a type no delegate handles.
    Log press(lkKeypadMSGType type)
    {
        log.clear();
        EXPECT_TRUE(dispatcher->dispatchKeypadMSG(type));
        return log;
    }

    // A fresh dispatcher for each test, separate from the director's.
    LKKeypadDispatcher* dispatcher = new LKKeypadDispatcher();
    Log log;
    Keys* a = nullptr;
    Keys* b = nullptr;
};

TEST_F(KeypadDispatcherTest, KeysReachEveryDelegateInOrderAndTheHandlerKeepsItAlive)
{
    dispatcher->addDelegate(a);
    dispatcher->addDelegate(b);
    dispatcher->addDelegate(nullptr);
    // Once the pool drains its autoreleased objects, a is held by the test and by its handler,
    // hence 2.
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(press(kTypeBackClicked), (Log { "a back", "b back" }));
    EXPECT_EQ(press(kTypeMenuClicked), (Log { "a menu", "b menu" }));
    // Type 7 matches neither key, so no delegate is called, but the dispatch still succeeds.
    EXPECT_TRUE(press(static_cast<lkKeypadMSGType>(7)).empty());

    dispatcher->removeDelegate(a);
    // A removal outside a dispatch takes effect at once and drops the handler's reference.
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(press(kTypeBackClicked), (Log { "b back" }));
}

TEST_F(KeypadDispatcherTest, DelegateAddedTwiceGetsEveryKeyTwiceUntilEachIsRemoved)
{
    dispatcher->addDelegate(a);
    // Duplicates are kept, so a gets each key twice.
    dispatcher->addDelegate(a);
    EXPECT_EQ(press(kTypeBackClicked), (Log { "a back", "a back" }));
    // Each removal takes out one of the duplicates.
    dispatcher->removeDelegate(a);
    EXPECT_EQ(press(kTypeBackClicked), (Log { "a back" }));
}

TEST_F(KeypadDispatcherTest, ChangesDuringADispatchWaitForItsEnd)
{
    // during runs from a's key callback inside the first press. first is the log of that press and
    // next is the log of the following one.
    struct Case {
        const char* name;
        std::function<void(LKKeypadDispatcher*, Keys*, Keys*, Log*)> during;
        Log first;
        Log next;
    };
    const std::vector<Case> cases = {
        { "removes itself", [](LKKeypadDispatcher* d, Keys* a, Keys*, Log*) { d->removeDelegate(a); },
            { "a back", "b back" }, { "b back" } },
        { "removes another", [](LKKeypadDispatcher* d, Keys*, Keys* b, Log*) { d->removeDelegate(b); },
            { "a back", "b back" }, { "a back" } },
        { "removed then added",
            [](LKKeypadDispatcher* d, Keys* a, Keys*, Log*) {
                d->removeDelegate(a);
                d->addDelegate(a);
            },
            { "a back", "b back" }, { "b back", "a back" } },
        { "added then removed",
            [](LKKeypadDispatcher* d, Keys*, Keys*, Log* log) {
                Keys* c = new Keys("c", log);
                // Pending additions are not retained: the pool keeps it until the handler does.
                c->autorelease();
                d->addDelegate(c);
                d->removeDelegate(c);
            },
            { "a back", "b back" }, { "a back", "b back", "c back" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh dispatcher holding a then b, so one case's changes do not
        // carry into the next.
        dispatcher->release();
        dispatcher = new LKKeypadDispatcher();
        dispatcher->addDelegate(a);
        dispatcher->addDelegate(b);
        // Captures dispatcher by reference, so the callback uses the one made for this case.
        a->onKey = [&] { c.during(dispatcher, a, b, &log); };
        EXPECT_EQ(press(kTypeBackClicked), c.first);
        EXPECT_EQ(press(kTypeBackClicked), c.next);
    }
}

TEST_F(KeypadDispatcherTest, UnknownTypeStillAppliesPendingChanges)
{
    dispatcher->addDelegate(a);
    // A forced removal inside the dispatch frees the handler at once; the call must still finish.
    a->onKey = [&] {
        dispatcher->forceRemoveDelegate(a);
        dispatcher->removeDelegate(b);
    };
    // b is added after the callback is set. a's forced removal frees its handler immediately, but
    // b's ordinary removal waits, so b still gets this key. Both are gone once the dispatch ends.
    dispatcher->addDelegate(b);
    EXPECT_EQ(press(kTypeMenuClicked), (Log { "a menu", "b menu" }));
    EXPECT_EQ(dispatcher->getDelegates()->count(), 0u);

    dispatcher->addDelegate(a);
    a->onKey = nullptr;
    // A message type with no key still counts as a dispatch, and the next back key must reach a
    // exactly once.
    press(static_cast<lkKeypadMSGType>(0));
    EXPECT_EQ(press(kTypeBackClicked), (Log { "a back" }));
}

TEST_F(KeypadDispatcherTest, DirectorOwnsOne)
{
    LKDirector* director = LKDirector::sharedDirector();
    // The director creates its own dispatcher and is its only holder, hence a count of 1.
    LKKeypadDispatcher* owned = director->getKeypadDispatcher();
    ASSERT_NE(owned, nullptr);
    // Setting the same dispatcher again neither adds nor drops a reference.
    director->setKeypadDispatcher(owned);
    EXPECT_EQ(director->getKeypadDispatcher(), owned);
    EXPECT_EQ(owned->retainCount(), 1u);
    director->setKeypadDispatcher(dispatcher);
    EXPECT_EQ(director->getKeypadDispatcher(), dispatcher);
    // The director retains the replacement and gives it up when the director itself is released.
    EXPECT_EQ(dispatcher->retainCount(), 2u);
    director->release();
    EXPECT_EQ(dispatcher->retainCount(), 1u);
}

TEST(KeypadHandlerTest, RefusesADelegateThatIsNotAnEngineObject)
{
    // Implements the delegate interface without being an LKObject, so no handler is made and the
    // add is ignored.
    struct Plain : LKKeypadDelegate {
    } plain;
    EXPECT_EQ(LKKeypadHandler::handlerWithDelegate(&plain), nullptr);
    EXPECT_EQ(LKKeypadHandler::handlerWithDelegate(nullptr), nullptr);
    LKKeypadDispatcher* dispatcher = new LKKeypadDispatcher();
    dispatcher->addDelegate(&plain);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 0u);
    dispatcher->release();
}

} // namespace
