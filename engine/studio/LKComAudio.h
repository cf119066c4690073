#pragma once
// A scene component playing background music or sound effects through the shared sound engine; it
// remembers one file and a loop flag.

#include "base/LKComponent.h"

#include <string>

namespace lark::extension {

class LKComAudio : public LKComponent {
public:
    LKComAudio();
    ~LKComAudio() override;

    static LKComAudio* create();
    static LKObject* createInstance();

    bool init() override;
    void onEnter() override;
    // Stops the music (releasing its data) and every effect, whoever started them.
    void onExit() override;
    // Reads the scene entry; "LKBackgroundAudio" starts its music at once.
    bool serialize(void* r) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    // Ends the shared sound engine as a whole.
    void end();
    // Preloads and remembers the file, with the loop flag cleared.
    void preloadBackgroundMusic(const char* pszFilePath);
    void playBackgroundMusic(const char* pszFilePath, bool bLoop);
    void playBackgroundMusic(const char* pszFilePath);
    // The remembered file and loop flag.
    void playBackgroundMusic();
    void stopBackgroundMusic(bool bReleaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* pszFilePath, bool bLoop);
    unsigned int playEffect(const char* pszFilePath);
    unsigned int playEffect();
    void pauseEffect(unsigned int nSoundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int nSoundId);
    void resumeAllEffects();
    void stopEffect(unsigned int nSoundId);
    void stopAllEffects();
    // Preloads and remembers the file, with the loop flag cleared.
    void preloadEffect(const char* pszFilePath);
    void unloadEffect(const char* pszFilePath);

    void setFile(const char* pszFilePath);
    const char* getFile() const { return m_strFilePath.c_str(); }
    void setLoop(bool bLoop) { m_bLoop = bLoop; }
    bool isLoop() const { return m_bLoop; }

    LKComAudio(const LKComAudio&) = delete;
    LKComAudio& operator=(const LKComAudio&) = delete;

private:
    std::string m_strFilePath;
    bool m_bLoop = false;
};

} // namespace lark::extension
