#pragma once
// A window with the 2D projection and a running scene, for tests that drive touches by hand.
// Fingers are placed in GL points (y upward); time moves only when a test steps the scheduler.

#include "RecordingScriptEngine.h"

#include "base/LKAutoreleasePool.h"
#include "base/LKSet.h"
#include "base/mxmath/mxGLMatrix.h"
#include "platform/LKDevice.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"
#include "scene/LKScheduler.h"
#include "scene/LKTouch.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace lark::testing {

class TouchFixture : public ::testing::Test {
protected:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;

    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        engine = RecordingScriptEngine::install();
        director = LKDirector::sharedDirector();
        director->setWinSize(LKSize(kWidth, kHeight));
        mxMat4 ortho;
        mxMat4OrthographicProjection(&ortho, 0, kWidth, 0, kHeight, -1024, 1024);
        mxGLMatrixMode(GL_PROJECTION);
        mxGLLoadIdentity();
        mxGLMultMatrix(&ortho);
        mxGLMatrixMode(GL_MODELVIEW);
        mxGLLoadIdentity();
        // 163 dots per inch: a scroll starts after a drag of 7.13 points.
        LKDevice::setScreenMetrics(1.0f, kLKUserInterfaceIdiomPhone);
        LKDevice::resetDPI();

        scene = LKScene::create();
        scene->retain();
        scene->onEnter();
        event = new LKEvent();
    }

    void TearDown() override
    {
        if (scene->isRunning())
            scene->onExit();
        scene->cleanup();
        scene->release();
        event->release();
        for (LKTouch* touch : fingers)
            touch->release();
        LKDevice::setScreenMetrics(2.0f, kLKUserInterfaceIdiomPhone);
        LKDevice::resetDPI();
        director->release();
        mxGLFreeAll();
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }

    // A finger in slot id at GL point (x, y).
    LKTouch* finger(int id, float x, float y)
    {
        LKTouch* touch = new LKTouch();
        touch->setTouchInfo(id, x, kHeight - y);
        fingers.push_back(touch);
        return touch;
    }

    static void moveTo(LKTouch* touch, float x, float y)
    {
        touch->setTouchInfo(touch->getID(), x, kHeight - y);
    }

    static LKSet* setOf(std::initializer_list<LKTouch*> touches)
    {
        LKSet* set = LKSet::create();
        for (LKTouch* touch : touches)
            set->addObject(touch);
        return set;
    }

    // Through the scene, as the touch dispatcher hands touches over.
    void began(LKTouch* touch) { scene->lkTouchesBegan(setOf({ touch }), event); }
    void moved(LKTouch* touch, float x, float y)
    {
        moveTo(touch, x, y);
        scene->lkTouchesMoved(setOf({ touch }), event);
    }
    void ended(LKTouch* touch) { scene->lkTouchesEnded(setOf({ touch }), event); }
    void cancelled(LKTouch* touch) { scene->lkTouchesCancelled(setOf({ touch }), event); }

    void advance(float seconds, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            director->getScheduler()->update(seconds);
    }

    RecordingScriptEngine* engine = nullptr;
    LKDirector* director = nullptr;
    LKScene* scene = nullptr;
    LKEvent* event = nullptr;
    std::vector<LKTouch*> fingers;
};

} // namespace lark::testing
