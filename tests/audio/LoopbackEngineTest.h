#pragma once
// A sound engine on the loopback device for each test, with the helpers most audio tests use.

#include "AudioFixtures.h"

#include "audio/LSAudioData.h"
#include "audio/LSSoundEngine.h"

#include <gtest/gtest.h>

namespace lark::testing {

class LoopbackEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = new LSSoundEngine();
        ASSERT_TRUE(engine->functioning());
    }

    // A test may end the engine itself (and leave null behind).
    void TearDown() override
    {
        drainPool();
        if (engine)
            engine->release();
    }

    // A mono 16-bit sound of one value.
    bool loadConstant(int soundId, int frames = 441, int16_t value = 16384)
    {
        const std::vector<int16_t> samples = constantSamples(1, frames, value);
        return engine->loadBufferFromData(soundId, samples.data(), kLSFormatMono16, frames * 2, kToneRate);
    }

    std::vector<float> renderFrames(int frames) { return render(engine->audioDevice(), frames); }

    LoopbackAudio audio;
    LSSoundEngine* engine = nullptr;
};

} // namespace lark::testing
