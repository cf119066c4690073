#pragma once
// The native side of the scripts' sound interface: music through the audio manager, effects through
// the sound engine with a buffer manager that loads each effect file once. One instance at a time.

#include "audio/LSAudioProtocols.h"
#include "base/LKObject.h"

#include <string>

namespace lark {
class LSAudioManager;
class LSBufferManager;
class LSSoundEngine;
class LSSoundSource;
} // namespace lark

namespace lark::audio {

class SimpleAudioEngine : public LKObject, public LSAudioInterruptProtocol {
public:
    // Made on first use, with the audio manager (created in its default mode when there is none).
    static SimpleAudioEngine* sharedEngine();
    // Ends the audio manager (stopping the music and shutting the sound engine down) and the facade;
    // the next sharedEngine starts everything afresh.
    static void end();

    // The manager, its sound engine and the buffer manager of the living facade; null without one.
    static LSAudioManager* audioManager();
    static LSSoundEngine* soundEngine();
    static LSBufferManager* bufferManager();

    void preloadBackgroundMusic(const std::string& path);
    // Loops forever.
    void playBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    // The source that plays the effect, LSSoundEngine::kMutedResult for a file that does not load
    // (or an engine that cannot play) or LSSoundEngine::kNoSourceResult.
    unsigned int playEffect(const std::string& path, bool loop);
    unsigned int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int effectId);
    void pauseEffect(unsigned int effectId);
    void resumeEffect(unsigned int effectId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    // A sound source of group 0 bound to the file's buffer (autoreleased), or null.
    LSSoundSource* soundSourceForFile(const std::string& path);

    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;

    bool m_mute = false;
    bool m_enabled = true;
};

} // namespace lark::audio
