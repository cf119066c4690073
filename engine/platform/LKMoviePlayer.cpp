/*
 * Simulates movie playback on the scheduler's per-frame update. play registers the player in a
 * process-wide list and schedules updates. update adds frame time until the stored duration is
 * reached, or until stop or an unreadable file sets m_ending, and the next update calls finish.
 * finish unschedules the player, removes it from the list and runs the finish callback once. Host
 * taps reach players through that list.
 */
#include "platform/LKMoviePlayer.h"

#include "platform/LKCommon.h"
#include "platform/LKUserDefault.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace lark {

const char* const LKMoviePlayer::kDurationKey = "LarkMovieDuration";

namespace {

std::vector<LKMoviePlayer*>& playingMovies()
{
    static std::vector<LKMoviePlayer*> list;
    return list;
}

} // namespace

LKMoviePlayer::LKMoviePlayer(const std::string& path)
    : m_path(path)
{
    // Readability is checked once, at construction.
    m_readable = !path.empty() && std::ifstream(path, std::ios::binary).good();
    const double duration = LKUserDefault::sharedUserDefault()->getDoubleForKey(kDurationKey, 0.0);
    // A negative, NaN or infinite duration becomes 0, so the movie ends on its first frame.
    m_duration = std::isfinite(duration) && duration > 0 ? duration : 0.0;
}

LKMoviePlayer::~LKMoviePlayer()
{
    auto& list = playingMovies();
    // Leaving the list here keeps tapPlaying from reaching a destroyed player.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void LKMoviePlayer::prepareToPlay()
{
}

void LKMoviePlayer::play()
{
    // A finished player does not play again.
    if (m_playing || m_finishedOnce)
        return;
    m_playing = true;
    playingMovies().push_back(this);
    if (!m_readable) {
        LKLog("movie: cannot play %s", m_path.c_str());
        m_ending = true;
    } else {
        LKLog("movie: plays %s full screen (%g x %g points)", m_path.c_str(), viewBounds.size.width,
              viewBounds.size.height);
    }
    LKDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
}

void LKMoviePlayer::stop()
{
    if (m_playing)
        m_ending = true;
}

void LKMoviePlayer::update(float dt)
{
    if (!m_playing)
        return;
    if (!m_ending) {
        if (dt > 0)
            m_time += dt;
        // With a duration of 2 and 0.5-second frames, the fourth update reaches 2 and sets
        // m_ending; the fifth calls finish.
        if (m_time >= m_duration)
            m_ending = true;
        return;
    }
    finish();
}

void LKMoviePlayer::finish()
{
    m_playing = false;
    m_finishedOnce = true;
    LKDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    auto& list = playingMovies();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    LKLog("movie: finished %s", m_path.c_str());
    // The callback may let the player go.
    retain();
    if (m_finished) {
        // Moving the callback out makes it run at most once and lets it install another.
        auto callback = std::move(m_finished);
        callback(this);
    }
    release();
}

const std::vector<LKMoviePlayer*>& LKMoviePlayer::playing()
{
    return playingMovies();
}

void LKMoviePlayer::tap()
{
    if (m_playing && m_tapHandler)
        m_tapHandler(this);
}

bool LKMoviePlayer::tapPlaying()
{
    // A copy, because a tap handler may destroy a player and so change the list; retain keeps each
    // player alive during its own tap.
    const std::vector<LKMoviePlayer*> list = playingMovies();
    for (LKMoviePlayer* player : list) {
        player->retain();
        player->tap();
        player->release();
    }
    return !list.empty();
}

} // namespace lark
