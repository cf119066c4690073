/*
 * Owns the native audio stack behind the script interface. The constructor fetches the shared
 * audio manager, takes its sound engine and creates a buffer manager over that engine, storing all
 * three in file-level pointers that the static accessors return. Music calls go to the manager and
 * effect calls to the sound engine, with effect files first turned into buffer ids by the buffer
 * manager. sharedEngine and end serialize on one mutex; the other methods take no lock and
 * dereference the stored pointers unchecked, so they need a living facade.
 */
#include "audio/native/SimpleAudioEngine.h"

#include "audio/LSAudioManager.h"
#include "audio/LSBufferManager.h"
#include "audio/LSSoundEngine.h"

#include <mutex>

namespace lark::audio {

namespace {

// Guards creation and teardown only.
std::mutex s_lock;
SimpleAudioEngine* s_sharedEngine = nullptr;
LSAudioManager* s_audioManager = nullptr;
LSSoundEngine* s_soundEngine = nullptr;
LSBufferManager* s_bufferManager = nullptr;

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    std::lock_guard<std::mutex> lock(s_lock);
    if (!s_sharedEngine)
        s_sharedEngine = new SimpleAudioEngine();
    return s_sharedEngine;
}

void SimpleAudioEngine::end()
{
    std::lock_guard<std::mutex> lock(s_lock);
    // Cleared first, so the accessor stops handing out the manager that is about to end.
    s_audioManager = nullptr;
    LSAudioManager::end();
    if (s_bufferManager) {
        s_bufferManager->release();
        s_bufferManager = nullptr;
    }
    // s_soundEngine is cleared only by the destructor, not here.
    if (s_sharedEngine) {
        s_sharedEngine->release();
        s_sharedEngine = nullptr;
    }
}

LSAudioManager* SimpleAudioEngine::audioManager()
{
    return s_audioManager;
}

LSSoundEngine* SimpleAudioEngine::soundEngine()
{
    return s_soundEngine;
}

LSBufferManager* SimpleAudioEngine::bufferManager()
{
    return s_bufferManager;
}

SimpleAudioEngine::SimpleAudioEngine()
{
    s_audioManager = LSAudioManager::sharedManager();
    s_soundEngine = s_audioManager->soundEngine();
    // Only the buffer manager is created here, and end releases it; the manager is ended through
    // LSAudioManager::end instead.
    s_bufferManager = new LSBufferManager(s_soundEngine);
}

SimpleAudioEngine::~SimpleAudioEngine()
{
    s_audioManager = nullptr;
    s_soundEngine = nullptr;
    s_bufferManager = nullptr;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& path)
{
    s_audioManager->preloadBackgroundMusic(path);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& path)
{
    playBackgroundMusic(path, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop)
{
    s_audioManager->playBackgroundMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    s_audioManager->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    s_audioManager->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    s_audioManager->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    s_audioManager->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return s_audioManager->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return s_audioManager->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume()
{
    // Music volume lives on the manager's background music player; effects volume is the sound
    // engine's master gain.
    return s_audioManager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    s_audioManager->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume()
{
    return s_soundEngine->masterGain();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    s_soundEngine->setMasterGain(volume);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& path, bool loop)
{
    return playEffect(path, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int SimpleAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain)
{
    // Every buffer lookup here passes true, preload included; -1 means the file gave no buffer.
    const int bufferId = s_bufferManager->bufferForFile(path, true);
    if (bufferId == -1)
        return LSSoundEngine::kMutedResult;
    // Group 0, as in soundSourceForFile; the engine's return value, either a source id or one of
    // its result codes, becomes the effect id.
    return s_soundEngine->playSound(bufferId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(unsigned int effectId)
{
    s_soundEngine->stopSound(effectId);
}

void SimpleAudioEngine::pauseEffect(unsigned int effectId)
{
    s_soundEngine->pauseSound(effectId);
}

void SimpleAudioEngine::resumeEffect(unsigned int effectId)
{
    s_soundEngine->resumeSound(effectId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    s_soundEngine->pauseAllSounds();
}

void SimpleAudioEngine::resumeAllEffects()
{
    s_soundEngine->resumeAllSounds();
}

void SimpleAudioEngine::stopAllEffects()
{
    s_soundEngine->stopAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& path)
{
    // Loads the buffer now and drops the id, so a later playEffect of the same path finds it
    // loaded.
    s_bufferManager->bufferForFile(path, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& path)
{
    s_bufferManager->releaseBufferForFile(path);
}

LSSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& path)
{
    const int bufferId = s_bufferManager->bufferForFile(path, true);
    if (bufferId == -1)
        return nullptr;
    return s_soundEngine->soundSourceForSound(bufferId, 0);
}

void SimpleAudioEngine::setMute(bool mute)
{
    // Repeated calls with the same value never reach the manager.
    if (mute == m_mute)
        return;
    m_mute = mute;
    s_audioManager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled)
{
    // Same guard as setMute.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    s_audioManager->setEnabled(enabled);
}

} // namespace lark::audio
