/*
 * Tests LKScriptEventDispatcher's listener list and the script engine manager. Each
 * addScriptEventListener appends an LKScriptHandlePair with an id from one counter shared by all
 * dispatchers. Removal by id, by event, by tag or of all listeners sets the pair's removed flag
 * and hands its handler to the engine once, but keeps the pair in the list. removedFlags and
 * entry() read the list in order of addition, and RecordingScriptEngine's removedHandlers shows
 * which handlers went back. The last test checks that the manager deletes an engine it replaces or
 * purges.
 */
#include "RecordingScriptEngine.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace lark;
using lark::testing::RecordingScriptEngine;

namespace {

// Returns each entry's removed flag in list order, which is the order the listeners were added,
// because removal never drops entries.
std::vector<bool> removedFlags(LKScriptEventDispatcher* dispatcher)
{
    std::vector<bool> flags;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(dispatcher->getAllScriptEventListeners(), object)
    {
        flags.push_back(static_cast<LKScriptHandlePair*>(object)->removed);
    }
    return flags;
}

class ScriptSupportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        // install puts a new recording engine into the shared manager and returns it, so removals
        // reach it.
        engine = RecordingScriptEngine::install();
        dispatcher = new LKScriptEventDispatcher();
    }

    void TearDown() override
    {
        if (dispatcher)
            dispatcher->release();
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }

    // The index counts from the first listener added, because entries are appended and stay in the
    // list after removal.
    LKScriptHandlePair* entry(unsigned int index)
    {
        return static_cast<LKScriptHandlePair*>(
            dispatcher->getAllScriptEventListeners()->objectAtIndex(index));
    }

    RecordingScriptEngine* engine = nullptr;
    LKScriptEventDispatcher* dispatcher = nullptr;
};

// The counter is shared: other's listener takes the next id between the two added to dispatcher.
TEST_F(ScriptSupportTest, ListenerIdsRiseByOneAcrossObjects)
{
    LKScriptEventDispatcher* other = new LKScriptEventDispatcher();
    int first = dispatcher->addScriptEventListener(NODE_EVENT, 101);
    int second = other->addScriptEventListener(NODE_EVENT, 102);
    int third = dispatcher->addScriptEventListener(NODE_ENTER_FRAME_EVENT, 103, 5);
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
    other->release();
}

// The list is created at the first add, with capacity 10. The pair is held only by the list (one
// retain, not autoreleased), and adding releases no handler.
TEST_F(ScriptSupportTest, FirstListenerMakesTheListAndRecordsItsFields)
{
    EXPECT_FALSE(dispatcher->hasScriptEventListener());
    EXPECT_EQ(dispatcher->getAllScriptEventListeners(), nullptr);

    int id = dispatcher->addScriptEventListener(NODE_TOUCH_EVENT, 42, 7);
    ASSERT_TRUE(dispatcher->hasScriptEventListener());
    LKArray* list = dispatcher->getAllScriptEventListeners();
    EXPECT_EQ(list->count(), 1u);
    EXPECT_EQ(list->capacity(), 10u);

    LKScriptHandlePair* pair = entry(0);
    EXPECT_EQ(pair->listenerId, static_cast<unsigned int>(id));
    EXPECT_EQ(pair->event, NODE_TOUCH_EVENT);
    EXPECT_EQ(pair->listener, 42);
    EXPECT_EQ(pair->tag, 7);
    EXPECT_TRUE(pair->enabled);
    EXPECT_FALSE(pair->removed);
    EXPECT_EQ(pair->retainCount(), 1u);
    EXPECT_EQ(pair->autoreleaseCount(), 0u);
    EXPECT_TRUE(engine->removedHandlers.empty());
}

// create autoreleases the pair, so it needs a pool. Its fields come from the arguments, and it
// starts enabled and not removed.
TEST_F(ScriptSupportTest, CreateReturnsAutoreleasedPair)
{
    LKScriptHandlePair* pair = LKScriptHandlePair::create(3, KEYPAD_EVENT, 9, 2);
    EXPECT_EQ(pair->listenerId, 3u);
    EXPECT_EQ(pair->event, KEYPAD_EVENT);
    EXPECT_EQ(pair->listener, 9);
    EXPECT_EQ(pair->tag, 2);
    EXPECT_TRUE(pair->enabled);
    EXPECT_FALSE(pair->removed);
    EXPECT_EQ(pair->autoreleaseCount(), 1u);
}

