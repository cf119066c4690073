#pragma once
// One long-sound channel: a file played through a streaming player rather than through the sound
// engine's buffers. Channel 0 of the audio manager is the background music.

#include "audio/LSAudioProtocols.h"
#include "audio/LSStreamingPlayerDelegate.h"
#include "base/LKObject.h"

#include <memory>
#include <string>

namespace lark {

class LSLongAudioSource;
class LSStreamingPlayer;

class LSLongAudioSourceDelegate {
public:
    virtual void cdAudioSourceDidFinishPlaying(LSLongAudioSource*) {}
    virtual void cdAudioSourceFileDidChange(LSLongAudioSource*) {}

protected:
    ~LSLongAudioSourceDelegate() = default;
};

class LSLongAudioSource : public LKObject, public LSAudioInterruptProtocol, public LSStreamingPlayerDelegate {
public:
    LSLongAudioSource();
    ~LSLongAudioSource() override;

    // The same path again pauses and rewinds; another one replaces the player. A file that cannot be
    // played leaves the channel without a player, and every command then does nothing.
    void load(const std::string& path);

    void play();
    // Keeps the position.
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying() const;

    float volume() const { return m_volume; }
    void setVolume(float volume);
    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    // Disabling pauses and rewinds.
    void setEnabled(bool enabled) override;
    int numberOfLoops() const { return m_numberOfLoops; }
    // -1 loops forever.
    void setNumberOfLoops(int loops);

    LSLongAudioSourceDelegate* delegate() const { return m_delegate; }
    void setDelegate(LSLongAudioSourceDelegate* delegate) { m_delegate = delegate; }
    bool backgroundMusic() const { return m_backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { m_backgroundMusic = backgroundMusic; }
    bool paused() const { return m_paused; }
    bool systemPaused() const { return m_systemPaused; }
    void setSystemPaused(bool systemPaused) { m_systemPaused = systemPaused; }
    // 0 until the first load, then 1.
    int state() const { return m_state; }

    LSStreamingPlayer* audioSourcePlayer() const { return m_player.get(); }
    const std::string& audioSourceFilePath() const { return m_filePath; }

    void audioPlayerDidFinishPlaying(LSStreamingPlayer* player, bool successfully) override;
    // Does nothing: the session has paused the player.
    void audioPlayerBeginInterruption(LSStreamingPlayer* player) override;
    // Plays again, unless this is the background music and the audio manager will not play music.
    void audioPlayerEndInterruption(LSStreamingPlayer* player) override;

private:
    std::unique_ptr<LSStreamingPlayer> m_player;
    std::string m_filePath;
    int m_numberOfLoops = 0;
    float m_volume = 1.0f;
    LSLongAudioSourceDelegate* m_delegate = nullptr;
    bool m_mute = false;
    bool m_enabled = true;
    bool m_backgroundMusic = false;
    bool m_paused = false;
    bool m_systemPaused = false;
    int m_state = 0;
};

} // namespace lark
