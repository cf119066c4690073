/*
 * Keeps one audio manager per process in a lock-guarded shared record, made on demand or on a
 * background thread, and released by end once that thread is joined. The manager maps a mode to a
 * session category and a flag for whether music may play. It owns the sound engine and two
 * long-sound channels, with channel 0 as the music, and forwards mute and enabled to all of them.
 * Interruptions detach the current OpenAL context; resumption retries activating the session, then
 * restores the engine's context. Resign and return stop channels and, by behavior, resume those
 * that were playing.
 */
#include "audio/LSAudioManager.h"

#include "audio/LSSoundEngine.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace lark {

namespace {

// After the first attempt, up to 10 retries 0.5 s apart: at most 11 activation calls and 5 s of
// sleep.
constexpr int kActivationRetries = 10;
constexpr double kActivationRetryDelay = 0.5;

struct Shared {
    // Held while the manager is made, so a post of its creation may ask for it again.
    std::recursive_mutex lock;
    LSAudioManager* manager = nullptr;
    int configuredMode = kLSAudioModeFxPlusMusicIfNoOtherAudio;
    bool configured = false;
    // Moves NotCreated, Creating, Created. end never resets it, so initAsynchronously starts at
    // most one thread per process.
    int state = kLSManagerStateNotCreated;
    std::thread initialiser;
    std::function<void(double)> sleep;
};

Shared& shared()
{
    // Never destroyed: the application may end the manager while statics are destroyed.
    static Shared* s = new Shared();
    return *s;
}

void sleepFor(double seconds)
{
    // Copied under the lock and called outside it, so a long sleep does not block the other shared
    // calls.
    std::function<void(double)> sleep;
    {
        Shared& s = shared();
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        sleep = s.sleep;
    }
    if (sleep)
        sleep(seconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace

LSAudioManager* LSAudioManager::sharedManager()
{
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (!s.manager) {
        // A mode configured before first use wins. Otherwise the default mode is recorded as
        // configured.
        if (!s.configured) {
            s.configuredMode = kLSAudioModeFxPlusMusicIfNoOtherAudio;
            s.configured = true;
        }
        s.manager = new LSAudioManager(s.configuredMode);
        s.state = kLSManagerStateCreated;
        // Other threads calling in wait on the lock until the observers return.
        LKNativeNotificationCenter::defaultCenter()->postNotification(kLSN_AudioManagerInitialised);
    }
    return s.manager;
}

LSAudioManager* LSAudioManager::existingManager()
{
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    return s.manager;
}

void LSAudioManager::configure(int mode)
{
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    s.configuredMode = mode;
    s.configured = true;
}

void LSAudioManager::initAsynchronously(int mode)
{
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    // Returns when a manager was already made synchronously or one is being made.
    if (s.state != kLSManagerStateNotCreated)
        return;
    s.state = kLSManagerStateCreating;
    // The recursive lock lets configure take it again on this thread.
    configure(mode);
    // The thread waits for the lock until this call returns, then makes the manager and sets the
    // state to Created.
    s.initialiser = std::thread([] { sharedManager(); });
}

int LSAudioManager::sharedManagerState()
{
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    return s.state;
}

void LSAudioManager::end()
{
    Shared& s = shared();
    std::thread initialiser;
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        initialiser = std::move(s.initialiser);
    }
    // The initialiser takes the lock itself.
    if (initialiser.joinable())
        initialiser.join();
    LSAudioManager* manager = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        manager = s.manager;
        // Cleared before release, so a later sharedManager makes a new manager instead of
        // returning this one.
        s.manager = nullptr;
    }
    if (manager)
        manager->release();
}

void LSAudioManager::setSleepFunction(std::function<void(double)> sleep)
{
    Shared& s = shared();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    s.sleep = std::move(sleep);
}

LSAudioManager::LSAudioManager(int mode)
{
    LSAudioSession::sharedInstance()->setDelegate(this);
    setMode(mode);
    m_soundEngine = new LSSoundEngine();
    for (int channel = 0; channel < 2; ++channel) {
        auto* source = new LSLongAudioSource();
        // Only channel 0 is marked as music and gets this manager as its finish delegate.
        source->setBackgroundMusic(channel == 0);
        m_audioSourceChannels.push_back(source);
    }
    m_backgroundMusic = m_audioSourceChannels[0];
    m_backgroundMusic->setDelegate(this);
    LKNativeNotificationCenter::defaultCenter()->addObserver(
        kLSN_BadAlContext, this, [this](const LKNativeNotification&) { badAlContextHandler(); });
}

LSAudioManager::~LSAudioManager()
{
    stopBackgroundMusic();
    m_soundEngine->release();
    m_soundEngine = nullptr;
    // Removed so that no notification reaches the manager after it is freed.
    LKNativeNotificationCenter::defaultCenter()->removeObservers(this);
    audioSessionSetActive(false);
    LSAudioSession* session = LSAudioSession::sharedInstance();
    // Another manager may have taken the delegate since, so only this one's registration is
    // cleared.
    if (session->delegate() == this)
        session->setDelegate(nullptr);
    for (LSLongAudioSource* source : m_audioSourceChannels)
        source->release();
    m_audioSourceChannels.clear();
    m_backgroundMusic = nullptr;
}

void LSAudioManager::setMode(int mode)
{
    m_mode = mode;
    const char* category = kLSAudioSessionCategorySoloAmbient;
    bool music = true;
    switch (mode) {
    case kLSAudioModeFxOnly:
        category = kLSAudioSessionCategoryAmbient;
        music = false;
        break;
    case kLSAudioModeFxPlusMusic:
        break;
    case kLSAudioModeMediaPlayback:
        category = kLSAudioSessionCategoryPlayback;
        break;
    case kLSAudioModePlayAndRecord:
        category = kLSAudioSessionCategoryPlayAndRecord;
        break;
    // Mode 2 while another app plays gives Ambient without music. Mode 2 otherwise, or an unknown
    // mode such as 7, keeps SoloAmbient with music.
    default:
        if (isOtherAudioPlaying()) {
            category = kLSAudioSessionCategoryAmbient;
            music = false;
        }
        break;
    }
    m_audioSessionCategory = category;
    m_willPlayBackgroundMusic = music;
    // A refused category changes nothing else.
    audioSessionSetCategory(category);
}

LSLongAudioSource* LSAudioManager::audioSourceForChannel(int channel) const
{
    if (channel < 0 || channel >= static_cast<int>(m_audioSourceChannels.size()))
        return nullptr;
    return m_audioSourceChannels[channel];
}

LSLongAudioSource* LSAudioManager::audioSourceLoad(const std::string& path, int channel)
{
    LSLongAudioSource* source = audioSourceForChannel(channel);
    // An invalid channel loads nothing and returns null.
    if (source)
        source->load(path);
    return source;
}

void LSAudioManager::preloadBackgroundMusic(const std::string& path)
{
    m_backgroundMusic->load(path);
}

void LSAudioManager::playBackgroundMusic(const std::string& path, bool loop)
{
    m_backgroundMusic->load(path);
    // -1 loops without end; 0 plays once.
    m_backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // Loading and the loop count happen even when muted or music is not allowed; only play is
    // skipped.
    if (m_willPlayBackgroundMusic && !m_mute)
        m_backgroundMusic->play();
}

void LSAudioManager::stopBackgroundMusic()
{
    m_backgroundMusic->stop();
}

void LSAudioManager::pauseBackgroundMusic()
{
    m_backgroundMusic->pause();
}

void LSAudioManager::resumeBackgroundMusic()
{
    // A stopped or never-started track is not restarted here.
    if (m_willPlayBackgroundMusic && !m_mute && m_backgroundMusic->paused())
        m_backgroundMusic->resume();
}

void LSAudioManager::rewindBackgroundMusic()
{
    m_backgroundMusic->rewind();
}

bool LSAudioManager::isBackgroundMusicPlaying() const
{
    return m_backgroundMusic->isPlaying();
}

void LSAudioManager::setBackgroundMusicCompletionListener(LKObject* listener, SEL_CallFunc selector)
{
    m_completionListener = listener;
    m_completionSelector = selector;
}

void LSAudioManager::setMute(bool mute)
{
    // Mute goes to the engine and to both channels, not only to the music.
    if (mute == m_mute)
        return;
    m_mute = mute;
    m_soundEngine->setMute(mute);
    for (LSLongAudioSource* source : m_audioSourceChannels)
        source->setMute(mute);
}

void LSAudioManager::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_soundEngine->setEnabled(enabled);
    for (LSLongAudioSource* source : m_audioSourceChannels)
        source->setEnabled(enabled);
}