// The first removal hands 11 back and marks entry 0. Repeating it, or passing an unknown id,
// releases nothing more, and the list keeps both entries.
TEST_F(ScriptSupportTest, RemovingByIdReleasesHandlerOnceAndKeepsEntry)
{
    int first = dispatcher->addScriptEventListener(NODE_TOUCH_EVENT, 11);
    dispatcher->addScriptEventListener(NODE_TOUCH_CAPTURE_EVENT, 12);

    dispatcher->removeScriptEventListener(first);
    EXPECT_EQ(engine->removedHandlers, std::vector<int> { 11 });
    EXPECT_EQ(removedFlags(dispatcher), (std::vector<bool> { true, false }));

    dispatcher->removeScriptEventListener(first);
    dispatcher->removeScriptEventListener(first + 1000);
    EXPECT_EQ(engine->removedHandlers, std::vector<int> { 11 });
    EXPECT_EQ(dispatcher->getAllScriptEventListeners()->count(), 2u);
}

// With no list, every removal returns without any call to the engine.
TEST_F(ScriptSupportTest, RemovingFromObjectWithoutListenersDoesNothing)
{
    dispatcher->removeScriptEventListener(1);
    dispatcher->removeScriptEventListenersByEvent(NODE_EVENT);
    dispatcher->removeScriptEventListenersByTag(0);
    dispatcher->removeAllScriptEventListeners();
    EXPECT_FALSE(dispatcher->hasScriptEventListener());
    EXPECT_TRUE(engine->calls.empty());
}

// Four listeners: (event 2, handler 1, tag 0), (3, 2, 7), (2, 3, 7), (0, 4, 1).
TEST_F(ScriptSupportTest, GroupRemovalReleasesExactlyTheMatchingEntries)
{
    using Removal = std::function<void(LKScriptEventDispatcher*)>;
    const struct {
        const char* name;
        Removal remove;
        std::vector<int> released;
        std::vector<bool> flags;
    } cases[] = {
        { "event 2",
            [](LKScriptEventDispatcher* d) { d->removeScriptEventListenersByEvent(NODE_TOUCH_EVENT); },
            { 1, 3 }, { true, false, true, false } },
        { "event 3",
            [](LKScriptEventDispatcher* d) {
                d->removeScriptEventListenersByEvent(NODE_TOUCH_CAPTURE_EVENT);
            },
            { 2 }, { false, true, false, false } },
        { "event without listeners",
            [](LKScriptEventDispatcher* d) { d->removeScriptEventListenersByEvent(KEYPAD_EVENT); }, {},
            { false, false, false, false } },
        { "tag 7", [](LKScriptEventDispatcher* d) { d->removeScriptEventListenersByTag(7); }, { 2, 3 },
            { false, true, true, false } },
        { "tag without listeners", [](LKScriptEventDispatcher* d) { d->removeScriptEventListenersByTag(5); },
            {}, { false, false, false, false } },
        { "all", [](LKScriptEventDispatcher* d) { d->removeAllScriptEventListeners(); }, { 1, 2, 3, 4 },
            { true, true, true, true } },
    };
    // Each case gets a fresh dispatcher with the four listeners. removedHandlers is cleared so
    // that only this case's releases are compared.
    for (const auto& c : cases) {
        LKScriptEventDispatcher* d = new LKScriptEventDispatcher();
        d->addScriptEventListener(NODE_TOUCH_EVENT, 1, 0);
        d->addScriptEventListener(NODE_TOUCH_CAPTURE_EVENT, 2, 7);
        d->addScriptEventListener(NODE_TOUCH_EVENT, 3, 7);
        d->addScriptEventListener(NODE_EVENT, 4, 1);
        engine->removedHandlers.clear();

        c.remove(d);
        EXPECT_EQ(engine->removedHandlers, c.released) << c.name;
        EXPECT_EQ(removedFlags(d), c.flags) << c.name;

        // A second pass finds nothing left to release.
        c.remove(d);
        EXPECT_EQ(engine->removedHandlers, c.released) << c.name;
        d->release();
    }
}

