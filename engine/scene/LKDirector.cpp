#include "scene/LKDirector.h"

#include "actions/LKActionManager.h"
#include "render/LKTexture2D.h"
#include "render/lkGLStateCache.h"
#include "scene/LKConfiguration.h"
#include "scene/LKScheduler.h"

#include <cmath>
#include <string>

namespace lark {

unsigned int g_uNumberOfDraws = 0;

namespace {
LKDirector* s_sharedDirector = nullptr;
} // namespace

LKDirector* LKDirector::sharedDirector()
{
    if (!s_sharedDirector) {
        s_sharedDirector = new LKDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

LKDirector::LKDirector()
    : m_pScheduler(nullptr)
    , m_pActionManager(nullptr)
    , m_fDeltaTime(0)
    , m_bPaused(false)
    , m_fContentScaleFactor(1.0f)
    , m_dAnimationInterval(1.0 / 60)
    , m_dOldAnimationInterval(1.0 / 60)
    , m_bDisplayStats(false)
    , m_eProjection(kLKDirectorProjectionDefault)
    , m_uTotalFrames(0)
{
}

LKDirector::~LKDirector()
{
    if (m_pScheduler)
        m_pScheduler->release();
    if (m_pActionManager)
        m_pActionManager->release();
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

bool LKDirector::init()
{
    setDefaultValues();
    m_bPaused = false;
    m_obWinSizeInPoints = LKSize(0, 0);
    m_fContentScaleFactor = 1.0f;
    m_uTotalFrames = 0;

    m_pScheduler = new LKScheduler();
    m_pActionManager = new LKActionManager();
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kLKPrioritySystem, false);
    return true;
}

void LKDirector::setScheduler(LKScheduler* scheduler)
{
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

LKSize LKDirector::getWinSizeInPixels() const
{
    return LKSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
        m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

void LKDirector::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor != m_fContentScaleFactor)
        m_fContentScaleFactor = scaleFactor;
}

void LKDirector::setDefaultValues()
{
    LKConfiguration* configuration = LKConfiguration::sharedConfiguration();

    double fps = configuration->getNumber("lark.fps", 60);
    // A rate that is not a positive number would give the frame driver no interval to keep.
    if (!(fps > 0) || !std::isfinite(fps))
        fps = 60;
    m_dOldAnimationInterval = m_dAnimationInterval = 1.0 / fps;

    m_bDisplayStats = configuration->getBool("lark.display_fps", false);

    std::string projection = configuration->getCString("lark.gl.projection", "3d");
    if (projection == "3d")
        m_eProjection = kLKDirectorProjection3D;
    else if (projection == "2d")
        m_eProjection = kLKDirectorProjection2D;
    else if (projection == "custom")
        m_eProjection = kLKDirectorProjectionCustom;

    std::string pixelFormat = configuration->getCString("lark.texture.pixel_format_for_png", "rgba8888");
    if (pixelFormat == "rgba8888")
        LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA8888);
    else if (pixelFormat == "rgba4444")
        LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA4444);
    else if (pixelFormat == "rgba5551")
        LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGB5A1);

    LKTexture2D::PVRImagesHavePremultipliedAlpha(
        configuration->getBool("lark.texture.pvrv2_has_alpha_premultiplied", false));
}

void LKDirector::setAlphaBlending(bool on)
{
    if (on)
        lkGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        lkGLBlendFunc(GL_ONE, GL_ZERO);
}

} // namespace lark
