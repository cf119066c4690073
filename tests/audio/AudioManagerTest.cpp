/*
 * Exercises LSAudioManager: how its mode chooses the audio session category and whether background
 * music plays, the lifecycle of the shared manager, music streamed on channel 0, mute and enable,
 * interruptions with retried reactivation, behaviour on resigning and becoming active, and the
 * music completion listener. The fixture swaps the manager's sleep for one that records each
 * duration, so retry timing is checked without waiting, and writes two constant-level wave files
 * of 3000 frames. TearDown delivers queued player events, ends the shared manager and restores the
 * sleep function and the default mode, so each test starts from the same configuration.
 */
#include "AudioFixtures.h"
#include "StepUntil.h"
#include "TemporaryFolder.h"

#include "audio/LSAudioData.h"
#include "audio/LSAudioManager.h"
#include "audio/LSSoundEngine.h"
#include "audio/LSStreamingPlayer.h"
#include "platform/LKLoadFailureLog.h"
#include "platform/LKNativeNotificationCenter.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace lark;
using namespace lark::testing;

namespace {

class CompletionListener : public LKObject {
public:
    void musicDidFinish() { ++calls; }
    int calls = 0;
};

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records each requested sleep instead of sleeping, for the retry test to count; TearDown
        // removes it before the fixture that it captures goes away.
        LSAudioManager::setSleepFunction([this](double seconds) { sleeps.push_back(seconds); });
        music = folder / "music.wav";
        other = folder / "other.wav";
        // music sits at 16384 and other at 8192, so the two files can be told apart by level.
        ASSERT_TRUE(writeConstant(music, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 3000, 16384));
        ASSERT_TRUE(writeConstant(other, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 3000, 8192));
    }

    void TearDown() override
    {
        // Events still queued are delivered before the manager ends.
        LSStreamingPlayer::deliverPendingEvents();
        LSAudioManager::end();
        LSAudioManager::setSleepFunction(nullptr);
        LSAudioManager::configure(kLSAudioModeFxPlusMusicIfNoOtherAudio);
    }

    LSAudioManager* manager()
    {
        // Returns the shared manager, making it on first use, and flags the test if its sound
        // engine is not running.
        LSAudioManager* shared = LSAudioManager::sharedManager();
        EXPECT_TRUE(shared->soundEngine()->functioning());
        return shared;
    }

    // Null when the music channel has no player, as when its file could not be loaded.
    LSStreamingPlayer* musicPlayer() { return manager()->backgroundMusic()->audioSourcePlayer(); }

    // Renders with the music player refilled before each step; the left channel's loudest sample.
    float renderMusic(int frames)
    {
        float most = 0.0f;
        // Works in steps of 1024 frames, so a request is rounded up to a whole step: 2048 renders
        // two steps, 1000 renders one.
        for (int done = 0; done < frames; done += 1024) {
            if (LSStreamingPlayer* player = musicPlayer())
                player->refill();
            most = std::max(most, peak(render(manager()->soundEngine()->audioDevice(), 1024), 0));
        }
        return most;
    }

    LoopbackAudio audio;
    TemporaryFolder folder;
    std::string music;
    std::string other;
    std::vector<double> sleeps;
};

