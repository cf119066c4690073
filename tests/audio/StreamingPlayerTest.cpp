/*
 * Checks the streaming player on the loopback device the engine opens: playback to the end, loops,
 * pause, stop and seek, volume, decoding of several formats, files it cannot open, and
 * interruptions. Rendering in these tests works in steps: each step calls refill, as the feeder
 * would, and then renders up to 1024 frames, keeping only the left channel. Finish callbacks are
 * queued and reach the delegate only when deliverPendingEvents runs, and each player that is
 * opened here reports to the same recording delegate.
 */
#include "LoopbackEngineTest.h"
#include "TemporaryFolder.h"

#include "audio/LSSoundEngine.h"
#include "audio/LSStreamingPlayer.h"

#include <gtest/gtest.h>

using namespace lark;
using namespace lark::testing;

namespace {

// OpenAL reports a source's offset once per mixing step; positions are checked within one.
constexpr double kOffsetStep = 1024.0 / kToneRate;

// Counts each delegate callback and keeps the last finish's success flag, so tests can check how
// many callbacks reached the main thread.
class RecordingDelegate : public LSStreamingPlayerDelegate {
public:
    void audioPlayerDidFinishPlaying(LSStreamingPlayer*, bool successfully) override
    {
        ++finishes;
        lastSuccessful = successfully;
    }
    void audioPlayerBeginInterruption(LSStreamingPlayer*) override { ++interruptionsBegun; }
    void audioPlayerEndInterruption(LSStreamingPlayer*) override { ++interruptionsEnded; }

    int finishes = 0;
    bool lastSuccessful = false;
    int interruptionsBegun = 0;
    int interruptionsEnded = 0;
};

// The engine opens the loopback device the players share.
class StreamingPlayerTest : public LoopbackEngineTest {
protected:
    void SetUp() override
    {
        LoopbackEngineTest::SetUp();
        loud = folder / "loud.wav";
        // loud is a one-channel file of 3000 frames, each at the same nonzero level, so every
        // frame rendered from it is audible.
        ASSERT_TRUE(writeConstant(loud, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 3000, 16384));
    }

    void TearDown() override
    {
        // Delivers queued finishes while the delegate and the engine still exist.
        LSStreamingPlayer::deliverPendingEvents();
        LoopbackEngineTest::TearDown();
    }

    std::unique_ptr<LSStreamingPlayer> open(const std::string& path)
    {
        std::string error;
        std::unique_ptr<LSStreamingPlayer> player = LSStreamingPlayer::create(path, &error);
        // On failure the error text goes into the test message and null is returned.
        EXPECT_TRUE(player) << error;
        if (player)
            player->setDelegate(&delegate);
        return player;
    }

    // Renders in steps, refilling the player before each as its feeder would; returns the left channel.
    std::vector<float> play(LSStreamingPlayer* player, int frames)
    {
        std::vector<float> left;
        // The last step renders only the frames still owed: 3000 frames take two full steps and
        // one of 952.
        for (int done = 0; done < frames; done += 1024) {
            player->refill();
            std::vector<float> out = render(engine->audioDevice(), std::min(1024, frames - done));
            // render returns interleaved stereo; the even indices are the left channel.
            for (size_t i = 0; i < out.size(); i += 2)
                left.push_back(out[i]);
        }
        return left;
    }

    static int audibleFrames(const std::vector<float>& left)
    {
        int count = 0;
        // A frame counts as audible when its magnitude is above 0.01.
        for (float sample : left)
            count += std::fabs(sample) > 0.01f;
        return count;
    }

