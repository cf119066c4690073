/*
 * Tests LKObject reference counting and the autorelease pool manager. Probe objects bump a shared
 * counter when destroyed, so each test can check exactly which pop, purge or release destroyed
 * them. The fixture pushes a pool before each test, which becomes the bottom pool, and purges the
 * pool manager and the script engine manager afterwards. Counts are checked on both sides: the
 * object's retain and autorelease counts and the pool's entry count.
 */
#include "RecordingScriptEngine.h"
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;

namespace {

// Counts destructions so tests can see exactly when a drain or release destroys.
class ObjectProbe : public LKObject {
public:
    explicit ObjectProbe(int* destroyed) : m_destroyed(destroyed) {}
    ~ObjectProbe() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

// Autoreleases a fresh object from its destructor, as engine objects sometimes do.
class ChainProbe : public LKObject {
public:
    ChainProbe(int* destroyed) : m_destroyed(destroyed) {}
    ~ChainProbe() override { (new ObjectProbe(m_destroyed))->autorelease(); }

private:
    int* m_destroyed;
};

class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override
    {
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }
};

TEST_F(ObjectTest, IdsRiseByOneAndCountsStartAtOne)
{
    LKObject* first = new LKObject();
    LKObject* second = new LKObject();
    // Each new object takes the next id.
    EXPECT_EQ(second->m_uID, first->m_uID + 1);
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(first->autoreleaseCount(), 0u);
    EXPECT_EQ(first->m_nScriptID, 0);
    // A retain count of one is a single reference, and one retain makes it shared.
    EXPECT_TRUE(first->isSingleReference());
    first->retain();
    EXPECT_FALSE(first->isSingleReference());
    first->release();
    first->release();
    second->release();
}

TEST_F(ObjectTest, DrainDestroysEachAutoreleasedObjectOnce)
{
    int destroyed = 0;
    ObjectProbe* lone = new ObjectProbe(&destroyed);
    lone->autorelease();
    EXPECT_EQ(lone->retainCount(), 1u);
    EXPECT_EQ(lone->autoreleaseCount(), 1u);

    ObjectProbe* kept = new ObjectProbe(&destroyed);
    kept->autorelease();
    kept->retain();

    ObjectProbe* twice = new ObjectProbe(&destroyed);
    twice->retain();
    twice->autorelease();
    twice->autorelease();
    EXPECT_EQ(twice->autoreleaseCount(), 2u);
    // Four pool entries: one each for lone and kept, and two for twice.
    EXPECT_EQ(LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->count(), 4u);

    LKPoolManager::sharedPoolManager()->pop();
    // The drain releases each entry once: lone drops to zero, twice goes from 2 to 0, and kept
    // falls from 2 to 1 and survives.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(kept->retainCount(), 1u);
    EXPECT_EQ(kept->autoreleaseCount(), 0u);
    kept->release();
    EXPECT_EQ(destroyed, 3);
}

TEST_F(ObjectTest, ObjectAutoreleasedDuringDrainIsReleasedBySameDrain)
{
    int destroyed = 0;
    (new ChainProbe(&destroyed))->autorelease();
    LKPoolManager::sharedPoolManager()->pop();
    // The probe autoreleased from ChainProbe's destructor joins the pool being drained and is
    // released by that same pop, which leaves the pool empty.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->count(), 0u);
}

TEST_F(ObjectTest, PopKeepsBottomPoolAndDropsUpperOnes)
{
    LKPoolManager* manager = LKPoolManager::sharedPoolManager();
    LKAutoreleasePool* bottom = manager->getCurAutoreleasePool();
    // Popping the only pool drains it but keeps it current.
    manager->pop();
    EXPECT_EQ(manager->getCurAutoreleasePool(), bottom);
    EXPECT_EQ(manager->poolCount(), 1u);

    manager->push();
    LKAutoreleasePool* second = manager->getCurAutoreleasePool();
    manager->push();
    int destroyed = 0;
    (new ObjectProbe(&destroyed))->autorelease();
    // Popping the top pool destroys its object and makes the pool below current again.
    manager->pop();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(manager->poolCount(), 2u);
    EXPECT_EQ(manager->getCurAutoreleasePool(), second);
}

TEST_F(ObjectTest, AutoreleaseWithoutPoolPushesOne)
{
    LKPoolManager::purgePoolManager();
    int destroyed = 0;
    (new ObjectProbe(&destroyed))->autorelease();
    // Autoreleasing with no pool creates the manager with a single pool, and purging drains it.
    EXPECT_EQ(LKPoolManager::sharedPoolManager()->poolCount(), 1u);
    LKPoolManager::purgePoolManager();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectTest, DestroyedAutoreleasedObjectLeavesNoEntry)
{
    LKObject* object = new LKObject();
    object->retain();
    object->autorelease();
    LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool();
    EXPECT_EQ(pool->count(), 1u);
    // The object is destroyed while still listed, and its entry leaves the pool with it, so the
    // pool count drops to 0 before any drain.
    object->release();
    object->release(); // one release too many: the object dies before the drain
    EXPECT_EQ(pool->count(), 0u);
}

TEST_F(ObjectTest, CopyOfUncopyableClassIsNull)
{
    LKObject* object = new LKObject();
    // A plain LKObject has no copy, and equality is identity.
    EXPECT_EQ(object->copy(), nullptr);
    EXPECT_TRUE(object->isEqual(object));
    LKObject* other = new LKObject();
    EXPECT_FALSE(object->isEqual(other));
    other->release();
    object->release();
}

TEST_F(ObjectTest, DestructorTellsEngineOnlyAboutObjectsScriptsHaveSeen)
{
    auto* engine = lark::testing::RecordingScriptEngine::install();
    LKObject* unseen = new LKObject();
    unseen->release();
    EXPECT_TRUE(engine->forgottenObjects.empty());

    LKObject* seen = new LKObject();
    // Giving the object a script id makes its destructor report it to the engine.
    seen->m_nScriptID = static_cast<int>(seen->m_uID);
    seen->release();
    ASSERT_EQ(engine->forgottenObjects.size(), 1u);
    EXPECT_EQ(engine->forgottenObjects[0], seen);
}

} // namespace
