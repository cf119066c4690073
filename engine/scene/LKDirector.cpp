/*
 * Drives the engine's frames and owns the objects a frame needs: a scheduler that also ticks the
 * action manager, touch and keypad dispatchers, an accelerometer, a stack of scenes and an
 * optional notification node. The scene calls only record the next scene. drawScene switches to it
 * at the start of the next frame, after the scheduler has run, then visits the running scene,
 * flushes gathered quads, draws statistics and presents. Settings come from the shared
 * configuration at init and again for each file it loads. end only sets a flag; the display-link
 * subclass's mainLoop then purges the director, the caches in kPurgeOrder and the view, and
 * releases the director.
 */
#include "scene/LKDirector.h"

#include "actions/LKActionManager.h"
#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKFileUtils.h"
#include "base/LKNotificationCenter.h"
#include "base/mxmath/mxGLMatrix.h"
#include "base/mxmath/mxMat4.h"
#include "base/mxmath/mxVec3.h"
#include "nodes/LKBMFontConfiguration.h"
#include "nodes/LKLabelAtlas.h"
#include "nodes/LKLabelBMFont.h"
#include "platform/LKAccelerometer.h"
#include "platform/LKApplication.h"
#include "platform/LKEGLView.h"
#include "platform/LKImage.h"
#include "platform/LKUserDefault.h"
#include "render/LKAnimationCache.h"
#include "render/LKDrawingPrimitives.h"
#include "render/LKShaderCache.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKConfiguration.h"
#include "scene/LKKeypadDispatcher.h"
#include "scene/LKScene.h"
#include "scene/LKScheduler.h"
#include "scene/LKTouchDispatcher.h"
#include "scene/LKTransition.h"
#include "scene/lkFPSImages.h"

#include <GLES2/gl2.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <typeinfo>

