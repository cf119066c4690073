// The sound layer: playing a cached effect and a first play with decoding, mixing on the loopback
// device with 1, 8 and 32 sources, decoding speed per format, and the music player's CPU time per
// streamed second. Plays are checked for allocations.

#include "AllocationCount.h"
#include "AudioFixtures.h"
#include "BenchTiming.h"
#include "lark.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lark;
using namespace bench;

namespace {

using testing::kToneRate;

// Thread CPU seconds from CLOCK_THREAD_CPUTIME_ID. It times each refill in benchMusic, which
// rendering on this thread does not lengthen.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Times batches of plays of a cached effect, first through the facade by file name and then
// through the engine's playSound with fixed arguments, counting the allocations in each batch. It
// then times first plays of a WAV and an Ogg file that must be decoded.
void benchPlays(const std::string& folder)
{
    const std::string effect = folder + "/effect.wav";
    // A mono tone of kToneRate / 10 frames, a tenth of a second.
    testing::writeTone(effect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kToneRate / 10);
    LarkSound::SimpleAudioEngine* sound = LarkSound::SimpleAudioEngine::sharedEngine();
    sound->preloadEffect(effect.c_str());
    LSSoundEngine* engine = audio::SimpleAudioEngine::soundEngine();

    const int kPlays = 20000;
    // One untimed play comes before the timed batches.
    sound->playEffect(effect.c_str());
    long allocations = 0;
    // allocations keeps the count from the last of the three runs, printed alongside the fastest
    // time.
    const double facade = best(3, [&] {
        allocations = allocationsOf([&] {
            for (int i = 0; i < kPlays; ++i)
                sound->playEffect(effect.c_str());
        });
    });
    std::printf("playEffect of a cached effect (name resolved, buffer looked up, played): %.2f us, "
                "allocations in %d plays: %s\n",
        facade / kPlays * 1e6, kPlays, allocationText(allocations).c_str());
    const double direct = best(3, [&] {
        allocations = allocationsOf([&] {
            for (int i = 0; i < kPlays; ++i)
                engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
        });
    });
    std::printf("sound engine playSound: %.2f us, allocations in %d plays: %s\n", direct / kPlays * 1e6, kPlays,
        allocationText(allocations).c_str());
    sound->stopAllEffects();

    // A first play decodes and uploads the file.
    const struct {
        const char* name;
        int format;
    } formats[] = {
        { "first.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { "first.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS },
    };
    for (const auto& f : formats) {
        const std::string path = folder + "/" + f.name;
        testing::writeTone(path, f.format, 2, kToneRate * 5);
        // Unloading before each play makes every run a first play. The files hold 5 seconds of
        // stereo, so dividing by 5 gives milliseconds per second of audio.
        const double seconds = best(3, [&] {
            sound->unloadEffect(path.c_str());
            sound->playEffect(path.c_str());
        });
        std::printf("first playEffect of a stereo %s, per second of audio: %.2f ms\n", f.name, seconds / 5 * 1e3);
        sound->stopAllEffects();
    }
}

void benchMixing()
{
    LSSoundEngine* engine = audio::SimpleAudioEngine::soundEngine();
    const std::vector<int16_t> tone = testing::toneAs16Bit(1, kToneRate);
    // The size argument kToneRate * 2 is in bytes: one second of mono 16-bit samples at 2 bytes a
    // frame.
    engine->loadBufferFromData(40, tone.data(), kLSFormatMono16, kToneRate * 2, kToneRate);
    // Two floats for each of the 1024 frames that render fills.
    std::vector<float> block(1024 * 2);
    for (int sources : { 1, 8, 32 }) {
        engine->stopAllSounds();
        for (int i = 0; i < sources; ++i)
            engine->playSound(40, 0, 1.0f, (i % 3 - 1) * 0.5f, 0.1f, true);
        const int kSeconds = 10;
        // Integer division drops a partial block. The printed figure divides by the audio actually
        // rendered, blocks x 1024 / kToneRate seconds, not by 10.
        const int blocks = kSeconds * kToneRate / 1024;
        const double seconds = best(3, [&] {
            for (int b = 0; b < blocks; ++b)
                engine->audioDevice()->render(block.data(), 1024);
        });
        std::printf("loopback mixing with %2d sources: %.1f us per rendered second\n", sources,
            seconds / (blocks * 1024.0 / kToneRate) * 1e6);
    }
    engine->stopAllSounds();
}

// Writes the same 20-second stereo tone as WAV, Ogg Vorbis and an IMA4 CAF, then times a full
// decode of each. The returned samples are freed inside the timed body.
void benchDecoding(const std::string& folder)
{
    const int64_t frames = kToneRate * 20;
    const std::string wav = folder + "/decode.wav";
    const std::string ogg = folder + "/decode.ogg";
    testing::writeTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, frames);
    testing::writeTone(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, frames);
    const std::string caf = folder + "/decode.caf";
    const std::string ima = testing::ima4Caf(testing::toneAs16Bit(2, frames), 2, kToneRate);
    std::ofstream(caf, std::ios::binary).write(ima.data(), static_cast<std::streamsize>(ima.size()));
    for (const std::string& path : { wav, ogg, caf }) {
        int size = 0;
        int format = 0;
        int frequency = 0;
        const double seconds = best(3, [&] { std::free(LSGetOpenALAudioData(path.c_str(), &size, &format, &frequency)); });
        // Throughput is decoded output bytes per second in MiB (1 << 20). The file size is printed
        // beside it for comparison.
        const double fileMB = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
        std::printf("decoding %s: %.0f MB/s of samples (%.1f MB from a %.2f MB file)\n",
            std::filesystem::path(path).filename().c_str(), size / seconds / (1 << 20), size / double(1 << 20), fileMB);
    }
}

