// Prints the cost per frame of the scene core: visiting a tree of nodes, adding and removing
// children, the scheduler with per-frame updates and timers, and the action manager stepping
// sequences, among them eased moves and fades.
#include "BenchTiming.h"
#include "lark.h"

#include <chrono>
#include <cstdio>
#include <vector>

using namespace lark;

namespace {

using namespace bench;

// Each of the children, scheduler and action benchmarks creates this many nodes, Tickers of each
// kind, or sequences.
constexpr int kCount = 10000;
// Every scheduler and action manager update gets this fixed step, so each timed frame advances
// 1/60 s of game time whatever the wall time.
constexpr float kFrameTime = 1.0f / 60.0f;

// Divides the total by the frame count and scales to microseconds: 0.2 s over 200 frames prints
// 1000.0 us/frame.
void report(const char* what, int frames, double seconds)
{
    printf("%-60s %5d frames %10.1f us/frame\n", what, frames, seconds * 1e6 / frames);
}

// Counts its per-frame updates and its timer calls.
class Ticker : public LKObject {
public:
    // Reached through scheduleUpdateForTarget in benchScheduler; elapsed sums the dt of both kinds
    // of call, so the counts can be set against game time.
    void update(float dt) override
    {
        ++updates;
        elapsed += dt;
    }
    // Reached through schedule_selector in benchScheduler, at the interval that Ticker was given.
    void tick(float dt)
    {
        ++ticks;
        elapsed += dt;
    }

    long updates = 0;
    long ticks = 0;
    float elapsed = 0;
};

// Moves its node along x: the work of a typical property action.
class Slide : public LKActionInterval {
public:
    // The new object is autoreleased, so the pool, not the caller, holds its first reference.
    static Slide* create(float duration, float distance)
    {
        auto* slide = new Slide();
        slide->initWithDuration(duration);
        slide->m_distance = distance;
        slide->autorelease();
        return slide;
    }

