#pragma once
// The engine's process-wide objects as a fresh process has them. Test programs run every test in one
// process (as under a debugger), so what one test leaves in them must not reach the next.

#include "base/LKAutoreleasePool.h"
#include "base/LKNotificationCenter.h"
#include "platform/EAGLView.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKEGLView.h"
#include "render/LKShaderCache.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKConfiguration.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"
#include "scene/LKScriptSupport.h"

namespace lark::testing {

// The director, its scene and what it caches go as at the end of a game. Nothing cached in the GL
// state cache holds afterwards: the next test may draw in another context.
inline void releaseSharedEngine()
{
    // The running scene leaves first: scheduled nodes in it (particles, armatures) hold the scheduler,
    // so releasing the director alone would leave them in a cycle.
    LKScene* running = LKDirector::sharedDirector()->getRunningScene();
    if (running && running->isRunning()) {
        running->onExit();
        running->cleanup();
    }
    LKDirector::sharedDirector()->release();
    LKPoolManager::purgePoolManager();
    LKScriptEngineManager::purgeSharedManager();
    LKDirectorCaller::destroy();
    LKConfiguration::purgeConfiguration();
    LKNotificationCenter::purgeNotificationCenter();
    LKTextureCache::purgeSharedTextureCache();
    LKShaderCache::purgeSharedShaderCache();
    lkGLInvalidateStateCache();
}

// The GL view is made once per process, sized by the surface view of that moment, and keeps what
// tests set on it: it takes the shared surface view's size again, with no design policy and scale
// 1, and hears its touches. Nothing without a shared surface view.
inline void resetGLView()
{
    EAGLView* surfaceView = EAGLView::sharedEGLView();
    if (!surfaceView)
        return;
    LKEGLView* view = LKEGLView::sharedOpenGLView();
    const float width = static_cast<float>(surfaceView->getWidth());
    const float height = static_cast<float>(surfaceView->getHeight());
    view->setFrameSize(width, height);
    view->setDesignResolutionSize(width, height, kResolutionUnKnown);
    surfaceView->setTouchSink(view);
}

} // namespace lark::testing
