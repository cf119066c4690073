/*
 * Drives one streaming player for a long-sound channel. The channel keeps its own volume, mute,
 * loop count and enabled settings, so they survive a player being replaced and are pushed to each
 * new player on load. Transport commands go to the player when there is one, and the player calls
 * back as its delegate when it finishes or an interruption ends.
 */
#include "audio/LSLongAudioSource.h"

#include "audio/LSAudioDevice.h"
#include "audio/LSAudioManager.h"
#include "audio/LSStreamingPlayer.h"
#include "audio/LSUtilities.h"
#include "platform/LKLoadFailureLog.h"

namespace lark {

LSLongAudioSource::LSLongAudioSource() = default;

LSLongAudioSource::~LSLongAudioSource() = default;

void LSLongAudioSource::load(const std::string& path)
{
    // Reloading the same path keeps the current player and only returns it, paused, to the start.
    if (m_state == 1 && path == m_filePath) {
        pause();
        rewind();
    } else {
        // The old player stops as it goes.
        m_player.reset();
        m_filePath = path;
        const std::string fullPath = LSUtilities::fullPathFromRelativePath(path);
        std::string error;
        m_player = LSStreamingPlayer::create(fullPath, &error);
        if (!m_player) {
            // The reason is built in a callback. It prefers a problem found with the file itself
            // over the player's error, unless there is no audio device.
            LKLoadFailureLog::report("LSLongAudioSource", "music", fullPath, [&fullPath, &error] {
                // Without a device no file is read, as for sound effects.
                if (!LSAudioDevice::current())
                    return error;
                std::string problem = LKLoadFailureLog::fileProblem(fullPath);
                return problem.empty() ? error : problem;
            });
        }
        if (m_player) {
            m_player->prepareToPlay();
            // The delegate is set only on success, so the channel's delegate hears of a file
            // change only when a player exists.
            m_player->setDelegate(this);
            if (m_delegate)
                m_delegate->cdAudioSourceFileDidChange(this);
        }
    }
    if (m_player) {
        // A muted channel stays silent with a new file too.
        m_player->setVolume(m_mute ? 0.0f : m_volume);
        m_player->setNumberOfLoops(m_numberOfLoops);
    }
    // This is set even when loading failed, so a later load of the same path takes the first
    // branch.
    m_state = 1;
}

void LSLongAudioSource::play()
{
    // A disabled channel ignores play until it is enabled again.
    if (!m_enabled)
        return;
    m_systemPaused = false;
    m_paused = false;
    if (m_player)
        m_player->play();
}

void LSLongAudioSource::stop()
{
    m_paused = false;
    if (m_player)
        m_player->stop();
}

void LSLongAudioSource::pause()
{
    m_paused = true;
    if (m_player)
        m_player->pause();
}

void LSLongAudioSource::rewind()
{
    m_paused = false;
    if (m_player)
        m_player->setCurrentTime(0.0);
}

void LSLongAudioSource::resume()
{
    m_paused = false;
    if (m_player)
        m_player->play();
}

bool LSLongAudioSource::isPlaying() const
{
    return m_state != 0 && m_player && m_player->isPlaying();
}

void LSLongAudioSource::setVolume(float volume)
{
    m_volume = volume;
    // The volume is stored even when muted or not loaded, so unmuting or the next load applies it.
    if (m_state == 1 && !m_mute && m_player)
        m_player->setVolume(volume);
}

void LSLongAudioSource::setMute(bool mute)
{
    if (mute == m_mute)
        return;
    // Unmuting restores the stored volume, not a default.
    if (m_player)
        m_player->setVolume(mute ? 0.0f : m_volume);
    m_mute = mute;
}

void LSLongAudioSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Enabling again does not resume playback.
    if (!enabled) {
        pause();
        rewind();
    }
}

void LSLongAudioSource::setNumberOfLoops(int loops)
{
    if (m_player)
        m_player->setNumberOfLoops(loops);
    // The count is stored so that the next load applies it to the new player.
    m_numberOfLoops = loops;
}

void LSLongAudioSource::audioPlayerDidFinishPlaying(LSStreamingPlayer*, bool)
{
    if (m_delegate)
        m_delegate->cdAudioSourceDidFinishPlaying(this);
}

void LSLongAudioSource::audioPlayerBeginInterruption(LSStreamingPlayer*)
{
}

void LSLongAudioSource::audioPlayerEndInterruption(LSStreamingPlayer*)
{
    if (m_backgroundMusic) {
        LSAudioManager* manager = LSAudioManager::existingManager();
        // When no audio manager exists, the music plays again.
        if (manager && !manager->willPlayBackgroundMusic())
            return;
    }
    if (m_player)
        m_player->play();
}

} // namespace lark