bool LSAudioManager::isOtherAudioPlaying() const
{
    return LSAudioSession::sharedInstance()->otherAudioIsPlaying();
}

bool LSAudioManager::isDeviceMuted() const
{
    return LSAudioSession::sharedInstance()->audioRoute().empty();
}

bool LSAudioManager::audioSessionSetActive(bool active)
{
    // m_audioSessionActive follows only successful changes; a refused call keeps the previous
    // value.
    if (!LSAudioSession::sharedInstance()->setActive(active))
        return false;
    m_audioSessionActive = active;
    return true;
}

bool LSAudioManager::audioSessionSetCategory(const std::string& category)
{
    return LSAudioSession::sharedInstance()->setCategory(category);
}

void LSAudioManager::setResignBehavior(int behavior, bool autoHandle)
{
    m_resignBehavior = behavior;
    // Observers are added once; later calls only change the behavior, and autoHandle false removes
    // none.
    if (!autoHandle || m_observingApplication)
        return;
    LKNativeNotificationCenter* center = LKNativeNotificationCenter::defaultCenter();
    center->addObserver(kLKApplicationWillResignActiveNotification, this,
        [this](const LKNativeNotification&) { applicationWillResignActive(); });
    center->addObserver(kLKApplicationDidBecomeActiveNotification, this,
        [this](const LKNativeNotification&) { applicationDidBecomeActive(); });
    center->addObserver(kLKApplicationWillTerminateNotification, this,
        [this](const LKNativeNotification&) { applicationWillTerminate(); });
    m_observingApplication = true;
}