namespace lark {

// Read by showStats, which resets it on each of its calls, so the figure shown covers one frame.
unsigned int g_uNumberOfDraws = 0;

namespace {

LKDirector* s_sharedDirector = nullptr;

// Four frames a second while paused: the view still redraws, but the scheduler is not updated.
constexpr double kPausedAnimationInterval = 1.0 / 4;

// The statistics glyph texture's key in the texture cache.
constexpr const char* kFPSImagesKey = "lk_fps_images";

// The process-wide caches and singletons a purged director takes with it, in this order. The
// bitmap-font configurations go first, then the drawing primitives.
void (*const kPurgeOrder[])() = {
    &FNTConfigRemoveCache,
    &lkDrawFree,
    &LKAnimationCache::purgeSharedAnimationCache,
    &LKSpriteFrameCache::purgeSharedSpriteFrameCache,
    &LKTextureCache::purgeSharedTextureCache,
    &LKShaderCache::purgeSharedShaderCache,
    &LKFileUtils::purgeFileUtils,
    &LKConfiguration::purgeConfiguration,
    &LKUserDefault::purgeSharedUserDefault,
    &LKNotificationCenter::purgeNotificationCenter,
    &lkGLInvalidateStateCache,
};

bool isTransitionScene(LKScene* scene)
{
    // Transitions are told apart by their dynamic type, so subclasses of LKTransitionScene count
    // too.
    return dynamic_cast<LKTransitionScene*>(scene) != nullptr;
}

// Seconds from one time of day to another.
double secondsBetween(const lk_timeval& from, const lk_timeval& to)
{
    // The microsecond difference may be negative; for example, from 10 s 900000 us to 11 s 100000
    // us gives 1 + (-800000 / 1000000) = 0.2 seconds.
    return static_cast<double>(to.tv_sec - from.tv_sec)
        + static_cast<double>(to.tv_usec - from.tv_usec) / 1000000.0;
}

// projection x modelview, the tops of the stacks.
void currentTransform(mxMat4* transform)
{
    // Read from the matrix stacks at call time, so a conversion made inside a node's visit uses
    // that node's modelview, not the screen's.
    mxMat4 projection, modelview;
    mxGLGetMatrix(GL_PROJECTION, &projection);
    mxGLGetMatrix(GL_MODELVIEW, &modelview);
    mxMat4Multiply(transform, &projection, &modelview);
}

} // namespace

LKDirector* LKDirector::sharedDirector()
{
    if (!s_sharedDirector) {
        // The shared director is always the display-link kind; init's result is not checked.
        s_sharedDirector = new LKDisplayLinkDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

LKDirector::LKDirector()
    : m_pScheduler(nullptr)
    , m_pActionManager(nullptr)
    , m_pTouchDispatcher(nullptr)
    , m_pKeypadDispatcher(nullptr)
    , m_pAccelerometer(nullptr)
    , m_fDeltaTime(0)
    , m_bEnableTouchMove(true)
    , m_bPurgeDirectorInNextLoop(false)
    , m_pobOpenGLView(nullptr)
    , m_dAnimationInterval(1.0 / 60)
    , m_dOldAnimationInterval(1.0 / 60)
    , m_bDisplayStats(false)
    , m_fAccumDt(0)
    , m_fFrameRate(0)
    , m_pFPSLabel(nullptr)
    , m_pSPFLabel(nullptr)
    , m_pDrawsLabel(nullptr)
    , m_bPaused(false)
    , m_uTotalFrames(0)
    , m_uFrames(0)
    , m_fSecondsPerFrame(0)
    , m_pRunningScene(nullptr)
    , m_pNextScene(nullptr)
    , m_bSendCleanupToScene(false)
    , m_pobScenesStack(nullptr)
    , m_tLastUpdate { 0, 0 }
    , m_bNextDeltaTimeZero(false)
    , m_eProjection(kLKDirectorProjectionDefault)
    , m_fContentScaleFactor(1.0f)
    , m_pNotificationNode(nullptr)
{
}

LKDirector::~LKDirector()
{
    // The view would otherwise hand touches to a dispatcher that is gone.
    if (m_pobOpenGLView)
        m_pobOpenGLView->setTouchDelegate(nullptr);

    releaseStatsLabels();
    // Each held object is released once; the accelerometer is owned outright and deleted instead.
    for (LKObject* object : { static_cast<LKObject*>(m_pRunningScene),
             static_cast<LKObject*>(m_pNotificationNode), static_cast<LKObject*>(m_pobScenesStack),
             static_cast<LKObject*>(m_pScheduler), static_cast<LKObject*>(m_pActionManager),
             static_cast<LKObject*>(m_pTouchDispatcher), static_cast<LKObject*>(m_pKeypadDispatcher) }) {
        if (object)
            object->release();
    }
    delete m_pAccelerometer;

    // Pops the pool pushed by init, then drops the pool manager itself.
    LKPoolManager::sharedPoolManager()->pop();
    LKPoolManager::purgePoolManager();

    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

bool LKDirector::init()
{
    // Runs with no view and no scheduler yet: the no-argument overload stores the frame interval
    // without starting the frame driver, and it only records a named projection.
    setDefaultValues();

    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pNotificationNode = nullptr;
    m_pobScenesStack = new LKArray();
    m_uTotalFrames = m_uFrames = 0;
    m_fAccumDt = 0;
    m_fFrameRate = 0;
    m_pFPSLabel = m_pSPFLabel = m_pDrawsLabel = nullptr;
    m_tLastUpdate = lk_timeval { 0, 0 };
    m_fSecondsPerFrame = 0;
    m_bPaused = false;
    m_bPurgeDirectorInNextLoop = false;
    m_obWinSizeInPoints = LKSizeZero;
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;

    m_pScheduler = new LKScheduler();
    m_pActionManager = new LKActionManager();
    // The action manager is updated through the scheduler at system priority, so paused frames
    // stop actions as well.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kLKPrioritySystem, false);
    m_pTouchDispatcher = new LKTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new LKKeypadDispatcher();
    m_pAccelerometer = new LKAccelerometer();

    // The pool the frame loop drains after every frame.
    LKPoolManager::sharedPoolManager()->push();

    m_bEnableTouchMove = true;
    return true;
}

unsigned int LKDirector::getClassTypeInfo()
{
    // Hashed once from the type's name on the first call; every later call returns the same id.
    static const unsigned int id = getHashCodeByString(typeid(LKDirector).name());
    return id;
}

// Services

void LKDirector::setScheduler(LKScheduler* scheduler)
{
    // Returning on the same object avoids releasing what is kept; a new one is retained before the
    // old one is released.
    if (m_pScheduler == scheduler)
        return;
    if (scheduler)
        scheduler->retain();
    if (m_pScheduler)
        m_pScheduler->release();
    m_pScheduler = scheduler;
}

void LKDirector::setActionManager(LKActionManager* actionManager)
{
    if (m_pActionManager == actionManager)
        return;
    if (actionManager)
        actionManager->retain();
    if (m_pActionManager)
        m_pActionManager->release();
    m_pActionManager = actionManager;
}

void LKDirector::setTouchDispatcher(LKTouchDispatcher* touchDispatcher)
{
    if (m_pTouchDispatcher == touchDispatcher)
        return;
    if (touchDispatcher)
        touchDispatcher->retain();
    if (m_pTouchDispatcher)
        m_pTouchDispatcher->release();
    m_pTouchDispatcher = touchDispatcher;
    // The view sends touches to whichever dispatcher was set last, null included.
    if (m_pobOpenGLView)
        m_pobOpenGLView->setTouchDelegate(touchDispatcher);
}

void LKDirector::setKeypadDispatcher(LKKeypadDispatcher* keypadDispatcher)
{
    // Retained before the old one goes, so setting the current dispatcher again keeps it.
    if (keypadDispatcher)
        keypadDispatcher->retain();
    if (m_pKeypadDispatcher)
        m_pKeypadDispatcher->release();
    m_pKeypadDispatcher = keypadDispatcher;
}

void LKDirector::setAccelerometer(LKAccelerometer* accelerometer)
{
    // The same pointer returns early, because deleting it here would leave the field pointing at
    // freed memory. Otherwise the director takes the passed accelerometer over, and a later set or
    // the destructor deletes it.
    if (m_pAccelerometer == accelerometer)
        return;
    delete m_pAccelerometer;
    m_pAccelerometer = accelerometer;
}

void LKDirector::setDefaultValues()
{
    // With no key set, every setting applies in its init form.
    applySettings(nullptr);
}

void LKDirector::setDefaultValues(const std::set<std::string>& namedKeys)
{
    // Only keys in the set apply; an empty set applies none.
    applySettings(&namedKeys);
}

void LKDirector::applySettings(const std::set<std::string>* namedKeys)
{
    LKConfiguration* configuration = LKConfiguration::sharedConfiguration();
    // A file loaded later changes only what it names; the settings made since stay.
    auto applies = [namedKeys](const char* key) { return !namedKeys || namedKeys->count(key) != 0; };

    if (applies("lark.fps")) {
        // Example: lark.fps 30 gives 1/30 ≈ 0.0333 s. Zero, negative, NaN or infinite rates fall
        // back to 60, an interval of 1/60.
        double fps = configuration->getNumber("lark.fps", 60);
        // A rate that is not a positive number would give the frame driver no interval to keep.
        if (!(fps > 0) || !std::isfinite(fps))
            fps = 60;
        const double interval = 1.0 / fps;
        m_dOldAnimationInterval = interval;
        // Init has no frame driver to tell yet. Later the driver is told, unless paused: then
        // resuming goes to the new rate.
        if (!namedKeys)
            m_dAnimationInterval = interval;
        else if (!m_bPaused)
            setAnimationInterval(interval);
    }

    // Statistics need labels; until setOpenGLView builds them, showStats only keeps the figures.
    if (applies("lark.display_fps"))
        setDisplayStats(configuration->getBool("lark.display_fps", false));

    // Settings that name no projection leave the one in force (the host may have set another than
    // the default); one that is named is applied at once, so that render textures and grids, which
    // set the projection by its kind, draw as the screen does.
    const char* projectionText
        = applies("lark.gl.projection") ? configuration->getCString("lark.gl.projection", nullptr) : nullptr;
    if (projectionText) {
        const std::string projection = projectionText;
        lkDirectorProjection kind = m_eProjection;
        // Names other than 3d, 2d and custom leave the kind unchanged, so nothing is applied.
        if (projection == "3d")
            kind = kLKDirectorProjection3D;
        else if (projection == "2d")
            kind = kLKDirectorProjection2D;
        else if (projection == "custom")
            kind = kLKDirectorProjectionCustom;
        // Without a view, setProjection would skip the viewport, so only the kind is stored;
        // setOpenGLView later applies it through setGLDefaultValues.
        if (kind != m_eProjection && m_pobOpenGLView)
            setProjection(kind);
        else
            m_eProjection = kind;
    }

    if (applies("lark.texture.pixel_format_for_png")) {
        // A missing entry reads as rgba8888; unknown names leave the current default format.
        const std::string pixelFormat
            = configuration->getCString("lark.texture.pixel_format_for_png", "rgba8888");
        if (pixelFormat == "rgba8888")
            LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA8888);
        else if (pixelFormat == "rgba4444")
            LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA4444);
        else if (pixelFormat == "rgba5551")
            LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGB5A1);
    }

    if (applies("lark.texture.pvrv2_has_alpha_premultiplied"))
        LKTexture2D::PVRImagesHavePremultipliedAlpha(
            configuration->getBool("lark.texture.pvrv2_has_alpha_premultiplied", false));

    // Quad gathering is on unless the setting turns it off.
    if (applies("lark.gl.gather_quads"))
        lkGLSetQuadGathering(configuration->getBool("lark.gl.gather_quads", true));
}

void LKDirector::setOpenGLView(LKEGLView* openGLView)
{
    // A null view, or the one already set, changes nothing, the GPU info included.
    if (!openGLView || openGLView == m_pobOpenGLView)
        return;

    LKConfiguration* configuration = LKConfiguration::sharedConfiguration();
    // Needs the view's GL context to be current; each new view refreshes the gl entries and prints
    // them.
    configuration->gatherGPUInfo();
    configuration->dumpInfo();

    if (m_pobOpenGLView)
        m_pobOpenGLView->setTouchDelegate(nullptr);
    m_pobOpenGLView = openGLView;
    // The window size is taken before the labels and the projection are made, since the projection
    // reads it.
    m_obWinSizeInPoints = openGLView->getDesignResolutionSize();

    createStatsLabel();
    setGLDefaultValues();

    // The dispatcher may be null; the view then gets no delegate.
    openGLView->setTouchDelegate(m_pTouchDispatcher);
    if (m_pTouchDispatcher)
        m_pTouchDispatcher->setDispatchEvents(true);
}

// Scene stack

void LKDirector::runWithScene(LKScene* scene)
{
    if (!scene)
        return;
    // The scene becomes the running one only at the next drawn frame.
    pushScene(scene);
    startAnimation();
}

void LKDirector::pushScene(LKScene* scene)
{
    if (!scene)
        return;
    // Without cleanup, setNextScene exits the covered scene but does not clean it up, so it can
    // run again when popped back to.
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(scene);
    m_pNextScene = scene;
}

void LKDirector::replaceScene(LKScene* scene)
{
    unsigned int depth = m_pobScenesStack->count();
    // An empty stack has nothing to replace; a first scene goes through runWithScene or pushScene.
    if (!scene || depth == 0)
        return;
    m_bSendCleanupToScene = true;
    // The replaced scene leaves the stack now but stays running until the switch, where it is
    // cleaned up.
    m_pobScenesStack->replaceObjectAtIndex(depth - 1, scene);
    m_pNextScene = scene;
}

void LKDirector::popScene()
{
    if (m_pobScenesStack->count() == 0)
        return;
    m_pobScenesStack->removeLastObject();
    // Popping the last scene ends the director instead of switching.
    if (m_pobScenesStack->count() == 0) {
        // The popped scene may be gone already; the purge comes before any switch.
        m_pNextScene = nullptr;
        end();
    } else {
        m_bSendCleanupToScene = true;
        m_pNextScene = static_cast<LKScene*>(m_pobScenesStack->lastObject());
    }
}

void LKDirector::popToRootScene()
{
    popToSceneStackLevel(1);
}

void LKDirector::popToSceneStackLevel(int level)
{
    // Level 0 ends the director; negative levels, or levels at or above the depth, change nothing.
    if (level == 0) {
        end();
        return;
    }
    unsigned int depth = m_pobScenesStack->count();
    if (level < 0 || static_cast<unsigned int>(level) >= depth)
        return;

    // Example: depth 3 and level 1 pops two scenes, the top one first, and the root becomes the
    // next scene.
    while (m_pobScenesStack->count() > static_cast<unsigned int>(level)) {
        LKScene* top = static_cast<LKScene*>(m_pobScenesStack->lastObject());
        // Only a scene that is on stage gets the exit calls; every popped scene is cleaned up.
        if (top->isRunning()) {
            top->onExitTransitionDidStart();
            top->onExit();
        }
        top->cleanup();
        m_pobScenesStack->removeLastObject();
    }
    m_pNextScene = static_cast<LKScene*>(m_pobScenesStack->lastObject());
    m_bSendCleanupToScene = false;
}

void LKDirector::end()
{
    // Deferred: mainLoop purges at its next call, so the current frame finishes with everything
    // still alive.
    m_bPurgeDirectorInNextLoop = true;
}

unsigned int LKDirector::getSceneStackDepth() const
{
    return m_pobScenesStack->count();
}

void LKDirector::setNextScene()
{
    LKScene* next = m_pNextScene;
    if (!next)
        return;
    // The scenes' callbacks may change the stack, which may hold the only other reference.
    next->retain();

    // Both kinds are read before any callback runs, so they describe the scenes as they were when
    // the switch began.
    bool runningIsTransition = isTransitionScene(m_pRunningScene);
    bool newIsTransition = isTransitionScene(next);

    // An incoming transition leaves the running scene untouched here. Otherwise the running scene
    // is exited, and it is cleaned up when it was replaced or popped rather than covered by a
    // push.
    if (!newIsTransition && m_pRunningScene) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        if (m_bSendCleanupToScene)
            m_pRunningScene->cleanup();
    }

