/*
 * Tests LKComponent and LKComponentContainer, a container of named components. Adding a component
 * retains it, sets its owner and calls onEnter. Removing by name or by pointer calls onExit,
 * clears the owner and releases. visit(delta) calls update on each component in order of addition,
 * coping with components removed by an earlier update. removeAll copes with an onExit that removes
 * another component. RecordingComponent writes every callback into the fixture's log, and its
 * hooks let a test change the container from inside a callback.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

using namespace lark;

namespace {

// Records what the container tells it, into a log shared by the test.
class RecordingComponent : public LKComponent {
public:
    // The name is set here because the container files components under it when they are added.
    RecordingComponent(const char* name, std::vector<std::string>* log)
        : m_log(log)
    {
        setName(name);
    }

    void onEnter() override { m_log->push_back(std::string("enter ") + getName()); }
    void onExit() override
    {
        m_log->push_back(std::string("exit ") + getName());
        if (onExitHook)
            onExitHook();
    }
    void update(float delta) override
    {
        m_log->push_back(std::string("update ") + getName());
        lastDelta = delta;
        if (onUpdateHook)
            onUpdateHook();
    }

    std::function<void()> onUpdateHook;
    std::function<void()> onExitHook;
    float lastDelta = 0.0f;

private:
    std::vector<std::string>* m_log;
};

// An owner address that is only stored and compared by these tests, never dereferenced.
LKNode* const kOwner = reinterpret_cast<LKNode*>(0x1000);

class ComponentContainerTest : public ::testing::Test {
protected:
    // A pool of the test's own, so anything autoreleased is drained by the purge in TearDown.
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }

    void TearDown() override
    {
        // Deleting the container drops its references without calling onExit, leaving only make's
        // reference, which the loop then releases.
        delete container;
        for (RecordingComponent* component : made)
            component->release();
        LKPoolManager::purgePoolManager();
    }

    RecordingComponent* make(const char* name)
    {
        // The creation reference is kept in made, so TearDown releases every component exactly
        // once.
        RecordingComponent* component = new RecordingComponent(name, &log);
        made.push_back(component);
        return component;
    }

    // An owner pointer the container only stores; removeAll would call it, so tests of removeAll
    // use a container without owner.
    LKComponentContainer* container = new LKComponentContainer(nullptr);
    std::vector<RecordingComponent*> made;
    std::vector<std::string> log;
};

TEST(ComponentTest, CreateGivesADetachedEnabledComponentWithoutName)
{
    LKPoolManager::sharedPoolManager()->push();
    LKComponent* component = LKComponent::create();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getOwner(), nullptr);
    EXPECT_STREQ(component->getName(), "");
    EXPECT_TRUE(component->isEnabled());
    // The component comes back autoreleased once, so the purge at the end frees it.
    EXPECT_EQ(component->autoreleaseCount(), 1u);
    EXPECT_TRUE(component->init());
    EXPECT_TRUE(component->serialize(nullptr));

    component->setName("physics");
    EXPECT_STREQ(component->getName(), "physics");
    // A null name resets the name to the empty string.
    component->setName(nullptr);
    EXPECT_STREQ(component->getName(), "");
    component->setEnabled(false);
    EXPECT_FALSE(component->isEnabled());
    LKPoolManager::purgePoolManager();
}

TEST_F(ComponentContainerTest, AddAttachesAndTellsTheComponent)
{
    LKComponentContainer owned(kOwner);
    RecordingComponent* a = make("a");
    EXPECT_TRUE(owned.isEmpty());
    EXPECT_TRUE(owned.add(a));
    EXPECT_FALSE(owned.isEmpty());
    EXPECT_EQ(a->getOwner(), kOwner);
    EXPECT_EQ(owned.get("a"), a);
    // Creation reference plus the container's.
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(log, (std::vector<std::string> { "enter a" }));
}

TEST_F(ComponentContainerTest, SecondComponentOfTheSameNameIsRefused)
{
    RecordingComponent* first = make("same");
    RecordingComponent* second = make("same");
    EXPECT_TRUE(container->add(first));
    // The refused duplicate gets no owner, no extra reference and no onEnter.
    EXPECT_FALSE(container->add(second));
    EXPECT_EQ(container->get("same"), first);
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(second->retainCount(), 1u);
    EXPECT_EQ(log, (std::vector<std::string> { "enter same" }));
}

TEST_F(ComponentContainerTest, NullArgumentsAreRefused)
{
    EXPECT_EQ(container->get(nullptr), nullptr);
    EXPECT_EQ(container->get("missing"), nullptr);
    EXPECT_FALSE(container->add(nullptr));
    EXPECT_FALSE(container->remove(static_cast<const char*>(nullptr)));
    container->add(make("a"));
    EXPECT_EQ(container->get(nullptr), nullptr);
    // With a component present, removing a null pointer answers true, just like removing any
    // component it does not hold.
    EXPECT_TRUE(container->remove(static_cast<LKComponent*>(nullptr)));
    EXPECT_FALSE(container->remove(static_cast<const char*>(nullptr)));
}

TEST_F(ComponentContainerTest, RemoveByNameWorksForNamesOfAnyLength)
{
    const std::string longName(300, 'k');
    // Lengths 2, 4, 7, 0 and 300, so the empty name is accepted as a key too.
    for (const char* name : { "ab", "abcd", "abcdefg", "", longName.c_str() }) {
        SCOPED_TRACE(std::string("name of length ") + std::to_string(strlen(name)));
        log.clear();
        RecordingComponent* component = make(name);
        ASSERT_TRUE(container->add(component));
        EXPECT_TRUE(container->remove(name));
        EXPECT_EQ(container->get(name), nullptr);
        EXPECT_EQ(component->getOwner(), nullptr);
        EXPECT_EQ(component->retainCount(), 1u);
        EXPECT_EQ(
            log, (std::vector<std::string> { std::string("enter ") + name, std::string("exit ") + name }));
        // A second removal of the same name finds nothing and answers false.
        EXPECT_FALSE(container->remove(name));
    }
}

TEST_F(ComponentContainerTest, RemoveByComponentAnswersFalseOnlyBeforeAnyAdd)
{
    RecordingComponent* stranger = make("stranger");
    // Before any add there is nothing to search, so this answers false. After one add the same
    // call answers true without calling anyone back.
    EXPECT_FALSE(container->remove(stranger));

    RecordingComponent* kept = make("kept");
    container->add(kept);
    log.clear();
    EXPECT_TRUE(container->remove(stranger));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(container->get("kept"), kept);

    EXPECT_TRUE(container->remove(kept));
    EXPECT_EQ(kept->getOwner(), nullptr);
    EXPECT_EQ(container->get("kept"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string> { "exit kept" }));
    // The dictionary stays after its last component left.
    EXPECT_TRUE(container->remove(kept));
}

TEST_F(ComponentContainerTest, VisitUpdatesEveryComponentInOrderOfAdditionEnabledOrNot)
{
    RecordingComponent* b = make("b");
    RecordingComponent* a = make("a");
    RecordingComponent* c = make("c");
    container->add(b);
    container->add(a);
    container->add(c);
    // Disabled components are still updated, as the log below shows.
    a->setEnabled(false);
    log.clear();

    container->visit(0.25f);
    EXPECT_EQ(log, (std::vector<std::string> { "update b", "update a", "update c" }));
    EXPECT_FLOAT_EQ(a->lastDelta, 0.25f);
}

TEST_F(ComponentContainerTest, VisitSkipsComponentsRemovedByAnEarlierUpdate)
{
    RecordingComponent* first = make("first");
    RecordingComponent* second = make("second");
    RecordingComponent* third = make("third");
    container->add(first);
    container->add(second);
    container->add(third);
    // first's update removes second, so second is never updated. third removes itself during its
    // own update, after its update was already logged.
    first->onUpdateHook = [&] { container->remove("second"); };
    third->onUpdateHook = [&] { container->remove("third"); };
    log.clear();

    container->visit(1.0f);
    EXPECT_EQ(
        log, (std::vector<std::string> { "update first", "exit second", "update third", "exit third" }));
    EXPECT_EQ(container->get("first"), first);
    // second was released exactly once, back to make's reference.
    EXPECT_EQ(second->retainCount(), 1u);
}

// Shows the removal count that visits compare.
class CountingContainer : public LKComponentContainer {
public:
    using LKComponentContainer::LKComponentContainer;
    // Exposes the container's protected removal counter.
    unsigned int removals() const { return m_uRemovals; }
};

// The removal count starts at 0 wherever the container is made: a visit reads it before anything
// is ever removed.
TEST_F(ComponentContainerTest, RemovalsAreCountedFromZero)
{
    // Storage is filled with a nonzero byte pattern before construction, so a counter the
    // constructor left unset would not read 0. The object is destroyed by hand because placement
    // new was used.
    alignas(CountingContainer) unsigned char storage[sizeof(CountingContainer)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* counting = new (storage) CountingContainer(nullptr);
    EXPECT_EQ(counting->removals(), 0u);
    RecordingComponent* a = make("a");
    counting->add(a);
    // The visit runs before any removal, reading the counter while it is still 0.
    counting->visit(0.5f);
    counting->remove("a");
    EXPECT_EQ(counting->removals(), 1u);
    counting->~CountingContainer();
}

TEST_F(ComponentContainerTest, RemoveAllDetachesEveryComponentInOrder)
{
    RecordingComponent* x = make("x");
    RecordingComponent* y = make("y");
    container->add(x);
    container->add(y);
    log.clear();

    // Components exit in order of addition, lose their owner and are back to make's reference.
    container->removeAll();
    EXPECT_TRUE(container->isEmpty());
    EXPECT_EQ(log, (std::vector<std::string> { "exit x", "exit y" }));
    EXPECT_EQ(x->getOwner(), nullptr);
    EXPECT_EQ(y->getOwner(), nullptr);
    EXPECT_EQ(x->retainCount(), 1u);
    EXPECT_EQ(y->retainCount(), 1u);
}

TEST_F(ComponentContainerTest, RemoveAllSurvivesAnExitThatRemovesTheNextComponent)
{
    RecordingComponent* x = make("x");
    RecordingComponent* y = make("y");
    container->add(x);
    container->add(y);
    // x's exit removes y mid-loop. y must still exit only once and be released only once.
    x->onExitHook = [&] { container->remove("y"); };
    log.clear();

    container->removeAll();
    EXPECT_TRUE(container->isEmpty());
    EXPECT_EQ(log, (std::vector<std::string> { "exit x", "exit y" }));
    EXPECT_EQ(y->retainCount(), 1u);
}

TEST_F(ComponentContainerTest, DestroyingTheContainerReleasesWithoutTellingTheComponents)
{
    LKComponentContainer* owned = new LKComponentContainer(kOwner);
    RecordingComponent* a = make("a");
    owned->add(a);
    log.clear();
    // Deleting calls no onExit and leaves the owner pointer set; only the reference is dropped.
    delete owned;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->getOwner(), kOwner);
    EXPECT_EQ(a->retainCount(), 1u);
}

} // namespace
