#include "RecordingScriptEngine.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;

namespace {

class Recorder : public LKObject {
public:
    Recorder(std::string name, std::vector<std::string>* log)
        : name(std::move(name))
        , log(log)
    {
    }
    void update(float) override { log->push_back(name); }
    void tick(float) { log->push_back(name + ".tick"); }

    std::string name;
    std::vector<std::string>* log;
};

class RecordingAction : public LKAction {
public:
    explicit RecordingAction(std::vector<std::string>* log)
        : log(log)
    {
    }
    void step(float) override { log->push_back("action"); }
    bool isDone() override { return false; }

    std::vector<std::string>* log;
};

// Each test gets a fresh director and lets it go at the end.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        director = LKDirector::sharedDirector();
    }

    void TearDown() override
    {
        director->release();
        LKPoolManager::purgePoolManager();
    }

    LKDirector* director = nullptr;
    std::vector<std::string> log;
};

TEST_F(DirectorTest, SharedDirectorIsMadeOnceWithItsServices)
{
    EXPECT_EQ(LKDirector::sharedDirector(), director);
    ASSERT_NE(director->getScheduler(), nullptr);
    ASSERT_NE(director->getActionManager(), nullptr);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(director->getWinSize().width, 0.0f);
    EXPECT_EQ(director->getWinSize().height, 0.0f);
    // The scheduler holds the action manager for its update.
    EXPECT_EQ(director->getActionManager()->retainCount(), 2u);
    EXPECT_FALSE(director->getScheduler()->isTargetPaused(director->getActionManager()));
}

TEST_F(DirectorTest, ActionsAdvanceBeforeEveryOtherUpdate)
{
    LKScheduler* scheduler = director->getScheduler();
    Recorder* lowest = new Recorder("lowest", &log);
    Recorder* zero = new Recorder("zero", &log);
    scheduler->scheduleUpdateForTarget(zero, 0, false);
    scheduler->scheduleUpdateForTarget(lowest, kLKPrioritySystem + 1, false);
    LKNode* target = new LKNode();
    RecordingAction* action = new RecordingAction(&log);
    director->getActionManager()->addAction(action, target, false);
    action->release();

    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "action", "lowest", "zero" }));

    director->getActionManager()->removeAllActionsFromTarget(target);
    scheduler->unscheduleAllForTarget(zero);
    scheduler->unscheduleAllForTarget(lowest);
    for (LKObject* object :
        { static_cast<LKObject*>(zero), static_cast<LKObject*>(lowest), static_cast<LKObject*>(target) })
        object->release();
}

TEST_F(DirectorTest, TimerMadeOutsideASchedulerEndsOnTheDirectorsScheduler)
{
    Recorder* recorder = new Recorder("r", &log);
    director->getScheduler()->scheduleSelector(schedule_selector(Recorder::tick), recorder, 0.0f, false);
    LKTimer* timer = new LKTimer();
    timer->initWithTarget(recorder, schedule_selector(Recorder::tick), 0.0f, 0, 0.0f);
    timer->update(0.1f);
    timer->update(0.1f);
    EXPECT_EQ(log, std::vector<std::string> { "r.tick" });
    // Its one repeat spent, it took the director's timer for the same selector with it.
    EXPECT_EQ(recorder->retainCount(), 1u);
    timer->release();
    recorder->release();
}

TEST_F(DirectorTest, SettingTheSchedulerOrActionManagerRetainsTheNewAndReleasesTheOld)
{
    LKScheduler* oldScheduler = director->getScheduler();
    oldScheduler->retain();
    LKScheduler* scheduler = new LKScheduler();
    director->setScheduler(scheduler);
    EXPECT_EQ(director->getScheduler(), scheduler);
    EXPECT_EQ(scheduler->retainCount(), 2u);
    EXPECT_EQ(oldScheduler->retainCount(), 1u);
    director->setScheduler(scheduler);
    EXPECT_EQ(scheduler->retainCount(), 2u);
    scheduler->release();
    oldScheduler->release();

    LKActionManager* manager = new LKActionManager();
    director->setActionManager(manager);
    EXPECT_EQ(director->getActionManager(), manager);
    EXPECT_EQ(manager->retainCount(), 2u);
    director->setActionManager(nullptr);
    EXPECT_EQ(director->getActionManager(), nullptr);
    EXPECT_EQ(manager->retainCount(), 1u);
    manager->release();
}

TEST_F(DirectorTest, WindowSizeInPixelsFollowsTheContentScaleFactor)
{
    director->setWinSize(LKSize(480, 320));
    EXPECT_EQ(director->getWinSize().width, 480.0f);
    EXPECT_EQ(director->getWinSize().height, 320.0f);
    EXPECT_EQ(director->getWinSizeInPixels().width, 480.0f);

    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getContentScaleFactor(), 2.0f);
    EXPECT_EQ(director->getWinSizeInPixels().width, 960.0f);
    EXPECT_EQ(director->getWinSizeInPixels().height, 640.0f);
    EXPECT_EQ(director->getWinSize().width, 480.0f);
}

TEST_F(DirectorTest, ReleasedDirectorIsMadeAgainOnNextUse)
{
    LKObject* target = new LKObject();
    director->getScheduler()->scheduleUpdateForTarget(target, 0, false);
    EXPECT_EQ(target->retainCount(), 2u);
    director->release();
    // Its scheduler went with it and let the target go.
    EXPECT_EQ(target->retainCount(), 1u);
    target->release();

    director = LKDirector::sharedDirector();
    ASSERT_NE(director, nullptr);
    EXPECT_NE(director->getScheduler(), nullptr);
}

} // namespace
