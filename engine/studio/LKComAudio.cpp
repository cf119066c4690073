/*
 * Plays audio for a scene component. Every playback call goes to the one shared SimpleAudioEngine,
 * so music and effects are engine-wide, not per component. The component itself keeps only a file
 * path and a loop flag. The preload methods set the path and clear the flag, and the no-argument
 * play methods use both. serialize configures the component from a scene entry: background audio
 * is preloaded and started at once, while an effect is only preloaded. onExit stops the music and
 * all effects.
 */
#include "studio/LKComAudio.h"

#include "audio/SimpleAudioEngine.h"
#include "base/LKFileUtils.h"
#include "studio/ComponentSerialData.h"

namespace lark::extension {

namespace {

// One accessor for every member, so each call reaches the same engine instance.
LarkSound::SimpleAudioEngine* comAudioSound() { return LarkSound::SimpleAudioEngine::sharedEngine(); }

} // namespace

LKComAudio::LKComAudio() { m_strName = "LKComAudio"; }

LKComAudio::~LKComAudio() = default;

LKComAudio* LKComAudio::create()
{
    return lkCreateAutoreleased<LKComAudio>([](LKComAudio* component) { return component->init(); });
}

LKObject* LKComAudio::createInstance() { return create(); }

bool LKComAudio::init() { return true; }

void LKComAudio::onEnter() { }

void LKComAudio::onExit()
{
    // Passing true also releases the music data. stopAllEffects stops effects started through any
    // component.
    stopBackgroundMusic(true);
    stopAllEffects();
}

bool LKComAudio::isEnabled() const { return m_bEnabled; }

void LKComAudio::setEnabled(bool enabled) { m_bEnabled = enabled; }

bool LKComAudio::serialize(void* r)
{
    ComponentEntry entry;
    if (!entry.read(static_cast<const ComponentSerialData*>(r), 4))
        return false;
    if (!entry.hasClassName || !entry.hasFileData || !entry.hasPath || entry.resourceType != 0)
        return false;
    setName(entry.hasName ? entry.name.c_str() : entry.className.c_str());
    // A container entry without file is kept; a JSON one is dropped.
    if (entry.path.empty())
        return entry.binary;
    // The path is resolved once and used for preloading, remembering and playing.
    const std::string path = LKFileUtils::sharedFileUtils()->fullPathForFilename(entry.path.c_str());
    if (entry.className == "LKBackgroundAudio") {
        preloadBackgroundMusic(path.c_str());
        // Runs after preloadBackgroundMusic because that call clears the loop flag; in the other
        // order the entry's loop setting would be lost.
        setLoop(entry.loop != 0);
        // Plays the same path with m_bLoop, which now holds the entry's loop value.
        playBackgroundMusic(path.c_str(), m_bLoop);
        return true;
    }
    if (entry.className == "LKComAudio") {
        preloadEffect(path.c_str());
        return true;
    }
    // Any other class name loads no audio and gives the same entry.binary result as an entry
    // without a file.
    return entry.binary;
}

// Static engine shutdown: it affects every component using the engine, not only this one.
void LKComAudio::end() { LarkSound::SimpleAudioEngine::end(); }

void LKComAudio::preloadBackgroundMusic(const char* pszFilePath)
{
    comAudioSound()->preloadBackgroundMusic(pszFilePath);
    // Remembered so that playBackgroundMusic() with no arguments plays this file.
    setFile(pszFilePath);
    setLoop(false);
}

void LKComAudio::playBackgroundMusic(const char* pszFilePath, bool bLoop) { comAudioSound()->playBackgroundMusic(pszFilePath, bLoop); }

void LKComAudio::playBackgroundMusic(const char* pszFilePath) { comAudioSound()->playBackgroundMusic(pszFilePath, false); }

// Plays an empty path when no file was ever preloaded or set.
void LKComAudio::playBackgroundMusic() { comAudioSound()->playBackgroundMusic(m_strFilePath.c_str(), m_bLoop); }

void LKComAudio::stopBackgroundMusic(bool bReleaseData) { comAudioSound()->stopBackgroundMusic(bReleaseData); }

void LKComAudio::stopBackgroundMusic() { comAudioSound()->stopBackgroundMusic(false); }

void LKComAudio::pauseBackgroundMusic() { comAudioSound()->pauseBackgroundMusic(); }

void LKComAudio::resumeBackgroundMusic() { comAudioSound()->resumeBackgroundMusic(); }

void LKComAudio::rewindBackgroundMusic() { comAudioSound()->rewindBackgroundMusic(); }

bool LKComAudio::willPlayBackgroundMusic() { return comAudioSound()->willPlayBackgroundMusic(); }

bool LKComAudio::isBackgroundMusicPlaying() { return comAudioSound()->isBackgroundMusicPlaying(); }

float LKComAudio::getBackgroundMusicVolume() { return comAudioSound()->getBackgroundMusicVolume(); }

void LKComAudio::setBackgroundMusicVolume(float volume) { comAudioSound()->setBackgroundMusicVolume(volume); }

float LKComAudio::getEffectsVolume() { return comAudioSound()->getEffectsVolume(); }

void LKComAudio::setEffectsVolume(float volume) { comAudioSound()->setEffectsVolume(volume); }

unsigned int LKComAudio::playEffect(const char* pszFilePath, bool bLoop) { return comAudioSound()->playEffect(pszFilePath, bLoop); }

unsigned int LKComAudio::playEffect(const char* pszFilePath) { return comAudioSound()->playEffect(pszFilePath, false); }

// Uses m_bLoop, which preloadEffect clears; call setLoop(true) after preloading to loop the
// remembered effect.
unsigned int LKComAudio::playEffect() { return comAudioSound()->playEffect(m_strFilePath.c_str(), m_bLoop); }

void LKComAudio::pauseEffect(unsigned int nSoundId) { comAudioSound()->pauseEffect(nSoundId); }

void LKComAudio::pauseAllEffects() { comAudioSound()->pauseAllEffects(); }

void LKComAudio::resumeEffect(unsigned int nSoundId) { comAudioSound()->resumeEffect(nSoundId); }

void LKComAudio::resumeAllEffects() { comAudioSound()->resumeAllEffects(); }

void LKComAudio::stopEffect(unsigned int nSoundId) { comAudioSound()->stopEffect(nSoundId); }

void LKComAudio::stopAllEffects() { comAudioSound()->stopAllEffects(); }

void LKComAudio::preloadEffect(const char* pszFilePath)
{
    comAudioSound()->preloadEffect(pszFilePath);
    setFile(pszFilePath);
    setLoop(false);
}

void LKComAudio::unloadEffect(const char* pszFilePath) { comAudioSound()->unloadEffect(pszFilePath); }

// A null path is stored as an empty string.
void LKComAudio::setFile(const char* pszFilePath) { m_strFilePath = pszFilePath ? pszFilePath : ""; }

} // namespace lark::extension