    // Records the x the node has when the action starts, so in a sequence the second slide begins
    // where the first one ended, and a slide of 100 followed by one of -100 brings the node back.
    void startWithTarget(LKNode* target) override
    {
        LKActionInterval::startWithTarget(target);
        m_startX = target->getPositionX();
    }
    // For t from 0 to 1 the node sits at the fraction t of the distance: with a start of 10, a
    // distance of 100 and t of 0.5, x is 60.
    void update(float t) override { m_pTarget->setPositionX(m_startX + m_distance * t); }

private:
    float m_startX = 0;
    float m_distance = 0;
};

void benchVisit()
{
    // The root, 99 branches of 100 leaves: 10,000 nodes.
    const int branches = 99;
    const int leaves = 100;
    const int frames = 200;
    // Made with new rather than create, so it is owned here and released explicitly at the end;
    // the branches and leaves are held by their parents.
    LKNode* root = new LKNode();
    std::vector<LKNode*> all;
    for (int i = 0; i < branches; ++i) {
        LKNode* branch = LKNode::create();
        branch->setPosition(LKPoint(static_cast<float>(i), 0));
        // Branch z orders are -1, 0 and 1, and leaf z orders -2 to 2, so every child list holds
        // mixed z orders from the start.
        root->addChild(branch, i % 3 - 1);
        all.push_back(branch);
        for (int j = 0; j < leaves; ++j) {
            LKNode* leaf = LKNode::create();
            leaf->setContentSize(LKSize(8, 8));
            leaf->setAnchorPoint(LKPoint(0.5f, 0.5f));
            branch->addChild(leaf, j % 5 - 2);
            all.push_back(leaf);
        }
    }
    // The one added is the root, which is not in all.
    printf("tree of %zu nodes\n", all.size() + 1);

    report("visit, nothing changed", frames, measure([&] {
        for (int f = 0; f < frames; ++f)
            root->visit();
    }));
    report("visit, every node moved (transform)", frames, measure([&] {
        for (int f = 0; f < frames; ++f) {
            for (LKNode* node : all)
                node->setRotation(static_cast<float>(f));
            root->visit();
        }
    }));
    // Reordering without changing the order: the sort walks an already sorted list.
    report("visit, every child reordered to its own z (sorted sort)", frames, measure([&] {
        for (int f = 0; f < frames; ++f) {
            for (LKNode* node : all)
                node->setZOrder(node->getZOrder());
            root->visit();
        }
    }));
    report("visit, every node moved and given a new z (transform, sort)", frames, measure([&] {
        for (int f = 0; f < frames; ++f) {
            int k = f;
            for (LKNode* node : all) {
                node->setRotation(static_cast<float>(f));
                // z runs from -5 to 5, and k starts at the frame number, so each frame deals a
                // different pattern: on frame 0 the first three nodes get -5, 2 and -2.
                node->setZOrder((k++ * 7) % 11 - 5);
            }
            root->visit();
        }
    }));
    root->release();
    LKPoolManager::sharedPoolManager()->pop();
}

void benchChildren()
{
    const int frames = 20;
    // The parent and the children are made with new, so the references held here keep each child
    // alive through removeChild with cleanup, ready to be added again on the next frame.
    LKNode* parent = new LKNode();
    std::vector<LKNode*> nodes(kCount);
    for (LKNode*& node : nodes)
        node = new LKNode();

    report("add 10,000 children, remove each, last first", frames, measure([&] {
        for (int f = 0; f < frames; ++f) {
            for (LKNode* node : nodes)
                parent->addChild(node);
            // Removes the children in the reverse of the order they were added.
            for (int i = kCount - 1; i >= 0; --i)
                parent->removeChild(nodes[i], true);
        }
    }));
    report("add 10,000 children, remove each, first first", frames, measure([&] {
        for (int f = 0; f < frames; ++f) {
            for (LKNode* node : nodes)
                parent->addChild(node);
            for (LKNode* node : nodes)
                parent->removeChild(node, true);
        }
    }));
    report("add 10,000 children, remove all", frames, measure([&] {
        for (int f = 0; f < frames; ++f) {
            for (LKNode* node : nodes)
                parent->addChild(node);
            parent->removeAllChildren();
        }
    }));
    // Drops the references taken with new; every timed pass ends with the children removed, so the
    // parent no longer holds any of them.
    for (LKNode* node : nodes)
        node->release();
    parent->release();
    LKPoolManager::sharedPoolManager()->pop();
}

void benchScheduler()
{
    const int frames = 600;
    LKScheduler* scheduler = new LKScheduler();
    std::vector<Ticker*> updated(kCount);
    std::vector<Ticker*> timed(kCount);
    for (int i = 0; i < kCount; ++i) {
        updated[i] = new Ticker();
        // Update priorities run from -3 to 3, so the scheduler handles several priorities at once;
        // false leaves each target unpaused.
        scheduler->scheduleUpdateForTarget(updated[i], i % 7 - 3, false);
        timed[i] = new Ticker();
        // Intervals from one frame to a quarter second, so some timers fire every frame and
        // others wait.
        const float interval = static_cast<float>(i % 16) / 60.0f;
        // Repeats forever, with no delay and not paused: i % 16 of 0 gives an interval of 0, and
        // 15 gives 15/60 s, a quarter second.
        scheduler->scheduleSelector(
            schedule_selector(Ticker::tick), timed[i], interval, kLKRepeatForever, 0.0f, false);
    }
    report("scheduler, 10,000 updates and 10,000 timers", frames, measure([&] {
        for (int f = 0; f < frames; ++f)
            scheduler->update(kFrameTime);
    }));
    // Sums the counts over all Tickers, showing how much work the timed frames actually did.
    long updates = 0;
    long ticks = 0;
    for (int i = 0; i < kCount; ++i) {
        updates += updated[i]->updates;
        ticks += timed[i]->ticks;
    }
    printf("  (%ld updates, %ld timer calls)\n", updates, ticks);
    // Removes every scheduled entry before the Tickers are released, so the scheduler holds no
    // pointer to a freed target.
    scheduler->unscheduleAll();
    for (int i = 0; i < kCount; ++i) {
        updated[i]->release();
        timed[i]->release();
    }
    scheduler->release();
}

void benchActions()
{
    const int frames = 600;
    LKActionManager* manager = new LKActionManager();
    std::vector<LKNode*> nodes(kCount);
    for (LKNode*& node : nodes)
        node = new LKNode();

    // Endless: every frame steps every sequence, and each restarts its sequence now and then.
    for (int i = 0; i < kCount; ++i) {
        // Slide lengths run from 0.25 s to 1.125 s in steps of 0.125 s, so sequences end on
        // different frames and restart out of step.
        const float length = 0.25f + static_cast<float>(i % 8) * 0.125f;
        LKSequence* sequence = LKSequence::create(
            Slide::create(length, 100), LKDelayTime::create(0.125f), Slide::create(length, -100), nullptr);
        // LKRepeatForever restarts the sequence whenever it ends, so these actions never finish.
        manager->addAction(LKRepeatForever::create(sequence), nodes[i], false);
    }
    // Drains the pool before timing, so the release of the autoreleased actions falls outside the
    // measured frames.
    LKPoolManager::sharedPoolManager()->pop();
    report("action manager, 10,000 endless sequences", frames, measure([&] {
        for (int f = 0; f < frames; ++f)
            manager->update(kFrameTime);
    }));
    manager->removeAllActions();

    // Finite: 10,000 sequences of three actions run to their end and are dropped.
    int finiteFrames = 0;
    for (int i = 0; i < kCount; ++i) {
        LKSequence* sequence = LKSequence::create(
            Slide::create(1.0f, 50), LKDelayTime::create(0.5f), Slide::create(1.0f, -50), nullptr);
        manager->addAction(sequence, nodes[i], false);
    }
    LKPoolManager::sharedPoolManager()->pop();
    const double seconds = measure([&] {
        // Every finite sequence lasts 1 + 0.5 + 1 = 2.5 s, so all end together after about 150
        // updates at 1/60 s, and watching nodes[0] alone tells when the run is over; finiteFrames
        // then gives the report its frame count.
        while (manager->numberOfRunningActionsInTarget(nodes[0]) > 0) {
            manager->update(kFrameTime);
            ++finiteFrames;
        }
    });
    report("action manager, 10,000 sequences run to their end", finiteFrames, seconds);

    // The engine's own actions: each node runs an eased move, then a fade, endlessly.
    for (int i = 0; i < kCount; ++i) {
        LKSequence* sequence = LKSequence::create(
            LKEaseInOut::create(
                LKMoveBy::create(0.5f + static_cast<float>(i % 4) * 0.125f, LKPoint(100, 20)), 2),
            LKFadeTo::create(0.25f, 64), nullptr);
        // Each sequence is a move of 0.5 to 0.875 s eased with 2, then a fade to opacity 64 over
        // 0.25 s.
        manager->addAction(LKRepeatForever::create(sequence), nodes[i], false);
    }
    LKPoolManager::sharedPoolManager()->pop();
    report("action manager, 10,000 sequences of an eased move and a fade", frames, measure([&] {
        for (int f = 0; f < frames; ++f)
            manager->update(kFrameTime);
    }));
    manager->removeAllActions();

    // The manager is released first, while the nodes it was given are still alive.
    manager->release();
    for (LKNode* node : nodes)
        node->release();
}

} // namespace

int main()
{
    LKPoolManager::sharedPoolManager()->push();
    mxGLMatrixMode(GL_MODELVIEW);

    benchVisit();
    benchChildren();
    benchScheduler();
    benchActions();

    LKPoolManager::purgePoolManager();
    mxGLFreeAll();
    return 0;
}
