/*
 * Gives scripts and engine code a C-string sound interface over the native facade. Each call
 * fetches the facade, which the native side creates on first use, resolves file names through the
 * search paths, clamps volumes into 0 to 1, and forwards. The wrapper instance holds no state of
 * its own. end removes it and then tears the native side down, so a later sharedEngine call starts
 * both afresh.
 */
#include "audio/SimpleAudioEngine.h"

#include "audio/LSSoundEngine.h"
#include "audio/native/SimpleAudioEngine.h"
#include "base/LKFileUtils.h"

#include <cmath>
#include <string>
#include <typeinfo>

namespace LarkSound {

namespace {

SimpleAudioEngine* s_instance = nullptr;

lark::audio::SimpleAudioEngine* facade()
{
    return lark::audio::SimpleAudioEngine::sharedEngine();
}

// Search-path lookup; every path the native calls receive goes through here, never the caller's
// raw name.
std::string resolved(const char* path)
{
    return lark::LKFileUtils::sharedFileUtils()->fullPathForFilename(path);
}

// NaN is checked first because every comparison with NaN is false, so it would otherwise pass
// through unchanged. For example 1.5 gives 1, -0.2 gives 0, and 0.4 stays 0.4.
float clamped(float volume)
{
    if (std::isnan(volume) || volume >= 1.0f)
        return 1.0f;
    if (volume < 0.0f)
        return 0.0f;
    return volume;
}

} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    if (!s_instance)
        s_instance = new SimpleAudioEngine();
    return s_instance;
}

void SimpleAudioEngine::end()
{
    delete s_instance;
    // Clearing the pointer lets sharedEngine build a fresh wrapper after end.
    s_instance = nullptr;
    lark::audio::SimpleAudioEngine::end();
}

unsigned int SimpleAudioEngine::getClassTypeInfo()
{
    // A typeid name is implementation-defined, so this hash is only stable for one compiler's
    // builds.
    return lark::getHashCodeByString(typeid(SimpleAudioEngine).name());
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* path)
{
    if (path)
        facade()->preloadBackgroundMusic(resolved(path));
}

void SimpleAudioEngine::playBackgroundMusic(const char* path, bool loop)
{
    if (path)
        facade()->playBackgroundMusic(resolved(path), loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    facade()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    facade()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    facade()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    facade()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return facade()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return facade()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::getBackgroundMusicVolume()
{
    return facade()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    facade()->setBackgroundMusicVolume(clamped(volume));
}

float SimpleAudioEngine::getEffectsVolume()
{
    return facade()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    facade()->setEffectsVolume(clamped(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* path, bool loop)
{
    // A null name returns before touching the facade, so it does not create the native side.
    if (!path)
        return lark::LSSoundEngine::kMutedResult;
    return facade()->playEffect(resolved(path), loop);
}

void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    facade()->stopEffect(soundId);
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId)
{
    facade()->pauseEffect(soundId);
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId)
{
    facade()->resumeEffect(soundId);
}

void SimpleAudioEngine::preloadEffect(const char* path)
{
    if (path)
        facade()->preloadEffect(resolved(path));
}

void SimpleAudioEngine::unloadEffect(const char* path)
{
    if (path)
        facade()->unloadEffect(resolved(path));
}

void SimpleAudioEngine::pauseAllEffects()
{
    facade()->pauseAllEffects();
}

void SimpleAudioEngine::resumeAllEffects()
{
    facade()->resumeAllEffects();
}

void SimpleAudioEngine::stopAllEffects()
{
    facade()->stopAllEffects();
}

} // namespace LarkSound