TEST_F(AudioManagerTest, ModesChooseTheCategoryAndWhetherMusicPlays)
{
    const struct {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    } cases[] = {
        { 0, false, kLSAudioSessionCategoryAmbient, false },
        { 1, true, kLSAudioSessionCategorySoloAmbient, true },
        { 2, false, kLSAudioSessionCategorySoloAmbient, true },
        { 2, true, kLSAudioSessionCategoryAmbient, false },
        { 3, true, kLSAudioSessionCategoryPlayback, true },
        { 4, true, kLSAudioSessionCategoryPlayAndRecord, true },
        { 7, true, kLSAudioSessionCategoryAmbient, false },
        { -1, false, kLSAudioSessionCategorySoloAmbient, true },
    };
    // The other-audio flag is set before each manager is made; mode 2 plays music only without
    // other audio, while modes 3 and 4 play it even with other audio.
    for (const auto& c : cases) {
        LSAudioSession::sharedInstance()->setOtherAudioPlaying(c.otherAudio);
        auto* made = new LSAudioManager(c.mode);
        EXPECT_EQ(c.category, made->audioSessionCategory()) << c.mode;
        EXPECT_EQ(c.category, LSAudioSession::sharedInstance()->category()) << c.mode;
        EXPECT_EQ(c.music, made->willPlayBackgroundMusic()) << c.mode;
        // The manager reports the flag it saw from the session at creation.
        EXPECT_EQ(c.otherAudio, made->isOtherAudioPlaying());
        // Nothing activates the session at start.
        EXPECT_FALSE(LSAudioSession::sharedInstance()->isActive());
        made->release();
    }
    // A refused category changes only the session's answer.
    LSAudioSession::sharedInstance()->setRefusesCategory(true);
    auto* made = new LSAudioManager(kLSAudioModeMediaPlayback);
    EXPECT_EQ(kLSAudioSessionCategoryPlayback, made->audioSessionCategory());
    EXPECT_TRUE(made->willPlayBackgroundMusic());
    made->release();
}

TEST_F(AudioManagerTest, SharedManagerIsMadeOnceInTheConfiguredModeAndAnnounced)
{
    int announced = 0;
    LKNativeNotificationCenter::defaultCenter()->addObserver(
        kLSN_AudioManagerInitialised, this, [&](const LKNativeNotification&) { ++announced; });
    LSAudioManager::configure(kLSAudioModeFxOnly);
    LSAudioManager* first = LSAudioManager::sharedManager();
    EXPECT_EQ(first, LSAudioManager::sharedManager());
    EXPECT_EQ(kLSAudioModeFxOnly, first->mode());
    // Ending the manager does not reset this state, so initAsynchronously later does nothing.
    EXPECT_EQ(kLSManagerStateCreated, LSAudioManager::sharedManagerState());
    EXPECT_EQ(1, announced);
    LSAudioManager::end();
    EXPECT_EQ(nullptr, LSAudioManager::existingManager());
    EXPECT_EQ(kLSManagerStateCreated, LSAudioManager::sharedManagerState());
    // Asking again makes a new one; creating asynchronously now does nothing.
    LSAudioManager::initAsynchronously(kLSAudioModeFxPlusMusic);
    EXPECT_EQ(nullptr, LSAudioManager::existingManager());
    // sharedManager makes a fresh manager after end, and that one is announced too, giving 2.
    EXPECT_NE(nullptr, LSAudioManager::sharedManager());
    EXPECT_EQ(2, announced);
    LKNativeNotificationCenter::defaultCenter()->removeObservers(this);
}

