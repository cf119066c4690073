#include "studio/LKComAudio.h"

#include "audio/SimpleAudioEngine.h"
#include "base/LKFileUtils.h"
#include "studio/ComponentSerialData.h"

namespace lark::extension {

namespace {

LarkSound::SimpleAudioEngine* sound() { return LarkSound::SimpleAudioEngine::sharedEngine(); }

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
    const std::string path = LKFileUtils::sharedFileUtils()->fullPathForFilename(entry.path.c_str());
    if (entry.className == "LKBackgroundAudio") {
        preloadBackgroundMusic(path.c_str());
        setLoop(entry.loop != 0);
        playBackgroundMusic(path.c_str(), m_bLoop);
        return true;
    }
    if (entry.className == "LKComAudio") {
        preloadEffect(path.c_str());
        return true;
    }
    return entry.binary;
}

void LKComAudio::end() { LarkSound::SimpleAudioEngine::end(); }

void LKComAudio::preloadBackgroundMusic(const char* pszFilePath)
{
    sound()->preloadBackgroundMusic(pszFilePath);
    setFile(pszFilePath);
    setLoop(false);
}

void LKComAudio::playBackgroundMusic(const char* pszFilePath, bool bLoop) { sound()->playBackgroundMusic(pszFilePath, bLoop); }

void LKComAudio::playBackgroundMusic(const char* pszFilePath) { sound()->playBackgroundMusic(pszFilePath, false); }

void LKComAudio::playBackgroundMusic() { sound()->playBackgroundMusic(m_strFilePath.c_str(), m_bLoop); }

void LKComAudio::stopBackgroundMusic(bool bReleaseData) { sound()->stopBackgroundMusic(bReleaseData); }

void LKComAudio::stopBackgroundMusic() { sound()->stopBackgroundMusic(false); }

void LKComAudio::pauseBackgroundMusic() { sound()->pauseBackgroundMusic(); }

void LKComAudio::resumeBackgroundMusic() { sound()->resumeBackgroundMusic(); }

void LKComAudio::rewindBackgroundMusic() { sound()->rewindBackgroundMusic(); }

bool LKComAudio::willPlayBackgroundMusic() { return sound()->willPlayBackgroundMusic(); }

bool LKComAudio::isBackgroundMusicPlaying() { return sound()->isBackgroundMusicPlaying(); }

float LKComAudio::getBackgroundMusicVolume() { return sound()->getBackgroundMusicVolume(); }

void LKComAudio::setBackgroundMusicVolume(float volume) { sound()->setBackgroundMusicVolume(volume); }

float LKComAudio::getEffectsVolume() { return sound()->getEffectsVolume(); }

void LKComAudio::setEffectsVolume(float volume) { sound()->setEffectsVolume(volume); }

unsigned int LKComAudio::playEffect(const char* pszFilePath, bool bLoop) { return sound()->playEffect(pszFilePath, bLoop); }

unsigned int LKComAudio::playEffect(const char* pszFilePath) { return sound()->playEffect(pszFilePath, false); }

unsigned int LKComAudio::playEffect() { return sound()->playEffect(m_strFilePath.c_str(), m_bLoop); }

void LKComAudio::pauseEffect(unsigned int nSoundId) { sound()->pauseEffect(nSoundId); }

void LKComAudio::pauseAllEffects() { sound()->pauseAllEffects(); }

void LKComAudio::resumeEffect(unsigned int nSoundId) { sound()->resumeEffect(nSoundId); }

void LKComAudio::resumeAllEffects() { sound()->resumeAllEffects(); }

void LKComAudio::stopEffect(unsigned int nSoundId) { sound()->stopEffect(nSoundId); }

void LKComAudio::stopAllEffects() { sound()->stopAllEffects(); }

void LKComAudio::preloadEffect(const char* pszFilePath)
{
    sound()->preloadEffect(pszFilePath);
    setFile(pszFilePath);
    setLoop(false);
}

void LKComAudio::unloadEffect(const char* pszFilePath) { sound()->unloadEffect(pszFilePath); }

void LKComAudio::setFile(const char* pszFilePath) { m_strFilePath = pszFilePath ? pszFilePath : ""; }

} // namespace lark::extension
