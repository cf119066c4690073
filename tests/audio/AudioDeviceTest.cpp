/*
 * Exercises LSAudioDevice, the OpenAL device shared by the sound engine and the streaming players,
 * with each test holding a LoopbackAudio for its duration and reading output back through render.
 * The cases check how the OpenAL driver environment is set up, that the mixer rate set on the
 * engine becomes the device's ALC_FREQUENCY, and how a device prepared ahead with ready contexts
 * is handed out. A prepared device is reused only when its rate and backend match the later open;
 * its contexts are taken one at a time by the engine and music players, and once the engine and
 * players release it LSAudioDevice::current() is null.
 */
#include "AudioFixtures.h"

#include "audio/LSAudioData.h"
#include "audio/LSAudioDevice.h"
#include "audio/LSSoundEngine.h"
#include "audio/LSStreamingPlayer.h"
#include "TemporaryFolder.h"

#include <AL/alc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace lark;
using namespace lark::testing;

namespace {

// The driver list is settled once per process, so each case runs in a fresh one.
TEST(AudioDevice, OpenALGetsItsNullOutputOnlyWhereNothingElseIsChosen)
{
    // The threadsafe death-test style makes each child run the test binary again, so every case
    // starts in a process whose driver list has not been settled.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        const char* drivers;
        const char* config;
        const char* expected;
    } cases[] = {
        { "headless", nullptr, nullptr, "null" },
        { "drivers chosen", "pulse", nullptr, "pulse" },
        { "configuration file", nullptr, "/etc/openal/alsoft.conf", "" },
    };
    for (const auto& c : cases) {
        // The child clears the driver, configuration and display variables, sets only what the
        // case names, and exits 0 when prepareDrivers left ALSOFT_DRIVERS equal to the expected
        // value, with unset compared as "".
        EXPECT_EXIT(
            {
                unsetenv("ALSOFT_DRIVERS");
                unsetenv("ALSOFT_CONF");
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
                if (c.drivers)
                    setenv("ALSOFT_DRIVERS", c.drivers, 1);
                if (c.config)
                    setenv("ALSOFT_CONF", c.config, 1);
                LSAudioDevice::prepareDrivers();
                const char* drivers = std::getenv("ALSOFT_DRIVERS");
                std::exit(std::strcmp(drivers ? drivers : "", c.expected) == 0 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

TEST(AudioDevice, TheMixerRateReachesTheContext)
{
    LoopbackAudio audio;
    const struct {
        float rate;
        int frequency;
    } cases[] = { { 22050.0f, 22050 }, { 48000.0f, 48000 }, { 44100.0f, 44100 } };
    for (const auto& c : cases) {
        // The rate must be set before the engine is made, since the device is opened at whatever
        // rate is set then.
        LSSoundEngine::setMixerSampleRate(c.rate);
        LSSoundEngine* engine = new LSSoundEngine();
        ASSERT_TRUE(engine->functioning());
        EXPECT_FLOAT_EQ(c.rate, engine->audioDevice()->mixerRate());
        ALCint frequency = 0;
        // Asks OpenAL itself for the device frequency, so the check covers the rate the device
        // actually runs at, not just the stored value.
        alcGetIntegerv(engine->audioDevice()->alcDevice(), ALC_FREQUENCY, 1, &frequency);
        EXPECT_EQ(c.frequency, frequency);
        // The engine's device is the one current() hands out while the engine lives.
        EXPECT_EQ(engine->audioDevice(), LSAudioDevice::current().get());
        engine->release();
    }
    // Nobody holds the device any longer.
    EXPECT_EQ(nullptr, LSAudioDevice::current());
}

// The left channel's loudest sample over the next frames.
float loudestLeft(LSAudioDevice* device, int frames)
{
    // render returns interleaved stereo floats, so stepping by 2 visits only the left channel.
    std::vector<float> out = render(device, frames);
    float loudest = 0.0f;
    for (size_t i = 0; i < out.size(); i += 2)
        loudest = std::max(loudest, std::fabs(out[i]));
    return loudest;
}

TEST(AudioDevice, ADeviceMadeAheadOnAnotherThreadServesTheEngineAndTheMusic)
{
    LoopbackAudio audio;
    TemporaryFolder folder;
    const std::string music = folder / "music.wav";
    // 20000 frames at a constant 16384, half of full scale, so a playing track peaks near 0.5,
    // well above the 0.1 checked below.
    ASSERT_TRUE(writeConstant(music, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 20000, 16384));
    LSSoundEngine::setMixerSampleRate(44100.0f);
    // The device is prepared on another thread, and joined before the engine is made so the ready
    // device exists when the engine looks for one.
    std::thread preparation(LSSoundEngine::prepareOpenAL);
    preparation.join();

    LSSoundEngine* engine = new LSSoundEngine();
    ASSERT_TRUE(engine->functioning());
    LSAudioDevice* device = engine->audioDevice();
    // The engine took one of the two contexts; the music player takes the other.
    EXPECT_EQ(1, device->readyContexts());
    EXPECT_EQ(engine->openALContext(), alcGetCurrentContext());
    std::string error;
    std::unique_ptr<LSStreamingPlayer> player = LSStreamingPlayer::create(music, &error);
    ASSERT_TRUE(player) << error;
    // The first music player took the last ready context.
    EXPECT_EQ(0, device->readyContexts());
    // More players than were prepared for make contexts of their own.
    std::unique_ptr<LSStreamingPlayer> another = LSStreamingPlayer::create(music, &error);
    EXPECT_TRUE(another) << error;
    another.reset();

    // The music plays on its own context: the engine's muted listener leaves it alone, and an effect
    // plays on the engine's once it is heard again.
    engine->setMute(true);
    ASSERT_TRUE(player->play());
    // Refills the player's buffers before rendering; the render then reads what was queued.
    player->refill();
    // The engine is muted, yet the music's left channel is still loud because it plays on its own
    // context.
    EXPECT_GT(loudestLeft(device, 1024), 0.1f);
    player->stop();
    player->refill();
    engine->setMute(false);
    const std::vector<int16_t> samples = constantSamples(1, 4410, 16384);
    ASSERT_TRUE(engine->loadBufferFromData(0, samples.data(), kLSFormatMono16, 4410 * 2, kToneRate));
    // A result of 0 means the sound did not start.
    ASSERT_NE(0u, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    EXPECT_GT(loudestLeft(device, 1024), 0.1f);

    player.reset();
    engine->release();
    // Drains the pool before the check, so current() is read after the engine's release has run
    // its course.
    drainPool();
    EXPECT_EQ(nullptr, LSAudioDevice::current());
}

TEST(AudioDevice, AReadyDeviceServesOnlyTheRateAndBackendItWasMadeFor)
{
    LoopbackAudio audio;
    const struct {
        const char* name;
        LSAudioConfig::Backend preparedOn;
        float preparedRate;
        float openedRate;
        int readyContexts;
    } cases[] = {
        { "same rate and backend", LSAudioConfig::kLoopbackDevice, 44100.0f, 44100.0f, 2 },
        { "another rate", LSAudioConfig::kLoopbackDevice, 44100.0f, 22050.0f, 0 },
        { "another backend", LSAudioConfig::kDefaultDevice, 44100.0f, 44100.0f, 0 },
        { "a backend that never opens", LSAudioConfig::kDisabled, 44100.0f, 44100.0f, 0 },
    };
    // Each case prepares two contexts on one backend and rate, then opens on the loopback backend;
    // only a matching rate and backend keep the 2 ready contexts.
    for (const auto& c : cases) {
        LSAudioConfig::setBackend(c.preparedOn);
        LSAudioDevice::prepare(c.preparedRate, 2);
        LSAudioConfig::setBackend(LSAudioConfig::kLoopbackDevice);
        std::shared_ptr<LSAudioDevice> device = LSAudioDevice::open(c.openedRate);
        ASSERT_TRUE(device) << c.name;
        EXPECT_EQ(c.readyContexts, device->readyContexts()) << c.name;
        EXPECT_FLOAT_EQ(c.openedRate, device->mixerRate()) << c.name;
        // Whatever it hands out renders at the rate asked for.
        ALCcontext* context = device->createContext();
        ASSERT_NE(nullptr, context) << c.name;
        ALCint frequency = 0;
        alcGetIntegerv(device->alcDevice(), ALC_FREQUENCY, 1, &frequency);
        EXPECT_EQ(static_cast<int>(c.openedRate), frequency) << c.name;
        alcDestroyContext(context);
        // Nothing is left over for the next open.
        EXPECT_EQ(0, LSAudioDevice::open(c.openedRate)->readyContexts()) << c.name;
    }
}

TEST(AudioDevice, NothingIsMadeAheadBesideACurrentDeviceAndWhatIsNotTakenCloses)
{
    LoopbackAudio audio;
    LSSoundEngine::setMixerSampleRate(44100.0f);
    {
        // A running engine's device is the one to use.
        LSSoundEngine* engine = new LSSoundEngine();
        ASSERT_TRUE(engine->functioning());
        // Preparing while an engine runs makes nothing, so after the engine is gone the next open
        // has no ready contexts.
        LSSoundEngine::prepareOpenAL();
        engine->release();
        drainPool();
        EXPECT_EQ(0, LSAudioDevice::open(44100.0f)->readyContexts());
    }
    {
        // The first preparation stands.
        LSAudioDevice::prepare(44100.0f, 2);
        // A second preparation does not replace the first: two contexts remain, not one.
        LSAudioDevice::prepare(44100.0f, 1);
        EXPECT_EQ(2, LSAudioDevice::open(44100.0f)->readyContexts());
    }
    {
        LSAudioDevice::prepare(44100.0f, 2);
        LSAudioDevice::discardPrepared();
        EXPECT_EQ(0, LSAudioDevice::open(44100.0f)->readyContexts());
        // Discarding with nothing made ahead is harmless.
        LSAudioDevice::discardPrepared();
    }
}

} // namespace