TEST_F(AudioManagerTest, AsynchronousCreationHappensOnAThreadOfItsOwn)
{
    // A fresh process: the manager state must start at "not created".
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in a child so the manager state starts at "not created"; the alarm kills a child that
    // waits too long, giving a non-zero outcome.
    EXPECT_EXIT(
        {
            // The child waits for the worker: should it never make the manager, the alarm ends it.
            alarm(static_cast<unsigned>(kEventWait.count()));
            LoopbackAudio childAudio;
            std::thread::id announcedOn;
            LKNativeNotificationCenter::defaultCenter()->addObserver(kLSN_AudioManagerInitialised, nullptr,
                [&](const LKNativeNotification&) { announcedOn = std::this_thread::get_id(); });
            bool ok = LSAudioManager::sharedManagerState() == kLSManagerStateNotCreated;
            LSAudioManager::initAsynchronously(kLSAudioModeMediaPlayback);
            ok = ok && LSAudioManager::sharedManagerState() != kLSManagerStateNotCreated;
            // Either the worker made it, or this call does while the worker waits and finds it made.
            LSAudioManager* made = LSAudioManager::sharedManager();
            ok = ok && made->mode() == kLSAudioModeMediaPlayback;
            LSAudioManager::end();
            ok = ok && LSAudioManager::sharedManagerState() == kLSManagerStateCreated
                && announcedOn != std::thread::id();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "a child ended by SIGALRM got no manager within " << kEventWait.count() << " s";
}

TEST_F(AudioManagerTest, MusicWaitsWhileAnotherApplicationPlays)
{
    // With other audio playing, the default mode restored by TearDown rules music out.
    LSAudioSession::sharedInstance()->setOtherAudioPlaying(true);
    LSAudioManager* m = manager();
    EXPECT_FALSE(m->willPlayBackgroundMusic());
    m->playBackgroundMusic(music, false);
    // The player is still made and the file recorded, so music can start later; it is just not
    // playing.
    EXPECT_NE(nullptr, musicPlayer());
    EXPECT_EQ(music, m->backgroundMusic()->audioSourceFilePath());
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->pauseBackgroundMusic();
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_NEAR(0.0f, renderMusic(2048), 1e-6f);

    // Effects still play.
    const std::vector<int16_t> samples = constantSamples(1, 100, 1000);
    ASSERT_TRUE(m->soundEngine()->loadBufferFromData(0, samples.data(), kLSFormatMono16, 200, kToneRate));
    // Any result below kMutedResult counts as a sound that started.
    EXPECT_LT(m->soundEngine()->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), LSSoundEngine::kMutedResult);
}

TEST_F(AudioManagerTest, PlayingLoadsIntoChannelZero)
{
    LSAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    // Looping forever is recorded as -1 loops; playing once as 0.
    EXPECT_EQ(-1, m->backgroundMusic()->numberOfLoops());
    EXPECT_GT(renderMusic(4096), 0.1f);
    LSStreamingPlayer* player = musicPlayer();
    // The same file starts again from the beginning on the same player; another file replaces it.
    m->playBackgroundMusic(music, false);
    // Replaying the same file reuses the player and rewinds it to the start.
    EXPECT_EQ(player, musicPlayer());
    EXPECT_LT(player->currentTime(), 1e-9);
    EXPECT_EQ(0, m->backgroundMusic()->numberOfLoops());
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    m->playBackgroundMusic(other, false);
    EXPECT_EQ(other, m->backgroundMusic()->audioSourceFilePath());
    EXPECT_TRUE(m->isBackgroundMusicPlaying());

    // The manager has two channels: 0 holds the background music and 1 another source; 2 and -1
    // give null, and loading into 2 fails.
    EXPECT_EQ(m->backgroundMusic(), m->audioSourceForChannel(0));
    EXPECT_NE(nullptr, m->audioSourceForChannel(1));
    EXPECT_EQ(nullptr, m->audioSourceForChannel(2));
    EXPECT_EQ(nullptr, m->audioSourceForChannel(-1));
    EXPECT_EQ(nullptr, m->audioSourceLoad(music, 2));
    EXPECT_EQ(m->audioSourceForChannel(1), m->audioSourceLoad(music, 1));
}

TEST_F(AudioManagerTest, MusicThatCannotBeLoadedIsLoggedOnceWithItsReason)
{
    // The failure log is cleared first, so earlier tests cannot suppress the lines expected here.
    LKLoadFailureLog::reset();
    LSAudioManager* m = manager();
    const std::string noise = folder.write("noise.ogg", "not music at all");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        { folder / "gone.ogg", "no such file" },
        { folder.write("empty.ogg", ""), "an empty file" },
        { folder.makeFolder("folder.ogg"), "not a readable file" },
        { noise, "the file cannot be decoded" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ::testing::internal::CaptureStdout();
        // Three frames of play and preload for the same bad path must print exactly one line, with
        // the reason for that path.
        for (int frame = 0; frame < 3; ++frame) {
            m->playBackgroundMusic(c.path, true);
            m->preloadBackgroundMusic(c.path);
        }
        EXPECT_FALSE(m->isBackgroundMusicPlaying());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Lark: LSLongAudioSource: cannot load the music '" + c.path + "': " + c.reason + "\n");
    }
}

TEST_F(AudioManagerTest, ResumeNeedsAPause)
{
    LSAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    renderMusic(2048);
    m->stopBackgroundMusic();
    // Resume after a stop, with no pause between, does not start the music.
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // A pause after the stop marks the music paused, so it goes on from where it stopped.
    const double stoppedAt = musicPlayer()->currentTime();
    m->pauseBackgroundMusic();
    EXPECT_TRUE(m->backgroundMusic()->paused());
    m->resumeBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_NEAR(stoppedAt, musicPlayer()->currentTime(), 1e-9);
    // Rewinding clears the paused mark and returns to time 0.
    m->rewindBackgroundMusic();
    EXPECT_FALSE(m->backgroundMusic()->paused());
    EXPECT_NEAR(0.0, musicPlayer()->currentTime(), 1e-9);
}

TEST_F(AudioManagerTest, VolumeSetBeforeAnyFileAppliesToTheFirst)
{
    LSAudioManager* m = manager();
    m->backgroundMusic()->setVolume(0.25f);
    m->playBackgroundMusic(music, true);
    EXPECT_FLOAT_EQ(0.25f, musicPlayer()->volume());
    // Plays 4096 frames at volume 0.25 to get the quiet peak.
    const float quiet = renderMusic(4096);
    m->backgroundMusic()->setVolume(1.0f);
    // Discards 2048 frames after the change so the next measurement is at the new volume only; the
    // level should then be 4 times the quiet one.
    renderMusic(2048);
    EXPECT_NEAR(4 * quiet, renderMusic(2048), 1e-5f);
}

TEST_F(AudioManagerTest, MuteSilencesMusicAndEffectsAndComesBack)
{
    LSAudioManager* m = manager();
    m->soundEngine()->setMasterGain(0.8f);
    m->backgroundMusic()->setVolume(0.6f);
    m->playBackgroundMusic(music, true);
    m->setMute(true);
    EXPECT_TRUE(m->mute());
    // Mute sets the player's volume and the listener gain to 0 while the earlier volume (0.6) and
    // master gain (0.8) are kept to come back on unmute.
    EXPECT_EQ(0.0f, musicPlayer()->volume());
    ALfloat listener = -1;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(0.0f, listener);
    // The first 2048 frames are discarded so the last 1024 are measured after the mute has taken
    // effect.
    renderMusic(2048);
    EXPECT_NEAR(0.0f, renderMusic(1024), 1e-6f);
    // A muted manager starts no music, and a new file stays silent.
    m->playBackgroundMusic(other, true);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(0.0f, musicPlayer()->volume());
    m->setMute(false);
    EXPECT_FLOAT_EQ(0.6f, musicPlayer()->volume());
    EXPECT_FLOAT_EQ(0.8f, m->soundEngine()->masterGain());

    // Disabling reaches the engine and the music source, and play then does nothing.
    m->setEnabled(false);
    EXPECT_FALSE(m->soundEngine()->enabled());
    EXPECT_FALSE(m->backgroundMusic()->enabled());
    m->backgroundMusic()->play();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->setEnabled(true);
}

TEST_F(AudioManagerTest, InterruptionsDetachAndRestoreTheContext)
{
    LSAudioManager* m = manager();
    LSAudioSession* session = LSAudioSession::sharedInstance();
    ASSERT_TRUE(m->audioSessionSetActive(true));
    ALCcontext* context = m->soundEngine()->openALContext();
    // An end without a start changes nothing.
    session->endInterruption();
    EXPECT_FALSE(m->interrupted());
    EXPECT_EQ(context, alcGetCurrentContext());

    session->beginInterruption();
    EXPECT_TRUE(m->interrupted());
    EXPECT_FALSE(session->isActive());
    // Beginning an interruption detaches the current context and deactivates the session.
    EXPECT_EQ(nullptr, alcGetCurrentContext());
    session->beginInterruption();
    EXPECT_TRUE(m->interrupted());
    session->endInterruption();
    EXPECT_FALSE(m->interrupted());
    EXPECT_TRUE(session->isActive());
    EXPECT_TRUE(m->audioSessionActive());
    EXPECT_EQ(context, alcGetCurrentContext());
    // Reactivation succeeded at once, so no retry sleep was needed.
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(AudioManagerTest, ReactivationIsRetriedTenTimesHalfASecondApart)
{
    const struct {
        int refusals;
        size_t sleeps;
        bool active;
    } cases[] = { { 0, 0, true }, { 3, 3, true }, { 10, 10, true }, { 11, 10, false } };
    LSAudioManager* m = manager();
    for (const auto& c : cases) {
        sleeps.clear();
        LSAudioSession::sharedInstance()->beginInterruption();
        LSAudioSession::sharedInstance()->refuseActivations(c.refusals);
        LSAudioSession::sharedInstance()->endInterruption();
        EXPECT_EQ(c.sleeps, sleeps.size()) << c.refusals;
        for (double seconds : sleeps)
            EXPECT_DOUBLE_EQ(0.5, seconds);
        EXPECT_EQ(c.active, LSAudioSession::sharedInstance()->isActive()) << c.refusals;
        // The context comes back either way.
        EXPECT_EQ(m->soundEngine()->openALContext(), alcGetCurrentContext()) << c.refusals;
    }
}

TEST_F(AudioManagerTest, AFailedStartDuringAnInterruptionBringsTheContextBack)
{
    LSAudioManager* m = manager();
    const std::vector<int16_t> samples = constantSamples(1, 100, 1000);
    ASSERT_TRUE(m->soundEngine()->loadBufferFromData(0, samples.data(), kLSFormatMono16, 200, kToneRate));
    int announced = 0;
    LKNativeNotificationCenter::defaultCenter()->addObserver(
        kLSN_BadAlContext, this, [&](const LKNativeNotification&) { ++announced; });
    LSAudioSession::sharedInstance()->beginInterruption();
    // Playing during an interruption finds no source, posts kLSN_BadAlContext once, clears the
    // interruption and makes the context current again, so the next play succeeds.
    EXPECT_EQ(LSSoundEngine::kNoSourceResult, m->soundEngine()->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    EXPECT_EQ(1, announced);
    EXPECT_FALSE(m->interrupted());
    EXPECT_EQ(m->soundEngine()->openALContext(), alcGetCurrentContext());
    EXPECT_LT(m->soundEngine()->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), LSSoundEngine::kMutedResult);
    LKNativeNotificationCenter::defaultCenter()->removeObservers(this);
}

TEST_F(AudioManagerTest, MusicPlaysAgainAfterItsPlayersInterruption)
{
    LSAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    LSAudioSession::sharedInstance()->beginInterruption();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    LSAudioSession::sharedInstance()->endInterruption();
    // Music playing when the interruption began resumes when it ends.
    EXPECT_TRUE(m->isBackgroundMusicPlaying());

    // Not when music may no longer play.
    LSAudioSession::sharedInstance()->beginInterruption();
    LSAudioSession::sharedInstance()->setOtherAudioPlaying(true);
    // During the interruption, other audio starts and the mode is set so it rules music out, so
    // music stays stopped when the interruption ends.
    m->setMode(kLSAudioModeFxPlusMusicIfNoOtherAudio);
    LSAudioSession::sharedInstance()->endInterruption();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, ResignBehavioursFollowTheApplicationNotifications)
{
    LKNativeNotificationCenter* center = LKNativeNotificationCenter::defaultCenter();
    LSAudioManager* m = manager();
    m->audioSourceLoad(other, 1)->play();
    m->playBackgroundMusic(music, true);
    // The music is paused by the app, unlike channel 1, which keeps playing.
    m->backgroundMusic()->pause();

    // Not observing yet: nothing happens.
    center->postNotification(kLKApplicationWillResignActiveNotification);
    EXPECT_FALSE(m->resigned());

    // Turns on observing the resign notifications with the stop-and-resume behaviour.
    m->setResignBehavior(kLSResignBehaviorStopAndResume, true);
    m->setResignBehavior(kLSResignBehaviorStopAndResume, true);
    center->postNotification(kLKApplicationWillResignActiveNotification);
    EXPECT_TRUE(m->resigned());
    // While resigned the session is Ambient, but the manager keeps SoloAmbient as the category to
    // restore.
    EXPECT_EQ(kLSAudioSessionCategoryAmbient, LSAudioSession::sharedInstance()->category());
    EXPECT_EQ(kLSAudioSessionCategorySoloAmbient, m->audioSessionCategory());
    EXPECT_FALSE(m->audioSourceForChannel(1)->isPlaying());
    EXPECT_TRUE(m->audioSourceForChannel(1)->systemPaused());
    // Channel 1 was playing and is marked paused by the system; the music, already paused, is not.
    EXPECT_FALSE(m->backgroundMusic()->systemPaused());

    center->postNotification(kLKApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(m->resigned());
    EXPECT_EQ(kLSAudioSessionCategorySoloAmbient, LSAudioSession::sharedInstance()->category());
    EXPECT_TRUE(m->audioSourceForChannel(1)->isPlaying());
    EXPECT_FALSE(m->audioSourceForChannel(1)->systemPaused());
    // Becoming active resumes only what the system paused, so the music stays paused.
    EXPECT_FALSE(m->isBackgroundMusicPlaying());

    // With the plain stop behaviour and false, channel 1 is not resumed after becoming active.
    m->setResignBehavior(kLSResignBehaviorStop, false);
    center->postNotification(kLKApplicationWillResignActiveNotification);
    center->postNotification(kLKApplicationDidBecomeActiveNotification);
    EXPECT_FALSE(m->audioSourceForChannel(1)->isPlaying());

    m->playBackgroundMusic(music, true);
    // Termination stops the music as well.
    center->postNotification(kLKApplicationWillTerminateNotification);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, TheEndOfTheMusicReachesTheCompletionListener)
{
    auto* listener = new CompletionListener();
    LSAudioManager* m = manager();
    m->setBackgroundMusicCompletionListener(listener, callfunc_selector(CompletionListener::musicDidFinish));
    m->playBackgroundMusic(music, false);
    // 8192 frames cover the 3000-frame file, so the music ends.
    renderMusic(8192);
    // The end is queued, and the listener is called only when pending events are delivered.
    EXPECT_EQ(0, listener->calls);
    LSStreamingPlayer::deliverPendingEvents();
    EXPECT_EQ(1, listener->calls);
    // Channel 1's end is not the music's.
    m->audioSourceLoad(music, 1)->play();
    for (int i = 0; i < 8; ++i) {
        m->audioSourceForChannel(1)->audioSourcePlayer()->refill();
        render(m->soundEngine()->audioDevice(), 1024);
    }
    LSStreamingPlayer::deliverPendingEvents();
    EXPECT_EQ(1, listener->calls);
    // The manager is ended before the listener is released, while it still refers to the listener.
    LSAudioManager::end();
    listener->release();
}

TEST_F(AudioManagerTest, AChannelWithoutAPlayerDoesNothing)
{
    LSAudioManager* m = manager();
    m->playBackgroundMusic(folder / "missing.ogg", true);
    EXPECT_EQ(nullptr, musicPlayer());
    // The failed load leaves the channel with no player and state 1; every control below must then
    // do nothing.
    EXPECT_EQ(1, m->backgroundMusic()->state());
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->pauseBackgroundMusic();
    m->resumeBackgroundMusic();
    m->rewindBackgroundMusic();
    m->stopBackgroundMusic();
    m->backgroundMusic()->setVolume(0.3f);
    m->backgroundMusic()->setMute(true);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // A route decides whether the device counts as muted.
    EXPECT_FALSE(m->isDeviceMuted());
    // An empty audio route makes the device count as muted.
    LSAudioSession::sharedInstance()->setAudioRoute("");
    EXPECT_TRUE(m->isDeviceMuted());
}

} // namespace
