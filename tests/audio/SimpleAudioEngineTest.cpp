/*
 * Drives the LarkSound::SimpleAudioEngine singleton through effect and background-music calls. It
 * checks what reaches the native layer behind it, read through the static accessors of
 * lark::audio::SimpleAudioEngine. That layer is the sound engine, the buffer manager that maps
 * file paths to buffer ids, and the audio manager that owns background music. Each test gets fresh
 * files in a temporary folder on the loopback device and ends the singleton afterwards, so buffer
 * ids and native objects start over. An effect call returns a source name below the muted result
 * when it succeeds.
 */
#include "AudioFixtures.h"
#include "TemporaryFolder.h"

#include "audio/LSAudioManager.h"
#include "audio/LSBufferManager.h"
#include "audio/LSSoundEngine.h"
#include "audio/LSSoundSource.h"
#include "audio/LSStreamingPlayer.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/native/SimpleAudioEngine.h"
#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace lark;
using namespace lark::testing;

namespace {

using Facade = lark::audio::SimpleAudioEngine;

// Successful plays return a source name below this value, so EXPECT_LT against it checks for
// success.
constexpr unsigned int kMuted = LSSoundEngine::kMutedResult;

class SimpleAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four 4410-frame tones, a to d, give distinct files for the buffer-id tests. music.wav is
        // a separate constant file for the background-music calls.
        for (const char* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
            ASSERT_TRUE(writeTone(folder / name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 4410));
        ASSERT_TRUE(writeConstant(folder / "music.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 3000, 16384));
        sound = LarkSound::SimpleAudioEngine::sharedEngine();
    }

    // end() drops the singleton and the native objects behind it, as EndingStartsEverythingAfresh
    // checks, so each test's buffer ids start at 0.
    void TearDown() override
    {
        LSStreamingPlayer::deliverPendingEvents();
        LarkSound::SimpleAudioEngine::end();
        LKFileUtils::purgeFileUtils();
    }

    std::string path(const char* name) const { return folder / name; }
    // Effects are played by their full path in the temporary folder.
    unsigned int play(const char* name, bool loop = false) { return sound->playEffect(path(name).c_str(), loop); }

    LoopbackAudio audio;
    TemporaryFolder folder;
    LarkSound::SimpleAudioEngine* sound = nullptr;
};

TEST_F(SimpleAudioEngineTest, VolumesAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float set;
        float read;
    } cases[] = { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { nan, 1.0f }, { 0.3f, 0.3f }, { 1.0f, 1.0f }, { 0.0f, 0.0f } };
    for (const auto& c : cases) {
        sound->setEffectsVolume(c.set);
        sound->setBackgroundMusicVolume(c.set);
        EXPECT_FLOAT_EQ(c.read, sound->getEffectsVolume()) << c.set;
        EXPECT_FLOAT_EQ(c.read, sound->getBackgroundMusicVolume()) << c.set;
    }
    // The effects volume is the sound engine's listener gain.
    sound->setEffectsVolume(0.25f);
    EXPECT_FLOAT_EQ(0.25f, Facade::soundEngine()->masterGain());
}

TEST_F(SimpleAudioEngineTest, EachEffectFileLoadsOnceAndIdsAreReused)
{
    // Both plays of a.wav share one buffer, id 0, but take different sources.
    const unsigned int first = play("a.wav");
    const unsigned int second = play("a.wav");
    EXPECT_LT(first, kMuted);
    EXPECT_LT(second, kMuted);
    EXPECT_NE(first, second);
    LSBufferManager* buffers = Facade::bufferManager();
    // These lookups give the id held for a path, or −1 once the path is unloaded.
    EXPECT_EQ(0, buffers->bufferForFile(path("a.wav"), false));
    sound->preloadEffect(path("b.wav").c_str());
    sound->preloadEffect(path("c.wav").c_str());
    EXPECT_EQ(1, buffers->bufferForFile(path("b.wav"), false));
    EXPECT_EQ(2, buffers->bufferForFile(path("c.wav"), false));

    sound->unloadEffect(path("b.wav").c_str());
    EXPECT_EQ(-1, buffers->bufferForFile(path("b.wav"), false));
    EXPECT_EQ(LSSoundEngine::kBufferEmpty, Facade::soundEngine()->bufferState(1));
    // The freed id 1 goes to the next file loaded, d.wav, before any new id is used.
    sound->preloadEffect(path("d.wav").c_str());
    EXPECT_EQ(1, buffers->bufferForFile(path("d.wav"), false));
    // Unloading what was never loaded does nothing.
    sound->unloadEffect(path("b.wav").c_str());
    // Ids 0, 1 and 2 are held, so b.wav now gets 3.
    sound->preloadEffect(path("b.wav").c_str());
    EXPECT_EQ(3, buffers->bufferForFile(path("b.wav"), false));
}

TEST_F(SimpleAudioEngineTest, AMissingFileIsMutedEveryTimeAndItsIdGoesBack)
{
    // Every failed play of the missing file gives the muted result, the same fixed value the sound
    // engine's kMutedResult has.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(267312043u, play("missing.wav")) << i;
    sound->preloadEffect(path("missing.wav").c_str());
    // The id the failures took is free again.
    sound->preloadEffect(path("a.wav").c_str());
    // a.wav gets 0, so the failed loads did not hold on to an id.
    EXPECT_EQ(0, Facade::bufferManager()->bufferForFile(path("a.wav"), false));
    // Null names do nothing.
    EXPECT_EQ(kMuted, sound->playEffect(nullptr));
    sound->preloadEffect(nullptr);
    sound->unloadEffect(nullptr);
    sound->playBackgroundMusic(nullptr, true);
    sound->preloadBackgroundMusic(nullptr);
    EXPECT_FALSE(sound->isBackgroundMusicPlaying());
}

TEST_F(SimpleAudioEngineTest, AnOldEffectIdNamesTheSourceANewerEffectTook)
{
    // With 32 sources taken in turn, the 32nd play after a.wav lands on a.wav's source, so both
    // ids are the same name.
    const unsigned int old = play("a.wav", true);
    unsigned int newest = 0;
    for (int i = 0; i < 32; ++i)
        newest = play("b.wav", true);
    ASSERT_EQ(old, newest);
    // An effect id names a source, not a play, so stopping the old id stops b.wav's play on that
    // source.
    sound->stopEffect(old);
    EXPECT_EQ(AL_STOPPED, sourceState(newest));

    const unsigned int looping = play("c.wav", true);
    sound->pauseEffect(looping);
    EXPECT_EQ(AL_PAUSED, sourceState(looping));
    sound->resumeEffect(looping);
    EXPECT_EQ(AL_PLAYING, sourceState(looping));
    sound->pauseAllEffects();
    EXPECT_EQ(AL_PAUSED, sourceState(looping));
    sound->resumeAllEffects();
    EXPECT_EQ(AL_PLAYING, sourceState(looping));
    sound->stopAllEffects();
    EXPECT_EQ(AL_STOPPED, sourceState(looping));
    // Result values as effect ids change nothing.
    for (unsigned int id : { LSSoundEngine::kMutedResult, LSSoundEngine::kNoSourceResult }) {
        sound->stopEffect(id);
        sound->pauseEffect(id);
        sound->resumeEffect(id);
    }
    // None of the calls with result values leaves an OpenAL error behind.
    EXPECT_EQ(AL_NO_ERROR, alGetError());
}

TEST_F(SimpleAudioEngineTest, MusicGoesThroughTheAudioManager)
{
    const std::string music = path("music.wav");
    // Preloading makes the music ready without starting it.
    sound->preloadBackgroundMusic(music.c_str());
    EXPECT_FALSE(sound->isBackgroundMusicPlaying());
    EXPECT_TRUE(sound->willPlayBackgroundMusic());
    // Looping asks for −1 loops, which means endless play.
    sound->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(sound->isBackgroundMusicPlaying());
    EXPECT_EQ(-1, Facade::audioManager()->backgroundMusic()->numberOfLoops());
    sound->pauseBackgroundMusic();
    EXPECT_FALSE(sound->isBackgroundMusicPlaying());
    sound->resumeBackgroundMusic();
    EXPECT_TRUE(sound->isBackgroundMusicPlaying());
    sound->rewindBackgroundMusic();
    // Either flag stops it the same way.
    for (bool release : { true, false }) {
        // Without a loop flag the music plays once, with 0 loops.
        sound->playBackgroundMusic(music.c_str());
        EXPECT_EQ(0, Facade::audioManager()->backgroundMusic()->numberOfLoops());
        sound->stopBackgroundMusic(release);
        EXPECT_FALSE(sound->isBackgroundMusicPlaying()) << release;
        EXPECT_FALSE(Facade::audioManager()->backgroundMusic()->paused());
    }
    // The facade's string overload, called without a flag, loops endlessly, unlike the LarkSound
    // call above.
    Facade::sharedEngine()->playBackgroundMusic(music);
    EXPECT_EQ(-1, Facade::audioManager()->backgroundMusic()->numberOfLoops());
}

TEST_F(SimpleAudioEngineTest, NamesGoThroughTheSearchPaths)
{
    // The bare name resolves through the bundle path plus the "sounds/" search path, and the
    // buffer is filed under the full path found. The bundle path is cleared at the end.
    LKFileUtilsLinux::setBundlePath(folder.path());
    LKFileUtils::sharedFileUtils()->addSearchPath("sounds/");
    folder.makeFolder("sounds");
    ASSERT_TRUE(writeTone(folder / "sounds/ping.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 441));
    EXPECT_LT(sound->playEffect("ping.wav"), kMuted);
    EXPECT_EQ(0, Facade::bufferManager()->bufferForFile(folder / "sounds/ping.wav", false));
    LKFileUtilsLinux::setBundlePath("");
}

TEST_F(SimpleAudioEngineTest, EndingStartsEverythingAfresh)
{
    // sharedEngine returns the same instance until end() is called.
    EXPECT_EQ(sound, LarkSound::SimpleAudioEngine::sharedEngine());
    // Nothing native exists before the first forwarded call.
    EXPECT_EQ(nullptr, LSAudioManager::existingManager());
    // The first forwarded call creates the audio manager, in the mode checked below.
    play("a.wav");
    LSAudioManager* manager = LSAudioManager::existingManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(manager, Facade::audioManager());
    EXPECT_EQ(kLSAudioModeFxPlusMusicIfNoOtherAudio, manager->mode());

    LarkSound::SimpleAudioEngine::end();
    EXPECT_EQ(nullptr, LSAudioManager::existingManager());
    EXPECT_EQ(nullptr, Facade::audioManager());
    EXPECT_EQ(nullptr, Facade::soundEngine());
    EXPECT_EQ(nullptr, Facade::bufferManager());
    // After end() a new instance starts with an empty buffer table, so b.wav takes id 0.
    sound = LarkSound::SimpleAudioEngine::sharedEngine();
    sound->preloadEffect(path("b.wav").c_str());
    EXPECT_EQ(0, Facade::bufferManager()->bufferForFile(path("b.wav"), false));
}

TEST_F(SimpleAudioEngineTest, FacadeSwitchesReachTheManagerOnChange)
{
    Facade* facade = Facade::sharedEngine();
    LSAudioManager* manager = Facade::audioManager();
    // Mute reaches both the audio manager and the sound engine.
    facade->setMute(true);
    EXPECT_TRUE(manager->mute());
    EXPECT_TRUE(Facade::soundEngine()->mute());
    facade->setEnabled(false);
    EXPECT_FALSE(manager->enabled());
    // While the facade is disabled, plays give the muted result.
    EXPECT_EQ(kMuted, play("a.wav"));
    facade->setEnabled(true);
    facade->setMute(false);
    EXPECT_FALSE(manager->mute());

    // a.wav is the first file used here and comes back as sound id 0, while a file that cannot
    // load gives null.
    LSSoundSource* source = facade->soundSourceForFile(path("a.wav"));
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(0, source->soundId());
    EXPECT_EQ(nullptr, facade->soundSourceForFile(path("missing.wav")));
    // This overload takes extra play settings, and the call still returns a real source name.
    EXPECT_LT(facade->playEffect(path("a.wav"), false, 1.5f, -0.5f, 0.5f), kMuted);
}

TEST(SimpleAudioEngineTypeInfo, HashesTheMangledName)
{
    // This is the name typeid reports for the class. It is checked first, so a different name
    // fails here rather than in the hash.
    const char* name = "N9LarkSound17SimpleAudioEngineE";
    EXPECT_STREQ(name, typeid(LarkSound::SimpleAudioEngine).name());
    // Starting from 0, each byte is upper-cased and XORed in after the hash is multiplied by
    // 16777619, wrapping as unsigned arithmetic does. getClassTypeInfo must equal the result.
    unsigned int hash = 0;
    for (const char* p = name; *p; ++p)
        hash = hash * 16777619u ^ static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(*p)));
    EXPECT_EQ(hash, LarkSound::SimpleAudioEngine::sharedEngine()->getClassTypeInfo());
    // end() is called here because this plain test has no fixture TearDown to do it.
    LarkSound::SimpleAudioEngine::end();
}

} // namespace
