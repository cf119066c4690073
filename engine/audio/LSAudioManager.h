#pragma once
// The application's one audio manager: it picks the audio session category from a mode (and with it
// whether music may play), owns the sound engine and two long-sound channels (channel 0 is the
// background music), and handles interruptions of the audio session.

#include "audio/LSAudioProtocols.h"
#include "audio/LSAudioSession.h"
#include "audio/LSLongAudioSource.h"
#include "base/LKObject.h"
#include "platform/LKNativeNotificationCenter.h"

#include <functional>
#include <string>
#include <vector>

namespace lark {

class LSSoundEngine;

// Audio modes.
constexpr int kLSAudioModeFxOnly = 0;
constexpr int kLSAudioModeFxPlusMusic = 1;
// Music only when no other application plays audio; also every unknown mode.
constexpr int kLSAudioModeFxPlusMusicIfNoOtherAudio = 2;
constexpr int kLSAudioModeMediaPlayback = 3;
constexpr int kLSAudioModePlayAndRecord = 4;

// What the manager does when the application resigns being active.
constexpr int kLSResignBehaviorDoNothing = 0;
constexpr int kLSResignBehaviorStopAndResume = 1;
constexpr int kLSResignBehaviorStop = 2;

// States of the shared manager.
constexpr int kLSManagerStateNotCreated = 0;
constexpr int kLSManagerStateCreating = 1;
constexpr int kLSManagerStateCreated = 2;

class LSAudioManager : public LKObject,
                       public LSAudioInterruptProtocol,
                       public LSLongAudioSourceDelegate,
                       public LSAudioSessionDelegate {
public:
    // Creates the manager on first use in the configured mode (2 when none was configured) and posts
    // kLSN_AudioManagerInitialised.
    static LSAudioManager* sharedManager();
    // The manager if one exists, without creating it.
    static LSAudioManager* existingManager();
    // The mode of a manager created later.
    static void configure(int mode);
    // Only when no manager was ever asked for: creates it on a thread of its own.
    static void initAsynchronously(int mode);
    static int sharedManagerState();
    // Releases the manager (stopping the music and shutting the sound engine down); the state stays.
    static void end();
    // How the session retry after an interruption waits; sleeping on the calling thread unless set
    // (tests set a clock of their own). Null restores the sleep.
    static void setSleepFunction(std::function<void(double seconds)> sleep);

    explicit LSAudioManager(int mode);
    ~LSAudioManager() override;

    void setMode(int mode);
    int mode() const { return m_mode; }
    const std::string& audioSessionCategory() const { return m_audioSessionCategory; }

    LSSoundEngine* soundEngine() const { return m_soundEngine; }
    LSLongAudioSource* backgroundMusic() const { return m_backgroundMusic; }
    bool willPlayBackgroundMusic() const { return m_willPlayBackgroundMusic; }

    // Channel 0 or 1; null for any other.
    LSLongAudioSource* audioSourceForChannel(int channel) const;
    LSLongAudioSource* audioSourceLoad(const std::string& path, int channel);

    void preloadBackgroundMusic(const std::string& path);
    // Loads the file and plays it, looping forever with loop, when music may play and the manager is
    // not muted.
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    // Only paused music, when music may play and the manager is not muted.
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // The listener's selector is called when the background music has finished; not retained.
    void setBackgroundMusicCompletionListener(LKObject* listener, SEL_CallFunc selector);

    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    bool isOtherAudioPlaying() const;
    // No route, or an empty one, counts as muted.
    bool isDeviceMuted() const;

    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionActive() const { return m_audioSessionActive; }
    bool interrupted() const { return m_interrupted; }
    bool resigned() const { return m_resigned; }

    // With autoHandle, follows the application's resign, become-active and terminate notifications.
    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() override;
    void endInterruption() override;
    // Deactivates the session and detaches the OpenAL context.
    void audioSessionInterrupted();
    // Reactivates the session (retrying 10 times, 0.5 s apart) and makes the engine's context current.
    void audioSessionResumed();
    void badAlContextHandler();

    void cdAudioSourceDidFinishPlaying(LSLongAudioSource* source) override;

    LSAudioManager(const LSAudioManager&) = delete;
    LSAudioManager& operator=(const LSAudioManager&) = delete;

private:
    LSSoundEngine* m_soundEngine = nullptr;
    LSLongAudioSource* m_backgroundMusic = nullptr;
    std::vector<LSLongAudioSource*> m_audioSourceChannels;
    std::string m_audioSessionCategory;
    int m_mode = kLSAudioModeFxPlusMusicIfNoOtherAudio;
    LKObject* m_completionListener = nullptr;
    SEL_CallFunc m_completionSelector = nullptr;
    bool m_willPlayBackgroundMusic = false;
    bool m_mute = false;
    bool m_resigned = false;
    bool m_interrupted = false;
    bool m_audioSessionActive = false;
    bool m_enabled = true;
    bool m_observingApplication = false;
    int m_resignBehavior = kLSResignBehaviorDoNothing;
};

} // namespace lark
