/*
 * Plays a movie full screen for scripts and calls a Lua handler when it ends. playVideo resolves
 * the name and passes it to VideoViewPlayback::start. start allocates a playback that owns an
 * LKMoviePlayer, routes the player's finish and tap callbacks back to that playback, and starts
 * the movie centred on the screen in points. When the player reports the end, doMovieFinished
 * detaches the player, runs the stored callback with the handler id, releases the player and
 * deletes the playback.
 */
#include "platform/VideoView.h"

#include "base/LKFileUtils.h"
#include "platform/EAGLView.h"
#include "platform/LKMoviePlayer.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"

namespace lark {

namespace {

// The main screen's size in points: the GL view's frame, none without a view.
LKSize movieScreenSize()
{
    EAGLView* view = EAGLView::sharedEGLView();
    // A scale of zero or less would divide by zero or give a negative size, so the screen counts
    // as 0 by 0 then; a 1536x2048 view at scale 2 gives 768x1024 points.
    if (!view || view->contentScaleFactor() <= 0)
        return LKSize(0, 0);
    const float scale = view->contentScaleFactor();
    return LKSize(static_cast<float>(view->getWidth()) / scale, static_cast<float>(view->getHeight()) / scale);
}

} // namespace

void VideoView::playVideo(const char* name, int handler, bool touchDisabled)
{
    // A null name becomes an empty path, and start is still called with it.
    const std::string path = name ? LKFileUtils::sharedFileUtils()->fullPathForFilename(name) : std::string();
    VideoViewPlayback::start(path, handler, doLuaFinishCallback, touchDisabled);
}

void doLuaFinishCallback(int handler)
{
    auto* engine = dynamic_cast<LKLuaEngine*>(LKScriptEngineManager::sharedManager()->getScriptEngine());
    if (!engine || !engine->getLuaStack())
        return;
    engine->getLuaStack()->executeFunctionByHandler(handler, 0);
    engine->getLuaStack()->clean();
    // The listener runs once; keeping its id would keep the function for good.
    engine->removeScriptHandler(handler);
}

VideoViewPlayback* VideoViewPlayback::start(const std::string& path, int handler, void (*callback)(int),
                                            bool touchDisabled)
{
    auto* playback = new VideoViewPlayback();
    playback->m_touchDisabled = touchDisabled;
    playback->m_callback = callback;
    playback->m_handler = handler;

    LKMoviePlayer* player = new LKMoviePlayer(path);
    playback->m_player = player;
    // The lambda holds the raw playback pointer, and doMovieFinished deletes that playback.
    player->setFinishCallback([playback](LKMoviePlayer*) { playback->doMovieFinished(); });
    player->fullscreen = true;
    player->movieSourceType = 1;
    player->scalingMode = 2;
    player->controlStyle = 0;
    const LKSize screen = movieScreenSize();
    player->viewCenter = LKPoint(screen.width * 0.5f, screen.height * 0.5f);
    player->viewBounds = LKRect(0, 0, screen.width, screen.height);
    player->prepareToPlay();
    player->viewOnWindow = true;
    player->shouldAutoplay = true;
    player->play();
    player->setTapHandler([playback](LKMoviePlayer*) { playback->handleTap(); });
    return playback;
}

VideoViewPlayback::~VideoViewPlayback() = default;

void VideoViewPlayback::handleTap()
{
    if (m_touchDisabled)
        return;
    // Taps at or before 1.0 second of playback time do nothing.
    if (m_player && m_player->currentPlaybackTime() > 1.0)
        m_player->stop();
}

void VideoViewPlayback::onSkipButtonClick()
{
    if (m_player)
        m_player->stop();
}

void VideoViewPlayback::doMovieFinished()
{
    // m_player is cleared first, so handleTap and onSkipButtonClick see no player while the
    // callback runs. The tap handler is removed so it cannot reach the playback after it is
    // deleted.
    LKMoviePlayer* player = m_player;
    m_player = nullptr;
    player->setTapHandler(nullptr);
    player->viewOnWindow = false;
    if (m_callback)
        m_callback(m_handler);
    player->release();
    // The playback owned itself since start; no member may be touched after this.
    delete this;
}

} // namespace lark