    TemporaryFolder folder;
    std::string loud;
    RecordingDelegate delegate;
};

TEST_F(StreamingPlayerTest, PlaysTheWholeFileThenFinishesOnTheMainThread)
{
    std::unique_ptr<LSStreamingPlayer> player = open(loud);
    EXPECT_DOUBLE_EQ(3000.0 / kToneRate, player->duration());
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    const std::vector<float> left = play(player.get(), 8192);
    // Of 8192 rendered frames, exactly the file's 3000 are audible.
    EXPECT_EQ(3000, audibleFrames(left));
    EXPECT_FALSE(player->isPlaying());
    // Reaching the end sets the position back to 0, unlike stop, which keeps it.
    EXPECT_DOUBLE_EQ(0.0, player->currentTime());
    // The feeder noticed the end; the delegate hears of it on the main thread's turn.
    EXPECT_EQ(0, delegate.finishes);
    LSStreamingPlayer::deliverPendingEvents();
    EXPECT_EQ(1, delegate.finishes);
    EXPECT_TRUE(delegate.lastSuccessful);
    // It plays again from the start.
    EXPECT_TRUE(player->play());
    EXPECT_EQ(3000, audibleFrames(play(player.get(), 8192)));
}

// Play starts on the first decoded buffer; the first refill queues the rest, so that the whole cushion
// plays without another refill.
TEST_F(StreamingPlayerTest, TheFirstRefillAfterPlayFillsTheWholeQueue)
{
    const std::string longer = folder / "longer.wav";
    const int cushion = LSStreamingPlayer::kBufferCount * LSStreamingPlayer::kFramesPerBuffer;
    ASSERT_TRUE(writeConstant(longer, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, cushion + 5000, 16384));
    // Both paths are covered: play straight after opening, and play after prepareToPlay.
    for (bool prepared : { false, true }) {
        std::unique_ptr<LSStreamingPlayer> player = open(longer);
        if (prepared) {
            EXPECT_TRUE(player->prepareToPlay());
        }
        ASSERT_TRUE(player->play()) << prepared;
        player->refill();
        std::vector<float> left;
        // No refill runs in this loop, so all of the cushion has to be queued already.
        for (int done = 0; done < cushion; done += 1024) {
            const std::vector<float> out = render(engine->audioDevice(), 1024);
            for (size_t i = 0; i < out.size(); i += 2)
                left.push_back(out[i]);
        }
        EXPECT_EQ(cushion, audibleFrames(left)) << prepared;
        // The rest follows on the next refill.
        EXPECT_EQ(5000, audibleFrames(play(player.get(), 8192))) << prepared;
    }
}

TEST_F(StreamingPlayerTest, LoopsPlayTheFileAgain)
{
    const struct {
        int loops;
        int audible;
        bool finishes;
    } cases[] = {
        { 0, 3000, true },
        { 2, 9000, true },
        { -1, 30000, false },
    };
    for (const auto& c : cases) {
        std::unique_ptr<LSStreamingPlayer> player = open(loud);
        player->setNumberOfLoops(c.loops);
        EXPECT_EQ(c.loops, player->numberOfLoops());
        player->play();
        EXPECT_EQ(c.audible, audibleFrames(play(player.get(), 30000))) << c.loops;
        EXPECT_EQ(!c.finishes, player->isPlaying()) << c.loops;
        // Each player is destroyed before the next one opens.
        player.reset();
    }
}

TEST_F(StreamingPlayerTest, PauseStopAndSeekKeepThePosition)
{
    const std::string tone = folder / "long.ogg";
    // A stereo Ogg Vorbis tone of 44100 × 3 frames, three seconds long, so 22050 frames are half a
    // second.
    ASSERT_TRUE(writeTone(tone, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100 * 3));
    std::unique_ptr<LSStreamingPlayer> player = open(tone);
    player->play();
    play(player.get(), 22050);
    EXPECT_NEAR(0.5, player->currentTime(), kOffsetStep);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    // Paused, the player keeps silent even with refills going on.
    EXPECT_LT(audibleFrames(play(player.get(), 4096)), 1);
    EXPECT_NEAR(0.5, player->currentTime(), kOffsetStep);
    player->play();
    play(player.get(), 22050);
    EXPECT_NEAR(1.0, player->currentTime(), kOffsetStep);
    player->stop();
    // Stop keeps the position at 1.0 s.
    EXPECT_NEAR(1.0, player->currentTime(), kOffsetStep);

    player->setCurrentTime(2.5);
    // A seek while stopped is exact, not rounded to the offset step.
    EXPECT_NEAR(2.5, player->currentTime(), 1e-9);
    player->play();
    play(player.get(), 11025);
    // 11025 frames, a quarter second, after seeking to 2.5 give 2.75.
    EXPECT_NEAR(2.75, player->currentTime(), kOffsetStep);
    player->setCurrentTime(0.0);
    EXPECT_NEAR(0.0, player->currentTime(), kOffsetStep);
    // Seeking past the end stops at the end.
    player->pause();
    player->setCurrentTime(99.0);
    // Seeks past the three-second end clamp to 3.0.
    EXPECT_NEAR(3.0, player->currentTime(), 1e-9);
}

TEST_F(StreamingPlayerTest, VolumeScalesAndTheEffectsGainDoesNot)
{
    std::unique_ptr<LSStreamingPlayer> player = open(loud);
    // Looping forever keeps frames coming for all of the measurements.
    player->setNumberOfLoops(-1);
    player->play();
    const float full = peak(std::vector<float>(play(player.get(), 2048)), 0);
    ASSERT_GT(full, 0.1f);
    player->setVolume(0.5f);
    EXPECT_FLOAT_EQ(0.5f, player->volume());
    play(player.get(), 2048);
    // The 2048 frames rendered after the change are not measured; the next 1024 peak at half the
    // first peak.
    EXPECT_NEAR(full / 2, peak(play(player.get(), 1024), 0), 1e-5f);
    // The effects' listener is another context's.
    player->setVolume(1.0f);
    // The engine's master gain is set to 0, yet the player keeps its full level.
    engine->setMasterGain(0.0f);
    play(player.get(), 2048);
    EXPECT_NEAR(full, peak(play(player.get(), 1024), 0), 1e-5f);
}

TEST_F(StreamingPlayerTest, PlaysWhatTheGeneralDecoderReads)
{
    // A one-channel IMA4 CAF of 4000 frames, next to a stereo FLAC of the same length.
    const std::string caf = folder.write("tone.caf", ima4Caf(toneAs16Bit(1, 4000), 1, kToneRate));
    const std::string flac = folder / "tone.flac";
    ASSERT_TRUE(writeTone(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 4000));
    for (const std::string& path : { caf, flac }) {
        std::unique_ptr<LSStreamingPlayer> player = open(path);
        ASSERT_TRUE(player) << path;
        // Duration may be off by up to 64 frames.
        EXPECT_NEAR(4000.0 / kToneRate, player->duration(), 64.0 / kToneRate) << path;
        player->play();
        // The tone crosses zero, so only more than half its 4000 frames need be audible.
        EXPECT_GT(audibleFrames(play(player.get(), 8192)), 2000) << path;
    }
}

TEST_F(StreamingPlayerTest, FilesThatCannotPlayGiveNoPlayer)
{
    const std::string six = folder / "six.wav";
    ASSERT_TRUE(writeTone(six, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 100));
    // A missing file, an m4a whose contents are only text, a three-channel WAV and a directory;
    // each must fail with an error message.
    const std::string cases[] = { folder / "missing.ogg", folder.write("song.m4a", "ftypM4A not really"), six,
        folder.path() };
    for (const std::string& path : cases) {
        std::string error;
        EXPECT_EQ(nullptr, LSStreamingPlayer::create(path, &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    engine->release();
    engine = new LSSoundEngine();
    // With no device at all there is nothing to play on.
    engine->release();
    // The disabled backend is set before the next engine is constructed.
    LSAudioConfig::setBackend(LSAudioConfig::kDisabled);
    engine = new LSSoundEngine();
    std::string error;
    EXPECT_EQ(nullptr, LSStreamingPlayer::create(loud, &error));
    // Without a device, create fails with this exact message.
    EXPECT_EQ("no audio device is open", error);
}

TEST_F(StreamingPlayerTest, AFinishOfAPlayerThatWentIsDropped)
{
    std::unique_ptr<LSStreamingPlayer> player = open(loud);
    player->play();
    play(player.get(), 8192);
    // The player is destroyed with its finish still queued, so delivering the queue later must not
    // call the delegate.
    player.reset();
    LSStreamingPlayer::deliverPendingEvents();
    EXPECT_EQ(0, delegate.finishes);
}

TEST_F(StreamingPlayerTest, InterruptionsPauseThePlayersThatPlay)
{
    std::unique_ptr<LSStreamingPlayer> playing = open(loud);
    std::unique_ptr<LSStreamingPlayer> idle = open(loud);
    playing->setNumberOfLoops(-1);
    playing->play();
    LSAudioSession::sharedInstance()->beginInterruption();
    EXPECT_FALSE(playing->isPlaying());
    // The delegate is shared, and the count of one shows that the idle player was not told of the
    // interruption.
    EXPECT_EQ(1, delegate.interruptionsBegun);
    LSAudioSession::sharedInstance()->endInterruption();
    // Ending the interruption is likewise reported once.
    EXPECT_EQ(1, delegate.interruptionsEnded);
    // Playing again is the delegate's call.
    EXPECT_FALSE(playing->isPlaying());
}

} // namespace