// 21 is released by id. The tag removal then releases only 22, and the later removals find both
// already marked.
TEST_F(ScriptSupportTest, EntryRemovedByIdIsNotReleasedAgainByGroupRemoval)
{
    int id = dispatcher->addScriptEventListener(NODE_EVENT, 21, 4);
    dispatcher->addScriptEventListener(NODE_EVENT, 22, 4);
    dispatcher->removeScriptEventListener(id);
    dispatcher->removeScriptEventListenersByTag(4);
    dispatcher->removeScriptEventListenersByEvent(NODE_EVENT);
    dispatcher->removeAllScriptEventListeners();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int> { 21, 22 }));
}

// Removing every entry keeps the list and its entries, so hasScriptEventListener stays true.
TEST_F(ScriptSupportTest, ListStaysWhenEveryEntryIsRemoved)
{
    dispatcher->addScriptEventListener(NODE_EVENT, 31);
    dispatcher->addScriptEventListener(NODE_ENTER_FRAME_EVENT, 32);
    dispatcher->removeAllScriptEventListeners();
    EXPECT_TRUE(dispatcher->hasScriptEventListener());
    ASSERT_NE(dispatcher->getAllScriptEventListeners(), nullptr);
    EXPECT_EQ(dispatcher->getAllScriptEventListeners()->count(), 2u);

    // New listeners are appended after the removed ones.
    int id = dispatcher->addScriptEventListener(NODE_EVENT, 33);
    EXPECT_EQ(dispatcher->getAllScriptEventListeners()->count(), 3u);
    EXPECT_EQ(entry(2)->listenerId, static_cast<unsigned int>(id));
    EXPECT_FALSE(entry(2)->removed);
}

// The destructor releases 42 and 43. Together with 41, released earlier by id, that gives all
// three, each once. The test retains the list so it can check that the dispatcher's release leaves
// a count of 1.
TEST_F(ScriptSupportTest, DestructorReleasesOnlyRemainingHandlers)
{
    int first = dispatcher->addScriptEventListener(NODE_EVENT, 41);
    dispatcher->addScriptEventListener(NODE_EVENT, 42);
    dispatcher->addScriptEventListener(KEYPAD_EVENT, 43);
    dispatcher->removeScriptEventListener(first);

    LKArray* list = dispatcher->getAllScriptEventListeners();
    list->retain();
    dispatcher->release();
    dispatcher = nullptr;
    EXPECT_EQ(engine->removedHandlers, (std::vector<int> { 41, 42, 43 }));
    // The dispatcher let go of its list.
    EXPECT_EQ(list->retainCount(), 1u);
    list->release();
}

// With no engine installed, removal still marks the entry. Releasing the dispatcher with a live
// entry (52) has no engine to hand it to.
TEST_F(ScriptSupportTest, RemovalWithoutEngineStillMarksEntries)
{
    dispatcher->addScriptEventListener(NODE_EVENT, 51);
    LKScriptEngineManager::sharedManager()->removeScriptEngine();
    engine = nullptr;
    dispatcher->removeAllScriptEventListeners();
    EXPECT_TRUE(entry(0)->removed);
    dispatcher->addScriptEventListener(NODE_EVENT, 52);
    dispatcher->release();
    dispatcher = nullptr;
}

// The manager is a singleton. Setting the same engine again keeps it, and setting another deletes
// the old one. Purging deletes the current engine, after which sharedManager returns a fresh
// manager with no engine, so a second purge is needed.
TEST(ScriptEngineManagerTest, InstallingSecondEngineDeletesFirst)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new RecordingScriptEngine(&firstDeleted);
    auto* second = new RecordingScriptEngine(&secondDeleted);
    LKScriptEngineManager* manager = LKScriptEngineManager::sharedManager();
    EXPECT_EQ(manager, LKScriptEngineManager::sharedManager());

    manager->setScriptEngine(first);
    EXPECT_EQ(manager->getScriptEngine(), first);
    // Installing the same engine again keeps it alive.
    manager->setScriptEngine(first);
    EXPECT_FALSE(firstDeleted);

    manager->setScriptEngine(second);
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    EXPECT_EQ(manager->getScriptEngine(), second);

    LKScriptEngineManager::purgeSharedManager();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(LKScriptEngineManager::sharedManager()->getScriptEngine(), nullptr);
    LKScriptEngineManager::purgeSharedManager();
}

} // namespace