    // The director's reference moves from the old scene to the retained next one.
    if (m_pRunningScene)
        m_pRunningScene->release();
    m_pRunningScene = next;
    // A scene asked for by those callbacks waits for the next frame.
    if (m_pNextScene == next)
        m_pNextScene = nullptr;

    // A scene that follows a transition is not entered here.
    if (!runningIsTransition) {
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

// Frames

void LKDirector::calculateDeltaTime()
{
    lk_timeval now;
    // A failing clock gives a zero step and keeps the last update time, so the next step spans
    // from it.
    if (LKTime::gettimeofdayLark(&now, nullptr) != 0) {
        m_fDeltaTime = 0;
        return;
    }

    // m_bNextDeltaTimeZero zeroes exactly one step, then clears itself.
    if (m_bNextDeltaTimeZero) {
        m_fDeltaTime = 0;
        m_bNextDeltaTimeZero = false;
    } else {
        m_fDeltaTime = static_cast<float>(secondsBetween(m_tLastUpdate, now));
        // A clock that stepped back gives no time rather than negative time.
        if (!(m_fDeltaTime > 0))
            m_fDeltaTime = 0;
    }
    m_tLastUpdate = now;
}

void LKDirector::drawScene()
{
    // Time is measured first, and the scheduler runs on that step before any pending scene switch,
    // unless paused.
    calculateDeltaTime();

    if (!m_bPaused && m_pScheduler)
        m_pScheduler->update(m_fDeltaTime);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (m_pNextScene)
        setNextScene();

    mxGLMatrixMode(GL_MODELVIEW);
    // The push and pop keep the modelview changes of the scene and statistics out of the next
    // frame.
    mxGLPushMatrix();
    if (m_pRunningScene)
        m_pRunningScene->visit();
    if (m_pNotificationNode)
        m_pNotificationNode->visit();
    // The statistics count the scene's draw calls, and the picture is whole before it is shown.
    lkGLFlushQuads();
    if (m_bDisplayStats)
        showStats();
    mxGLPopMatrix();

    ++m_uTotalFrames;

    // The statistics' quads too: presenting is no GL call that sends them by itself.
    lkGLFlushQuads();
    if (m_pobOpenGLView)
        m_pobOpenGLView->swapBuffers();

    if (m_bDisplayStats) {
        lk_timeval now;
        LKTime::gettimeofdayLark(&now, nullptr);
        // Covers this frame from the time read at its start to after the present, when that first
        // clock read succeeded.
        m_fSecondsPerFrame = static_cast<float>(secondsBetween(m_tLastUpdate, now));
    }
}

void LKDirector::showStats()
{
    // Example: 31 frames whose steps add up to 0.51 s give 31 / 0.51 ≈ 60.8 frames a second, and
    // the counters then restart.
    ++m_uFrames;
    m_fAccumDt += m_fDeltaTime;

    // The figures are kept also while there are no labels to show them.
    const bool labels = m_pFPSLabel && m_pSPFLabel && m_pDrawsLabel;
    // The figures change about twice a second; between updates the labels keep their text and are
    // drawn every frame.
    if (m_fAccumDt > 0.5f) {
        char text[32];
        if (labels) {
            snprintf(text, sizeof(text), "%.3f", m_fSecondsPerFrame);
            m_pSPFLabel->setString(text);
        }
        m_fFrameRate = static_cast<float>(m_uFrames) / m_fAccumDt;
        m_uFrames = 0;
        m_fAccumDt = 0;
        if (labels) {
            snprintf(text, sizeof(text), "%.1f", m_fFrameRate);
            m_pFPSLabel->setString(text);
            snprintf(text, sizeof(text), "%4lu", static_cast<unsigned long>(g_uNumberOfDraws));
            m_pDrawsLabel->setString(text);
        }
    }
    // The labels are visited in this frame's pushed modelview, after the scene's quads were
    // flushed.
    if (labels) {
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
    }

    g_uNumberOfDraws = 0;
}

void LKDirector::releaseStatsLabels()
{
    // Each pointer is nulled, so a second call releases nothing twice.
    for (LKLabelAtlas** label : { &m_pFPSLabel, &m_pSPFLabel, &m_pDrawsLabel }) {
        if (*label)
            (*label)->release();
        *label = nullptr;
    }
}

void LKDirector::createStatsLabel()
{
    LKTextureCache* textureCache = LKTextureCache::sharedTextureCache();
    // The glyph texture is made afresh with every set of labels.
    const bool remake = m_pFPSLabel && m_pSPFLabel;
    releaseStatsLabels();
    if (remake) {
        textureCache->removeTextureForKey(kFPSImagesKey);
        LKFileUtils::sharedFileUtils()->purgeCachedEntries();
    }

    // Sixteen bits a texel are plenty for white glyphs.
    const LKTexture2DPixelFormat previousFormat = LKTexture2D::defaultAlphaPixelFormat();
    LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA4444);

    LKImage* image = new LKImage();
    LKTexture2D* texture = nullptr;
    // A failed decode leaves the texture null. A label whose init then fails stays null, and
    // showStats draws the labels only when all three exist.
    if (image->initWithImageData(lk_fps_images_png, static_cast<int>(lk_fps_images_len()), kFmtPng))
        texture = textureCache->addUIImage(image, kFPSImagesKey);
    image->release();

    // Glyphs of 12 x 32 pixels from the full stop, whatever the content scale.
    auto makeLabel = [texture](const char* text) -> LKLabelAtlas* {
        LKLabelAtlas* label = new LKLabelAtlas();
        label->setIgnoreContentScaleFactor(true);
        if (!label->initWithString(text, texture, 12, 32, '.')) {
            label->release();
            return nullptr;
        }
        label->setScale(1.0f);
        return label;
    };
    m_pFPSLabel = makeLabel("00.0");
    m_pSPFLabel = makeLabel("0.000");
    m_pDrawsLabel = makeLabel("000");

    // Restored, so textures made later use the format that was in force before.
    LKTexture2D::setDefaultAlphaPixelFormat(previousFormat);

    // Stacked from the visible origin: the frame rate at the bottom, seconds per frame 17 points
    // up, the draw count 34 points up.
    const LKPoint origin = getVisibleOrigin();
    if (m_pDrawsLabel)
        m_pDrawsLabel->setPosition(LKPoint(origin.x, origin.y + 34));
    if (m_pSPFLabel)
        m_pSPFLabel->setPosition(LKPoint(origin.x, origin.y + 17));
    if (m_pFPSLabel)
        m_pFPSLabel->setPosition(origin);
}

void LKDirector::pause()
{
    // A second pause returns early, so the saved interval is not overwritten with the paused one.
    if (m_bPaused)
        return;
    m_dOldAnimationInterval = m_dAnimationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    m_bPaused = true;
}

void LKDirector::resume()
{
    if (!m_bPaused)
        return;
    setAnimationInterval(m_dOldAnimationInterval);
    // The clock restarts, so the next frame does not count the paused time as one long step.
    LKTime::gettimeofdayLark(&m_tLastUpdate, nullptr);
    m_bPaused = false;
    m_fDeltaTime = 0;
}

void LKDirector::setNotificationNode(LKNode* node)
{
    // Retained before the old one is released, so setting the same node again keeps it; null
    // removes it.
    if (node)
        node->retain();
    if (m_pNotificationNode)
        m_pNotificationNode->release();
    m_pNotificationNode = node;
}

// Window and view

LKSize LKDirector::getWinSizeInPixels() const
{
    // Example: 480 x 320 points at a factor of 2 gives 960 x 640 pixels.
    return LKSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
        m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

LKSize LKDirector::getVisibleSize() const
{
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleSize() : LKSizeZero;
}

LKPoint LKDirector::getVisibleOrigin() const
{
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleOrigin() : LKPointZero;
}

void LKDirector::setContentScaleFactor(float scaleFactor)
{
    // The same factor returns early; a change rebuilds the statistics labels, which ignore the
    // factor themselves.
    if (scaleFactor == m_fContentScaleFactor)
        return;
    m_fContentScaleFactor = scaleFactor;
    createStatsLabel();
}

// Projection and GL state

void LKDirector::setProjection(lkDirectorProjection projection)
{
    // The viewport is set first, and only when a view exists.
    setViewport();

    const float width = m_obWinSizeInPoints.width;
    const float height = m_obWinSizeInPoints.height;
    // Without an area the matrices would hold infinities; they stay as they are.
    const bool hasArea = width > 0 && height > 0;

    switch (projection) {
    case kLKDirectorProjection2D:
        if (hasArea) {
            mxMat4 orthographic;
            // 2D uses one unit per point with the origin at the bottom left and depth from -1024
            // to 1024; the modelview starts as identity.
            mxMat4OrthographicProjection(&orthographic, 0, width, 0, height, -1024, 1024);
            mxGLMatrixMode(GL_PROJECTION);
            mxGLLoadIdentity();
            mxGLMultMatrix(&orthographic);
            mxGLMatrixMode(GL_MODELVIEW);
            mxGLLoadIdentity();
        }
        break;
    case kLKDirectorProjection3D:
        if (hasArea) {
            // Example: 480 x 320 gives zEye ≈ 276.7 and a far plane at ≈ 553.4, with the eye above
            // the screen's centre (240, 160).
            const float zEye = height / 1.1566f;
            mxMat4 perspective, lookAt;
            mxGLMatrixMode(GL_PROJECTION);
            mxGLLoadIdentity();
            // A perspective that cannot be built leaves the projection as identity.
            if (mxMat4PerspectiveProjection(&perspective, 60, width / height, 0.1f, zEye * 2))
                mxGLMultMatrix(&perspective);

            mxVec3 eye { width / 2, height / 2, zEye };
            mxVec3 center { width / 2, height / 2, 0 };
            mxVec3 up { 0, 1, 0 };
            mxMat4LookAt(&lookAt, &eye, &center, &up);
            mxGLMatrixMode(GL_MODELVIEW);
            mxGLLoadIdentity();
            mxGLMultMatrix(&lookAt);
        }
        break;
    default:
        // Custom: the owner of the projection loads the matrices.
        break;
    }

    // The kind is stored even for custom or an area-less window, so later calls with m_eProjection
    // reuse it.
    m_eProjection = projection;
    lkSetProjectionMatrixDirty();
}

void LKDirector::setViewport()
{
    if (m_pobOpenGLView)
        m_pobOpenGLView->setViewPortInPoints(0, 0, m_obWinSizeInPoints.width, m_obWinSizeInPoints.height);
}

void LKDirector::setGLDefaultValues()
{
    // Called when a view is set: blending on, depth test off, the stored projection reloaded, and
    // opaque black as clear colour.
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(m_eProjection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void LKDirector::setAlphaBlending(bool on)
{
    // A source factor of one suits colours already multiplied by their alpha; when off, the source
    // replaces what was drawn.
    if (on)
        lkGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        lkGLBlendFunc(GL_ONE, GL_ZERO);
}

void LKDirector::setDepthTest(bool on)
{
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        // Less-or-equal lets a later draw at the same depth pass, and the clear depth of 1 lets
        // any in-range fragment pass against a cleared buffer.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

// Coordinates

namespace {

// The design size that view coordinates are measured in: the GL view's, or the window's without one.
LKSize designSizeOf(LKEGLView* view, const LKSize& winSize)
{
    return view ? view->getDesignResolutionSize() : winSize;
}

} // namespace

LKPoint LKDirector::convertToGL(const LKPoint& point)
{
    LKSize design = designSizeOf(m_pobOpenGLView, m_obWinSizeInPoints);
    // A zero design size would divide by zero, so the point comes back unchanged; the same happens
    // when the transform cannot be inverted.
    if (design.width == 0.0f || design.height == 0.0f)
        return point;

    mxMat4 transform, inverse;
    currentTransform(&transform);
    if (transform.mat[15] == 0.0f || !mxMat4Inverse(&inverse, &transform))
        return point;

    float zClip = transform.mat[14] / transform.mat[15];
    // UI y grows downward, so it is flipped. Example with a 480 x 320 design: (0, 0) becomes clip
    // (-1, 1), and (240, 160) becomes (0, 0).
    mxVec3 clip { 2.0f * point.x / design.width - 1.0f, 1.0f - 2.0f * point.y / design.height, zClip };
    mxVec3 glPoint;
    mxVec3TransformCoord(&glPoint, &clip, &inverse);
    return LKPoint(glPoint.x, glPoint.y);
}

LKPoint LKDirector::convertToUI(const LKPoint& point)
{
    LKSize design = designSizeOf(m_pobOpenGLView, m_obWinSizeInPoints);
    if (design.width == 0.0f || design.height == 0.0f)
        return point;

    mxMat4 transform;
    currentTransform(&transform);
    mxVec3 glPoint { point.x, point.y, 0.0f };
    mxVec3 clip;
    mxVec3TransformCoord(&clip, &glPoint, &transform);
    // Example with a 480 x 320 design: clip (1, -1) maps to (480, 320), the bottom right in UI
    // terms.
    return LKPoint(design.width * (clip.x * 0.5f + 0.5f), design.height * (0.5f - clip.y * 0.5f));
}

// Purging

void LKDirector::purgeCachedData()
{
    LKLabelBMFont::purgeCachedData();
    // The sprite frames go before the textures so that the textures they held can go too.
    if (m_pobOpenGLView) {
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        LKTextureCache::sharedTextureCache()->removeUnusedTextures();
    }
    // File cache entries are dropped with or without a view; sprite frames and textures go only
    // when a view exists.
    LKFileUtils::sharedFileUtils()->purgeCachedEntries();
}

void LKDirector::purgeDirector()
{
    // Timers and touch delegates go first, so no callback reaches the scenes being taken apart.
    if (LKScheduler* scheduler = getScheduler())
        scheduler->unscheduleAll();
    if (m_pTouchDispatcher)
        m_pTouchDispatcher->removeAllDelegates();

    if (m_pRunningScene) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    // The remaining stacked scenes are only removed from the array, without exit or cleanup calls.
    m_pobScenesStack->removeAllObjects();

    stopAnimation();
    releaseStatsLabels();

    // The caches go after the scenes and labels are released.
    for (auto purge : kPurgeOrder)
        purge();

    if (m_pobOpenGLView) {
        m_pobOpenGLView->setTouchDelegate(nullptr);
        m_pobOpenGLView->end();
        m_pobOpenGLView = nullptr;
    }

    // The director releases itself last; mainLoop uses nothing of it after this call returns.
    release();
}

// The display-link director

void LKDisplayLinkDirector::setAnimationInterval(double interval)
{
    m_dAnimationInterval = interval;
    // While stopped, the interval is only stored; startAnimation hands it to the application
    // later.
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

void LKDisplayLinkDirector::stopAnimation()
{
    // Only a flag: mainLoop stops drawing and popping the pool, and setAnimationInterval stops
    // restarting.
    m_bInvalid = true;
}

void LKDisplayLinkDirector::startAnimation()
{
    // The clock restarts here, so the first frame's step runs from the start, not from an earlier
    // stop.
    LKTime::gettimeofdayLark(&m_tLastUpdate, nullptr);
    m_bInvalid = false;
    // Without an application there is no frame driver to tell.
    if (LKApplication* application = LKApplication::sharedApplication())
        application->setAnimationInterval(m_dAnimationInterval);
}

void LKDisplayLinkDirector::mainLoop()
{
    // A pending purge wins over drawing, even while stopped; it skips the pool pop, which the
    // destructor does instead.
    if (m_bPurgeDirectorInNextLoop) {
        m_bPurgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (!m_bInvalid) {
        drawScene();
        LKPoolManager::sharedPoolManager()->pop();
    }
}

} // namespace lark
