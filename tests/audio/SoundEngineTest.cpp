/*
 * Tests LSSoundEngine on the loopback device: its pool of 32 sources, the source groups that share
 * them out, the table of sound buffers indexed by sound id, and the master gain, mute and enable
 * switches. A play returns an OpenAL source name or one of two result values. kMutedResult means
 * there is nothing to play or sound is switched off, and kNoSourceResult means no source can be
 * had. Several tests render the loopback output and read interleaved stereo samples to check what
 * was actually mixed, while others read source states straight from OpenAL. The last test builds
 * an engine with the backend disabled.
 */
#include "LoopbackEngineTest.h"
#include "TemporaryFolder.h"

#include "audio/LSAudioData.h"
#include "audio/LSSoundEngine.h"
#include "base/LKArray.h"
#include "base/LKFloat.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "platform/LKLoadFailureLog.h"
#include "platform/LKNativeNotificationCenter.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <gtest/gtest.h>

#include <set>

using namespace lark;
using namespace lark::testing;

namespace {

constexpr unsigned int kEngineMuted = LSSoundEngine::kMutedResult;
constexpr unsigned int kEngineNoSource = LSSoundEngine::kNoSourceResult;
// Mixing a constant sample at full gain hard left or right gives it back exactly; float rounding
// aside.
constexpr float kEngineExact = 1e-6f;

class SoundEngineTest : public LoopbackEngineTest {
protected:
    // Plays the sound looping `plays` times into one group and gathers the distinct results. With
    // more plays than the group has sources, the set's size is the number of sources the group
    // owns. A group with no sources yields just kNoSourceResult.
    std::set<unsigned int> namesOfPlays(int group, int plays, int soundId = 0)
    {
        std::set<unsigned int> names;
        for (int i = 0; i < plays; ++i)
            names.insert(engine->playSound(soundId, group, 1.0f, 0.0f, 1.0f, true));
        return names;
    }
};

TEST_F(SoundEngineTest, StartsWithEverySourceInOneGroup)
{
    // The default layout is 32 sources in one group and a table of 64 buffers, all empty.
    EXPECT_EQ(32, engine->sourceTotal());
    EXPECT_EQ(1u, engine->sourceGroupTotal());
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_EQ(64, engine->bufferTotal());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_FLOAT_EQ(1.0f, engine->masterGain());
    EXPECT_TRUE(engine->enabled());
    EXPECT_FALSE(engine->mute());
    for (int id : { 0, 63 })
        EXPECT_EQ(LSSoundEngine::kBufferEmpty, engine->bufferState(id));
    // Ids outside 0 to 63 have no state and give −1.
    EXPECT_EQ(-1, engine->bufferState(64));
    EXPECT_EQ(-1, engine->bufferState(-1));
}

TEST_F(SoundEngineTest, PlaysMixAtTheirGainPanAndTheMasterGain)
{
    ASSERT_TRUE(loadConstant(0));
    // The constant 16384 of 32768 renders as 0.5. Hard left at gain 1 gives 0.5 on the left and
    // nothing on the right. Halving either the play's gain or the master gain halves that to 0.25.
    const struct {
        float pan;
        float gain;
        float master;
        float left;
        float right;
    } cases[] = {
        { -1.0f, 1.0f, 1.0f, 0.5f, 0.0f },
        { 1.0f, 1.0f, 1.0f, 0.0f, 0.5f },
        { -1.0f, 0.5f, 1.0f, 0.25f, 0.0f },
        { 1.0f, 1.0f, 0.5f, 0.0f, 0.25f },
    };
    for (const auto& c : cases) {
        engine->setMasterGain(c.master);
        const unsigned int source = engine->playSound(0, 0, 1.0f, c.pan, c.gain, false);
        ASSERT_NE(kEngineMuted, source);
        ASSERT_NE(kEngineNoSource, source);
        // The render runs 64 frames past the 441-frame sound, so it also covers the silence after
        // it.
        const std::vector<float> out = renderFrames(441 + 64);
        // Every 40th frame of the sound is checked. out holds interleaved stereo, with left at 2i
        // and right at 2i + 1.
        for (int i = 0; i < 441; i += 40) {
            EXPECT_NEAR(c.left, out[2 * i], kEngineExact) << c.pan << " " << c.gain << " " << c.master << " at " << i;
            EXPECT_NEAR(c.right, out[2 * i + 1], kEngineExact) << c.pan << " " << c.gain << " " << c.master;
        }
        // The sound ends with its buffer.
        EXPECT_NEAR(0.0f, out[2 * 450], kEngineExact);
        // A non-looping play leaves its source stopped once the buffer is used up.
        EXPECT_EQ(AL_STOPPED, sourceState(source));
    }
}

TEST_F(SoundEngineTest, ConsecutivePlaysTakeTheSourcesInTurn)
{
    ASSERT_TRUE(loadConstant(0));
    std::vector<unsigned int> names;
    // 33 looping plays, one more than there are sources.
    for (int i = 0; i < 33; ++i)
        names.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    EXPECT_EQ(32u, std::set<unsigned int>(names.begin(), names.begin() + 32).size());
    // The 33rd sound takes the first source over.
    EXPECT_EQ(names[0], names[32]);
    // The taken-over source plays the new sound.
    EXPECT_EQ(AL_PLAYING, sourceState(names[0]));
}

TEST_F(SoundEngineTest, NonInterruptibleGroupPassesOverPlayingSources)
{
    ASSERT_TRUE(loadConstant(0));
    // In a non-interruptible group, a play skips sources that are still playing instead of taking
    // one over.
    engine->setSourceGroupNonInterruptible(0, true);
    std::vector<unsigned int> names;
    for (int i = 0; i < 32; ++i)
        names.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    // All 32 sources are busy looping, so the 33rd play gets no source.
    EXPECT_EQ(kEngineNoSource, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    EXPECT_EQ(267313068u, kEngineNoSource);
    engine->stopSound(names[5]);
    // Stopping one source frees it, and the next play takes exactly that source.
    EXPECT_EQ(names[5], engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
}

TEST_F(SoundEngineTest, SilencedGroupStopsAndPlaysNothingUntilLetGo)
{
    // 44100 frames, so the sound is still playing when the group flag changes.
    ASSERT_TRUE(loadConstant(0, 44100));
    const unsigned int source = engine->playSound(0, 0, 1.0f, -1.0f, 1.0f, true);
    // Setting the group's flag to true stops its playing sources and turns later plays into the
    // muted result. Setting it to false lets plays through again.
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(AL_STOPPED, sourceState(source));
    EXPECT_EQ(kEngineMuted, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    EXPECT_EQ(267312043u, kEngineMuted);
    // Channel 0 of the render stays silent because the hard-left source was stopped.
    EXPECT_NEAR(0.0f, peak(renderFrames(256), 0), kEngineExact);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_NE(kEngineMuted, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    // A group that does not exist reads false.
    EXPECT_FALSE(engine->sourceGroupEnabled(7));
}

TEST_F(SoundEngineTest, WhatCannotPlayGivesTheResultValues)
{
    ASSERT_TRUE(loadConstant(0));
    // Errors in the group give no source, and errors in the buffer give the muted result.
    const struct {
        const char* name;
        int soundId;
        int group;
        unsigned int result;
    } cases[] = {
        { "invalid group", 0, 1, kEngineNoSource },
        { "negative group", 0, -1, kEngineNoSource },
        { "empty buffer", 1, 0, kEngineMuted },
        { "id past the table", 64, 0, kEngineMuted },
        { "negative id", -1, 0, kEngineMuted },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, engine->playSound(c.soundId, c.group, 1.0f, 0.0f, 1.0f, false)) << c.name;

    const unsigned int playing = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    // Disabling the engine stops what is playing and mutes later plays. Re-enabling lets plays
    // through again.
    engine->setEnabled(false);
    EXPECT_EQ(AL_STOPPED, sourceState(playing));
    EXPECT_EQ(kEngineMuted, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    engine->setEnabled(true);
    EXPECT_NE(kEngineMuted, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
}

TEST_F(SoundEngineTest, TableGrowsInBlocksOfSixteen)
{
    // Loading past the end grows the table to the next multiple of 16 above the id. Id 64 gives
    // 80, 100 gives 7·16 = 112, 111 still gives 112, 112 gives 128, and 700 gives 44·16 = 704. Id
    // 63 fits in the first 64 entries. Negative ids and kMaxBufferTotal fail and leave the size as
    // it was.
    const struct {
        int soundId;
        bool loads;
        int total;
    } cases[] = {
        { 63, true, 64 },
        { 64, true, 80 },
        { 100, true, 112 },
        { 111, true, 112 },
        { 112, true, 128 },
        { 700, true, 704 },
        { -1, false, 704 },
        { LSSoundEngine::kMaxBufferTotal, false, 704 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.loads, loadConstant(c.soundId)) << c.soundId;
        EXPECT_EQ(c.total, engine->bufferTotal()) << c.soundId;
    }
    // New entries are empty; what was loaded plays.
    EXPECT_EQ(LSSoundEngine::kBufferEmpty, engine->bufferState(65));
    for (int id : { 63, 64, 100, 700 })
        EXPECT_NE(kEngineMuted, engine->playSound(id, 0, 1.0f, 0.0f, 1.0f, false)) << id;
}

TEST_F(SoundEngineTest, UnloadingStopsEverySourceThatPlaysTheSound)
{
    // Sound 3 is long enough that both looping plays are still running when it is unloaded.
    ASSERT_TRUE(loadConstant(3, 44100));
    const unsigned int first = engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, true);
    const unsigned int second = engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, true);
    ASSERT_NE(first, second);
    EXPECT_TRUE(engine->unloadBuffer(3));
    EXPECT_EQ(AL_STOPPED, sourceState(first));
    EXPECT_EQ(AL_STOPPED, sourceState(second));
    EXPECT_EQ(LSSoundEngine::kBufferEmpty, engine->bufferState(3));
    EXPECT_EQ(kEngineMuted, engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, false));
    EXPECT_NEAR(0.0f, peak(renderFrames(128), 0), kEngineExact);
    // Unloading ids outside the table fails.
    EXPECT_FALSE(engine->unloadBuffer(64));
    EXPECT_FALSE(engine->unloadBuffer(-1));
    // Loading over a loaded sound replaces it.
    ASSERT_TRUE(loadConstant(4, 100, 8192));
    // The second load replaces the first: 200 mono 16-bit frames are 400 bytes, not the 200 bytes
    // of the 100-frame sound.
    ASSERT_TRUE(loadConstant(4, 200, 16384));
    EXPECT_EQ(400, engine->bufferSizeInBytes(4));
}

TEST_F(SoundEngineTest, FailedLoadsLeaveTheEntryFailedUntilALoadSucceeds)
{
    TemporaryFolder folder;
    // A failed load marks the entry failed, and playing it gives the muted result just as an empty
    // entry does.
    EXPECT_FALSE(engine->loadBufferFromData(5, nullptr, kLSFormatMono16, 0, kToneRate));
    EXPECT_EQ(LSSoundEngine::kBufferFailed, engine->bufferState(5));
    EXPECT_EQ(kEngineMuted, engine->playSound(5, 0, 1.0f, 0.0f, 1.0f, false));
    const int16_t sample = 0;
    // With this format the load fails in the same way and leaves a nonzero error code.
    EXPECT_FALSE(engine->loadBufferFromData(6, &sample, 0x1234, 2, kToneRate));
    EXPECT_EQ(LSSoundEngine::kBufferFailed, engine->bufferState(6));
    EXPECT_NE(0, engine->lastErrorCode());
    // A file that cannot be opened also marks the entry failed, and a null path just returns
    // false.
    EXPECT_FALSE(engine->loadBuffer(7, (folder / "missing.wav").c_str()));
    EXPECT_EQ(LSSoundEngine::kBufferFailed, engine->bufferState(7));
    EXPECT_FALSE(engine->loadBuffer(7, nullptr));

    const std::string tone = folder / "tone.wav";
    ASSERT_TRUE(writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100));
    // A successful load over a failed entry makes it loaded and playable.
    EXPECT_TRUE(engine->loadBuffer(5, tone.c_str()));
    EXPECT_EQ(LSSoundEngine::kBufferLoaded, engine->bufferState(5));
    EXPECT_NE(kEngineMuted, engine->playSound(5, 0, 1.0f, 0.0f, 1.0f, false));
}

// Plays of a sound that did not load give the muted result, as plays without a device do: one log
// line per file says which it was, however often it is played.
TEST_F(SoundEngineTest, FailedLoadsAreLoggedOncePerFileWithTheirReason)
{
    // reset clears which files have already been reported, so these paths are reported afresh.
    LKLoadFailureLog::reset();
    TemporaryFolder folder;
    const std::string missing = folder / "missing.wav";
    // A zero-byte .ogg, a junk .ogg, a 24-bit .wav and a folder named like a sound each fail for a
    // different reason.
    const std::string empty = folder.write("empty.ogg", "");
    const std::string noise = folder.write("noise.ogg", "not a sound at all");
    const std::string deep = folder / "deep.wav";
    ASSERT_TRUE(writeTone(deep, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 100));
    const std::string inFolder = folder.makeFolder("folder.wav");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        { missing, "no such file" },
        { empty, "an empty file" },
        { inFolder, "not a readable file" },
        { noise, "not a sound it decodes (a .wav name takes 8- or 16-bit PCM only), or damaged" },
        { deep, "not a sound it decodes (a .wav name takes 8- or 16-bit PCM only), or damaged" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ::testing::internal::CaptureStdout();
        // Three attempts on the same file must produce exactly one log line.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_FALSE(engine->loadBuffer(8, c.path.c_str()));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Lark: LSSoundEngine: cannot load the sound '" + c.path + "': " + c.reason + "\n");
    }
    // An id the table cannot reach fails with a decoded file.
    const std::string tone = folder / "tone.wav";
    ASSERT_TRUE(writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 100));
    ::testing::internal::CaptureStdout();
    // The file decodes, but id kMaxBufferTotal is outside the table. The expected text shows that
    // id as 65536.
    EXPECT_FALSE(engine->loadBuffer(LSSoundEngine::kMaxBufferTotal, tone.c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "Lark: LSSoundEngine: cannot load the sound '" + tone
            + "': the sound device refused its samples, or sound id 65536 is out of range\n");
}

TEST_F(SoundEngineTest, MasterGainSurvivesMute)
{
    // Mute sets the OpenAL listener gain to 0 but keeps the master gain, which masterGain() still
    // reports and unmuting restores.
    engine->setMasterGain(0.5f);
    engine->setMute(true);
    EXPECT_FLOAT_EQ(0.5f, engine->masterGain());
    ALfloat listener = -1;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(0.0f, listener);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(0.5f, engine->masterGain());

    engine->setMute(true);
    // A gain set while muted is stored, not applied: the listener stays at 0 until unmute, and
    // then 0.3 reads back.
    engine->setMasterGain(0.3f);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(0.0f, listener);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(0.3f, engine->masterGain());

    // Muted plays are silent.
    ASSERT_TRUE(loadConstant(0));
    engine->setMute(true);
    // Hard left, so that channel 0 would carry the sound if mute let it through.
    engine->playSound(0, 0, 1.0f, -1.0f, 1.0f, false);
    EXPECT_NEAR(0.0f, peak(renderFrames(200), 0), kEngineExact);
}

TEST_F(SoundEngineTest, ResumeStartsOnlyPausedSources)
{
    ASSERT_TRUE(loadConstant(0, 44100));
    const unsigned int paused = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    const unsigned int stopped = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    engine->pauseSound(paused);
    engine->stopSound(stopped);
    // Resuming a stopped source does nothing, and only the paused one plays again.
    engine->resumeSound(stopped);
    engine->resumeSound(paused);
    EXPECT_EQ(AL_STOPPED, sourceState(stopped));
    EXPECT_EQ(AL_PLAYING, sourceState(paused));

    // pauseAllSounds and resumeAllSounds likewise act only on playing and paused sources, and the
    // stopped one stays stopped.
    engine->pauseAllSounds();
    EXPECT_EQ(AL_PAUSED, sourceState(paused));
    EXPECT_EQ(AL_STOPPED, sourceState(stopped));
    engine->resumeAllSounds();
    EXPECT_EQ(AL_PLAYING, sourceState(paused));
    EXPECT_EQ(AL_STOPPED, sourceState(stopped));
    // stopSourceGroup stops the group's sources whatever their state.
    engine->stopSourceGroup(0);
    EXPECT_EQ(AL_STOPPED, sourceState(paused));

    // Result values as source names change nothing and leave no error behind.
    for (unsigned int name : { kEngineMuted, kEngineNoSource }) {
        engine->stopSound(name);
        engine->pauseSound(name);
        engine->resumeSound(name);
        EXPECT_EQ(AL_NO_ERROR, alGetError());
    }
}

TEST_F(SoundEngineTest, BufferFactsFollowTheFormat)
{
    // 176400 bytes of 128, which is silence for unsigned 8-bit samples, reused for every format.
    const std::vector<unsigned char> bytes(176400, 128);
    // Duration is size divided by bytes per frame times rate. Stereo 16-bit uses 4 bytes a frame,
    // so 176400 / (4·44100) = 1 s. Mono 16-bit and stereo 8-bit use 2, giving 2 s. Mono 8-bit uses
    // 1, so 44100 bytes last 1 s.
    const struct {
        int format;
        int size;
        float seconds;
    } cases[] = {
        { kLSFormatStereo16, 176400, 1.0f },
        { kLSFormatMono16, 176400, 2.0f },
        { kLSFormatStereo8, 176400, 2.0f },
        { kLSFormatMono8, 44100, 1.0f },
    };
    for (const auto& c : cases) {
        // Each load replaces id 9, so its facts are those of the latest format.
        ASSERT_TRUE(engine->loadBufferFromData(9, bytes.data(), c.format, c.size, 44100)) << c.format;
        EXPECT_FLOAT_EQ(c.seconds, engine->bufferDurationInSeconds(9)) << c.format;
        EXPECT_EQ(c.size, engine->bufferSizeInBytes(9));
        EXPECT_EQ(44100, engine->bufferFrequencyInHertz(9));
        EXPECT_TRUE(engine->validateBufferId(9));
    }
    // Id 10 is in range but never loaded, while −1 and 64 are out of range. All of them give −1
    // and fail validation.
    for (int id : { 10, -1, 64 }) {
        EXPECT_FLOAT_EQ(-1.0f, engine->bufferDurationInSeconds(id)) << id;
        EXPECT_EQ(-1, engine->bufferSizeInBytes(id)) << id;
        EXPECT_EQ(-1, engine->bufferFrequencyInHertz(id)) << id;
        EXPECT_FALSE(engine->validateBufferId(id)) << id;
    }
}

TEST_F(SoundEngineTest, GroupLayoutsTakeConsecutiveSourcesAndAreCutToWhatExists)
{
    ASSERT_TRUE(loadConstant(0));
    // Groups are filled in order from the 32 sources. Sizes 30, 10 and 5 leave 2 for the second
    // group and none for the third. A negative size counts as 0, and an empty list makes no
    // groups.
    const struct {
        std::vector<int> sizes;
        std::vector<size_t> distinct;
    } cases[] = {
        { { 8, 8, 16 }, { 8, 8, 16 } },
        { { 30, 10, 5 }, { 30, 2, 0 } },
        { { -3, 4 }, { 0, 4 } },
        { {}, {} },
    };
    for (const auto& c : cases) {
        engine->defineSourceGroups(c.sizes.data(), static_cast<int>(c.sizes.size()));
        ASSERT_EQ(c.sizes.size(), engine->sourceGroupTotal());
        std::set<unsigned int> seen;
        for (size_t g = 0; g < c.sizes.size(); ++g) {
            // 40 plays, more than any group's size, so every source a group owns shows up.
            std::set<unsigned int> names = namesOfPlays(static_cast<int>(g), 40);
            if (c.distinct[g] == 0) {
                EXPECT_EQ(std::set<unsigned int> { kEngineNoSource }, names) << g;
                continue;
            }
            EXPECT_EQ(c.distinct[g], names.size()) << g;
            for (unsigned int name : names)
                EXPECT_TRUE(seen.insert(name).second) << "group " << g << " shares a source";
        }
    }

    // Numbers give their integer value, anything else 0.
    LKArray* definitions = LKArray::create();
    definitions->addObject(LKInteger::create(3));
    // 2.9 counts as 2 and the string "5" counts as 0, so the groups hold 3, 2 and 0 sources.
    definitions->addObject(LKFloat::create(2.9f));
    definitions->addObject(LKString::create("5"));
    engine->defineSourceGroups(definitions);
    ASSERT_EQ(3u, engine->sourceGroupTotal());
    EXPECT_EQ(3u, namesOfPlays(0, 10).size());
    EXPECT_EQ(2u, namesOfPlays(1, 10).size());
    EXPECT_EQ(std::set<unsigned int> { kEngineNoSource }, namesOfPlays(2, 3));
}

TEST_F(SoundEngineTest, FailedStartWithoutAContextIsAnnounced)
{
    ASSERT_TRUE(loadConstant(0));
    int posts = 0;
    LKNativeNotificationCenter* center = LKNativeNotificationCenter::defaultCenter();
    // Counts announcements of a bad OpenAL context.
    center->addObserver(kLSN_BadAlContext, this, [&](const LKNativeNotification&) { ++posts; });
    // With no context current the play fails. The context is restored before the observer is
    // removed and the count is read.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(kEngineNoSource, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    alcMakeContextCurrent(engine->openALContext());
    center->removeObservers(this);
    // One announcement for the one failed play.
    EXPECT_EQ(1, posts);
    EXPECT_NE(kEngineNoSource, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
}

TEST(SoundEngineWithoutDevice, IsNotFunctioningAndNeverCrashes)
{
    LoopbackAudio audio;
    // With the disabled backend the engine has no device and no sources, so loads fail and plays
    // give the muted result.
    LSAudioConfig::setBackend(LSAudioConfig::kDisabled);
    LSSoundEngine* engine = new LSSoundEngine();
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(nullptr, engine->audioDevice());
    EXPECT_EQ(0, engine->sourceTotal());
    const int16_t samples[4] = {};
    EXPECT_FALSE(engine->loadBufferFromData(0, samples, kLSFormatMono16, 8, 44100));
    // The log tells a missing device from a missing file.
    LKLoadFailureLog::reset();
    TemporaryFolder folder;
    const std::string tone = folder / "tone.wav";
    EXPECT_TRUE(writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 100));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(engine->loadBuffer(0, tone.c_str()));
    // A second id with the same file adds no second log line, since the log keeps one line per
    // file.
    EXPECT_FALSE(engine->loadBuffer(1, tone.c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "Lark: LSSoundEngine: cannot load the sound '" + tone + "': no sound device is open\n");
    EXPECT_EQ(kEngineMuted, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    EXPECT_FALSE(engine->unloadBuffer(0));
    EXPECT_EQ(nullptr, engine->soundSourceForSound(0, 0));
    engine->stopAllSounds();
    engine->pauseAllSounds();
    engine->resumeAllSounds();
    engine->stopSound(1);
    // The gain set last reads back, muted or not.
    engine->setMasterGain(0.4f);
    EXPECT_FLOAT_EQ(0.4f, engine->masterGain());
    engine->setMute(true);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(0.4f, engine->masterGain());
    engine->release();
}

} // namespace
