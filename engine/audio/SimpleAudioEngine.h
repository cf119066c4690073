#pragma once
// The one sound interface of scripts and engine code: one background music track and any number of
// short effects, each named by file, with a music volume and an effects volume. Names go through the
// search paths, then to the native facade (audio/native/SimpleAudioEngine.h). A null name does
// nothing (playEffect then returns the muted result).

#include "base/TypeInfo.h"

namespace LarkSound {

using TypeInfo = lark::TypeInfo;

class SimpleAudioEngine final : public TypeInfo {
public:
    // Made on first use, with no other work: the native layer starts with the first forwarded call.
    static SimpleAudioEngine* sharedEngine();
    // Deletes the instance, then ends the native facade.
    static void end();

    // The hash of "N9LarkSound17SimpleAudioEngineE".
    unsigned int getClassTypeInfo() override;

    void preloadBackgroundMusic(const char* path);
    void playBackgroundMusic(const char* path, bool loop = false);
    // The flag is ignored.
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();

    // Volumes are 0 to 1: 1 or more, and a value that is not a number, set 1; below 0 sets 0.
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);

    // The effect id: the source that plays it, or 0xFEEDBAB (muted) or 0xFEEDFAC (no source).
    unsigned int playEffect(const char* path, bool loop = false);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();

    SimpleAudioEngine(const SimpleAudioEngine&) = delete;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = delete;

private:
    SimpleAudioEngine() = default;
    ~SimpleAudioEngine() = default;
};

} // namespace LarkSound
