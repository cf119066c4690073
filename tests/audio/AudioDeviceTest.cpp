#include "AudioFixtures.h"

#include "audio/LSAudioDevice.h"
#include "audio/LSSoundEngine.h"

#include <AL/alc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace lark;
using namespace lark::testing;

namespace {

// The driver list is settled once per process, so each case runs in a fresh one.
TEST(AudioDevice, OpenALGetsItsNullOutputOnlyWhereNothingElseIsChosen)
{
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
        LSSoundEngine::setMixerSampleRate(c.rate);
        LSSoundEngine* engine = new LSSoundEngine();
        ASSERT_TRUE(engine->functioning());
        EXPECT_FLOAT_EQ(c.rate, engine->audioDevice()->mixerRate());
        ALCint frequency = 0;
        alcGetIntegerv(engine->audioDevice()->alcDevice(), ALC_FREQUENCY, 1, &frequency);
        EXPECT_EQ(c.frequency, frequency);
        EXPECT_EQ(engine->audioDevice(), LSAudioDevice::current().get());
        engine->release();
    }
    // Nobody holds the device any longer.
    EXPECT_EQ(nullptr, LSAudioDevice::current());
}

} // namespace
