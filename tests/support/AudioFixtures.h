#pragma once
// Sound fixtures made at test time (a 440 Hz tone written by libsndfile, IMA4 in CAF by our own
// encoder) and a loopback device that renders exactly, with no real time.

#include "audio/LSAudioConfig.h"
#include "audio/LSAudioDevice.h"
#include "audio/LSAudioSession.h"
#include "base/LKAutoreleasePool.h"

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace lark::testing {

constexpr int kToneRate = 44100;
constexpr double kToneHertz = 440.0;

// A 440 Hz sine, interleaved; every channel carries the same wave scaled by its number (1, 2, ...),
// so channels can be told apart.
inline std::vector<double> toneSamples(int channels, int64_t frames, int rate = kToneRate, double amplitude = 0.25)
{
    std::vector<double> samples(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2.0 * M_PI * kToneHertz * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] = value * (c + 1) / channels;
    }
    return samples;
}

// Writes interleaved samples (double or int16_t) in a libsndfile format (SF_FORMAT_WAV |
// SF_FORMAT_PCM_16, ...); false on failure.
template <typename Sample>
bool writeSamples(const std::string& path, int format, int channels, int rate, const std::vector<Sample>& samples)
{
    SF_INFO info = SF_INFO();
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    sf_count_t written;
    if constexpr (std::is_same_v<Sample, double>)
        written = sf_writef_double(file, samples.data(), frames);
    else
        written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

// The tone written in a libsndfile format.
inline bool writeTone(const std::string& path, int format, int channels, int64_t frames, int rate = kToneRate,
    double amplitude = 0.25)
{
    return writeSamples(path, format, channels, rate, toneSamples(channels, frames, rate, amplitude));
}

// A 16-bit file of one value.
inline bool writeConstant(const std::string& path, int format, int channels, int64_t frames, int16_t value)
{
    return writeSamples(path, format, channels, kToneRate, std::vector<int16_t>(static_cast<size_t>(frames * channels), value));
}

// The OpenAL state of a source of the current context (AL_PLAYING, AL_PAUSED, ...).
inline int sourceState(unsigned int source)
{
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Constant 16-bit samples, for mixing checks that must come out exact.
inline std::vector<int16_t> constantSamples(int channels, int64_t frames, int16_t value)
{
    return std::vector<int16_t>(static_cast<size_t>(frames * channels), value);
}

namespace ima4 {

const int kSteps[89] = { 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60,
    66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544,
    598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327,
    3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818,
    18500, 20350, 22385, 24623, 27086, 29794, 32767 };
const int kIndexMoves[16] = { -1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8 };

struct ChannelState {
    int predictor = 0;
    int index = 0;
};

// One channel's 34-byte packet of 64 samples.
inline void encodePacket(ChannelState& state, const int16_t* samples, int stride, unsigned char* out)
{
    state.predictor = static_cast<int16_t>(state.predictor & 0xFF80);
    const int header = (state.predictor & 0xFF80) | state.index;
    out[0] = static_cast<unsigned char>(header >> 8);
    out[1] = static_cast<unsigned char>(header & 0xFF);
    for (int i = 0; i < 64; ++i) {
        const int step = kSteps[state.index];
        int difference = samples[i * stride] - state.predictor;
        int code = 0;
        if (difference < 0) {
            code = 8;
            difference = -difference;
        }
        if (difference >= step) {
            code |= 4;
            difference -= step;
        }
        if (difference >= step / 2) {
            code |= 2;
            difference -= step / 2;
        }
        if (difference >= step / 4)
            code |= 1;
        int delta = step >> 3;
        if (code & 1)
            delta += step >> 2;
        if (code & 2)
            delta += step >> 1;
        if (code & 4)
            delta += step;
        if (code & 8)
            delta = -delta;
        state.predictor = std::clamp(state.predictor + delta, -32768, 32767);
        state.index = std::clamp(state.index + kIndexMoves[code], 0, 88);
        unsigned char& byte = out[2 + i / 2];
        byte = static_cast<unsigned char>((i & 1) ? (byte | (code << 4)) : code);
    }
}

inline void putBig(std::string& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void putChunkHeader(std::string& out, const char* type, int64_t size)
{
    out.append(type, 4);
    putBig(out, static_cast<uint64_t>(size), 8);
}

struct Options {
    bool packetTable = true;
    int64_t primingFrames = 0;
    // -1: as many as the samples; otherwise what the packet table claims.
    int64_t validFrames = -1;
    // -1 for a data chunk "to the end of the file".
    bool dataSizeUnknown = false;
};

} // namespace ima4

// A CAF file of IMA4 packets holding the interleaved samples (padded with silence to whole packets).
inline std::string ima4Caf(const std::vector<int16_t>& interleaved, int channels, int rate,
    const ima4::Options& options = ima4::Options())
{
    const int64_t frames = static_cast<int64_t>(interleaved.size()) / channels;
    const int64_t packets = (frames + 63) / 64;
    std::vector<int16_t> padded(interleaved);
    padded.resize(static_cast<size_t>(packets * 64 * channels), 0);
    std::string data;
    std::vector<ima4::ChannelState> states(static_cast<size_t>(channels));
    for (int64_t p = 0; p < packets; ++p) {
        for (int c = 0; c < channels; ++c) {
            unsigned char packet[34] = {};
            ima4::encodePacket(states[c], padded.data() + p * 64 * channels + c, channels, packet);
            data.append(reinterpret_cast<const char*>(packet), sizeof packet);
        }
    }
    std::string out("caff");
    ima4::putBig(out, 1, 2);
    ima4::putBig(out, 0, 2);
    ima4::putChunkHeader(out, "desc", 32);
    double sampleRate = rate;
    uint64_t rateBits;
    std::memcpy(&rateBits, &sampleRate, sizeof rateBits);
    ima4::putBig(out, rateBits, 8);
    out.append("ima4", 4);
    ima4::putBig(out, 0, 4);
    ima4::putBig(out, static_cast<uint64_t>(34 * channels), 4);
    ima4::putBig(out, 64, 4);
    ima4::putBig(out, static_cast<uint64_t>(channels), 4);
    ima4::putBig(out, 0, 4);
    if (options.packetTable) {
        ima4::putChunkHeader(out, "pakt", 24);
        ima4::putBig(out, static_cast<uint64_t>(packets), 8);
        ima4::putBig(out, static_cast<uint64_t>(options.validFrames >= 0 ? options.validFrames : frames), 8);
        ima4::putBig(out, static_cast<uint64_t>(options.primingFrames), 4);
        ima4::putBig(out, static_cast<uint64_t>(packets * 64 - frames - options.primingFrames), 4);
    }
    ima4::putChunkHeader(out, "data", options.dataSizeUnknown ? -1 : static_cast<int64_t>(data.size() + 4));
    ima4::putBig(out, 0, 4);
    out += data;
    return out;
}

// The tone as 16-bit samples.
inline std::vector<int16_t> toneAs16Bit(int channels, int64_t frames, int rate = kToneRate, double amplitude = 0.25)
{
    std::vector<int16_t> out;
    for (double value : toneSamples(channels, frames, rate, amplitude))
        out.push_back(static_cast<int16_t>(std::lround(value * 32767.0)));
    return out;
}

// What the end of a frame does: autoreleased objects go.
inline void drainPool()
{
    if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
        pool->clear();
}

// Audio tests play on the loopback device, music players refilled by the test itself; each test
// starts with a fresh audio session.
class LoopbackAudio {
public:
    LoopbackAudio()
    {
        LSAudioConfig::setBackend(LSAudioConfig::kLoopbackDevice);
        LSAudioConfig::setStreamFeeder(false);
        LSAudioSession::sharedInstance()->reset();
    }
    ~LoopbackAudio()
    {
        LSAudioConfig::setBackend(LSAudioConfig::kDefaultDevice);
        LSAudioConfig::setStreamFeeder(true);
        LSAudioConfig::setMaxDecodedBytes(INT32_MAX);
        LSAudioSession::sharedInstance()->reset();
        drainPool();
    }
    LoopbackAudio(const LoopbackAudio&) = delete;
    LoopbackAudio& operator=(const LoopbackAudio&) = delete;
};

// Mixes the next frames of the device; interleaved left, right.
inline std::vector<float> render(LSAudioDevice* device, int frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * 2, -99.0f);
    if (device)
        device->render(out.data(), frames);
    return out;
}

inline float peak(const std::vector<float>& stereo, int channel)
{
    float most = 0.0f;
    for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2)
        most = std::max(most, std::fabs(stereo[i]));
    return most;
}

} // namespace lark::testing