// Starts a 20-second stereo Ogg as background music without looping. It then alternates a timed
// refill with rendering one block, until the player stops or the track length plus 64 blocks have
// been rendered.
void benchMusic(const std::string& folder)
{
    const std::string song = folder + "/song.ogg";
    const int kSeconds = 20;
    testing::writeTone(song, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, kToneRate * kSeconds);
    LarkSound::SimpleAudioEngine* sound = LarkSound::SimpleAudioEngine::sharedEngine();
    sound->playBackgroundMusic(song.c_str(), false);
    LSStreamingPlayer* player = audio::SimpleAudioEngine::audioManager()->backgroundMusic()->audioSourcePlayer();
    LSAudioDevice* device = audio::SimpleAudioEngine::soundEngine()->audioDevice();
    std::vector<float> block(1024 * 2);
    double refillSeconds = 0;
    long allocations = 0;
    long endAllocations = 0;
    int blocks = 0;
    // Blocks in the first 19 seconds count as steady streaming. Allocations after them are
    // reported apart, as the end of the track.
    const int steadyBlocks = (kSeconds - 1) * kToneRate / 1024;
    while (player->isPlaying() && blocks < kSeconds * kToneRate / 1024 + 64) {
        const double start = threadSeconds();
        const long made = allocationsOf([&] { player->refill(); });
        (blocks < steadyBlocks ? allocations : endAllocations) += made;
        refillSeconds += threadSeconds() - start;
        device->render(block.data(), 1024);
        ++blocks;
    }
    // Refill time is divided by the audio rendered, blocks x 1024 / kToneRate seconds, to give
    // microseconds per streamed second.
    std::printf("music (stereo Ogg Vorbis) streaming: %.0f us of CPU per streamed second, allocations while "
                "streaming: %s, in the last second (the end of the track): %s\n",
        refillSeconds / (blocks * 1024.0 / kToneRate) * 1e6, allocationText(allocations).c_str(),
        allocationText(endAllocations).c_str());
    sound->stopBackgroundMusic();
}

} // namespace

int main()
{
    // Both settings are made before the first engine call. benchMixing and benchMusic then call
    // render and refill themselves.
    LSAudioConfig::setBackend(LSAudioConfig::kLoopbackDevice);
    LSAudioConfig::setStreamFeeder(false);
    const std::string folder
        = (std::filesystem::temp_directory_path() / ("lark-bench-audio-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);

    benchPlays(folder);
    benchMixing();
    benchDecoding(folder);
    benchMusic(folder);

    // The engine is ended before the folder holding its files is removed.
    LarkSound::SimpleAudioEngine::end();
    std::filesystem::remove_all(folder);
    return 0;
}