void LSAudioManager::applicationWillResignActive()
{
    m_resigned = true;
    // Only the session's category changes: the mode and its category come back on return.
    audioSessionSetCategory(kLSAudioSessionCategoryAmbient);
    if (m_resignBehavior == kLSResignBehaviorStop) {
        for (LSLongAudioSource* source : m_audioSourceChannels)
            source->stop();
    } else if (m_resignBehavior == kLSResignBehaviorStopAndResume) {
        for (LSLongAudioSource* source : m_audioSourceChannels) {
            // Records which channels were playing, so that return resumes only those.
            source->setSystemPaused(source->isPlaying());
            source->stop();
        }
    }
}

void LSAudioManager::applicationDidBecomeActive()
{
    // A become-active without a prior resign, such as at launch, is ignored.
    if (!m_resigned)
        return;
    m_resigned = false;
    // Reapplying the mode restores its category and recomputes music permission. For example, in
    // mode 2 another app now playing blocks the resume below.
    setMode(m_mode);
    if (m_resignBehavior == kLSResignBehaviorStopAndResume && m_willPlayBackgroundMusic) {
        for (LSLongAudioSource* source : m_audioSourceChannels) {
            if (source->systemPaused()) {
                source->resume();
                // Cleared so that a later return does not resume the same channel again.
                source->setSystemPaused(false);
            }
        }
    }
}

void LSAudioManager::applicationWillTerminate()
{
    stopBackgroundMusic();
}

void LSAudioManager::beginInterruption()
{
    audioSessionInterrupted();
}

void LSAudioManager::endInterruption()
{
    audioSessionResumed();
}

void LSAudioManager::audioSessionInterrupted()
{
    // Repeated interruptions are ignored until a resume.
    if (m_interrupted)
        return;
    m_interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        // Drops any error left by detaching, so a later alGetError does not report it.
        alGetError();
    }
}

void LSAudioManager::audioSessionResumed()
{
    if (!m_interrupted)
        return;
    m_interrupted = false;
    bool active = audioSessionSetActive(true);
    // For example, failing the first try and succeeding on the third retry sleeps 1.5 s.
    for (int retry = 0; retry < kActivationRetries && !active; ++retry) {
        sleepFor(kActivationRetryDelay);
        active = audioSessionSetActive(true);
    }
    // The context comes back whether or not the session did.
    if (!alcGetCurrentContext()) {
        alcMakeContextCurrent(m_soundEngine->openALContext());
        alGetError();
    }
}

void LSAudioManager::badAlContextHandler()
{
    // Acts only on a context lost during an interruption; otherwise the notification is ignored.
    if (m_interrupted && !alcGetCurrentContext())
        audioSessionResumed();
}

void LSAudioManager::cdAudioSourceDidFinishPlaying(LSLongAudioSource* source)
{
    // Channel 1 finishing never calls the listener, nor does a missing listener or selector.
    if (source == m_backgroundMusic && m_completionListener && m_completionSelector)
        (m_completionListener->*m_completionSelector)();
}

} // namespace lark
