#pragma once
// Runs actions on a node through an action manager with a fixed frame time, as the director would.

#include "actions/LKActionManager.h"
#include "base/LKAutoreleasePool.h"
#include "scene/LKNode.h"

#include <gtest/gtest.h>

namespace lark::testing {

class FrameRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        manager = new LKActionManager();
        node = new LKNode();
    }

    void TearDown() override
    {
        manager->release();
        LKPoolManager::purgePoolManager();
        node->release();
    }

    void run(LKAction* action, LKNode* target = nullptr)
    {
        manager->addAction(action, target ? target : node, false);
    }

    // One frame: the manager steps every action once, then the frame's autoreleased objects go.
    void frame(float dt = 0.25f)
    {
        manager->update(dt);
        LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    }

    void frames(int count, float dt = 0.25f)
    {
        for (int i = 0; i < count; ++i)
            frame(dt);
    }

    unsigned int running(LKNode* target = nullptr)
    {
        return manager->numberOfRunningActionsInTarget(target ? target : node);
    }

    LKActionManager* manager = nullptr;
    LKNode* node = nullptr;
};

} // namespace lark::testing
