/*
 * Exercises the decoders behind the audio loading entry points: the loader that picks a decoder
 * from the file name, the wave reader that passes PCM through unchanged, the general decoder that
 * yields 16-bit samples, the IMA4 CAF decoder, the cap on decoded size and the resolution of
 * relative paths in the bundle. Each case writes or builds a file, decodes it from a path or from
 * memory, and copies the returned buffer into a Decoded record before freeing it, so it can check
 * success, size, format and frequency. TearDown raises the decoded-byte cap back to INT32_MAX so a
 * case that lowers it cannot affect the next one.
 */
#include "AudioFixtures.h"
#include "TemporaryFolder.h"

#include "audio/LSAudioBytes.h"
#include "audio/LSAudioConfig.h"
#include "audio/LSAudioData.h"
#include "audio/LSIma4Caf.h"
#include "audio/LSUtilities.h"
#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace lark;
using namespace lark::testing;

namespace {

// Reads the whole file in binary mode, so the bytes match what the decoders see with no newline
// translation.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every output starts at -7 so a case can tell whether a failed decode wrote to its
// out-parameters.
struct Decoded {
    bool ok = false;
    int size = -7;
    int format = -7;
    int frequency = -7;
    std::vector<unsigned char> bytes;
};

// Runs a path-based decoder with its size, format and frequency out-parameters; success means a
// non-null buffer, whose first d.size bytes are copied out before the buffer is released with
// std::free.
Decoded decode(void* (*decoder)(const char*, int*, int*, int*), const std::string& path)
{
    Decoded d;
    void* data = decoder(path.c_str(), &d.size, &d.format, &d.frequency);
    d.ok = data != nullptr;
    if (data) {
        d.bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + d.size);
        std::free(data);
    }
    return d;
}

// The in-memory counterpart of decode: the bytes are passed with a file name, and the tests choose
// the decoder through that name's extension.
Decoded decodeMemory(const std::string& bytes, const char* name)
{
    Decoded d;
    void* data = LSGetOpenALAudioDataFromMemory(bytes.data(), bytes.size(), name, &d.size, &d.format, &d.frequency);
    d.ok = data != nullptr;
    if (data) {
        d.bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + d.size);
        std::free(data);
    }
    return d;
}

// A RIFF WAVE file of the given fields with data after the format chunk.
std::string wave(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data,
    uint32_t claimedDataSize = 0xFFFFFFFF, const char* riff = "RIFF")
{
    // Appends the low `bytes` bytes of value in little-endian order; 16 written in 4 bytes becomes
    // 10 00 00 00.
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // The first four bytes come from riff, so a "RIFX" tag can be written over otherwise
    // little-endian fields.
    std::string out(riff, 4);
    // 36 counts "WAVE" (4), the format chunk header and body (8 + 16) and the data chunk header
    // (8); with 10 data bytes the field is 46, and the file totals 54 bytes.
    le(out, static_cast<uint32_t>(36 + data.size()), 4);
    out += "WAVEfmt ";
    le(out, 16, 4);
    le(out, formatTag, 2);
    le(out, channels, 2);
    le(out, rate, 4);
    // Byte rate: 8000 Hz, one channel, 16 bits gives 8000 * 1 * 16 / 8 = 16000 bytes per second.
    le(out, rate * channels * bits / 8, 4);
    // Block align, the bytes of one frame: two 16-bit channels give 4.
    le(out, static_cast<uint32_t>(channels * bits / 8), 2);
    le(out, bits, 2);
    out += "data";
    // 0xFFFFFFFF is the default meaning "state the real size"; any other value is written as
    // given, so the data chunk can claim more bytes than follow it.
    le(out, claimedDataSize == 0xFFFFFFFF ? static_cast<uint32_t>(data.size()) : claimedDataSize, 4);
    out += data;
    return out;
}

class AudioDataTest : public ::testing::Test {
protected:
    void TearDown() override { LSAudioConfig::setMaxDecodedBytes(INT32_MAX); }

    // Holds every file the cases write, so each test starts from an empty folder.
    TemporaryFolder folder;
};

TEST_F(AudioDataTest, TheExtensionChoosesTheDecoder)
{
    // A 16-bit mono wave: the wave reader takes it under any name it serves; the general decoder
    // (libsndfile) reads it too but cannot tell them apart, so the names are told apart by a 24-bit
    // file that only the general decoder accepts.
    const std::string wide = folder / "wide.wav";
    // A 24-bit file: under a name the wave reader serves it is refused, and under a name for the
    // general decoder it decodes, so success shows which decoder the name chose.
    ASSERT_TRUE(writeTone(wide, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 100));
    const std::string bytes = readFile(wide);
    // Upper-case ".WAV", no extension, a dot only in a folder name and a bare trailing dot are all
    // expected to go to the wave reader, as ".wav" does.
    const struct {
        const char* name;
        bool decodes;
    } cases[] = {
        { "click.wav", false },
        { "click.WAV", false },
        { "click", false },
        { "sounds.d/click", false },
        { "click.caf", true },
        { "click.mp3", true },
        { "click.aif", true },
        { "click.", false },
    };
    for (const auto& c : cases) {
        // The same bytes are written under each name, so only the name differs between cases.
        const std::string path = folder.write(c.name, bytes);
        Decoded d = decode(LSGetOpenALAudioData, path);
        EXPECT_EQ(c.decodes, d.ok) << c.name;
        if (d.ok) {
            EXPECT_EQ(kLSFormatMono16, d.format) << c.name;
            // 100 frames at 2 bytes per 16-bit mono frame give 200 bytes.
            EXPECT_EQ(200, d.size) << c.name;
        }
    }
}

TEST_F(AudioDataTest, WaveReaderTakesPcmAsItIs)
{
    const struct {
        int format;
        int channels;
        int expectedFormat;
        int bytesPerFrame;
    } cases[] = {
        { SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, kLSFormatMono8, 1 },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, kLSFormatStereo8, 2 },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kLSFormatMono16, 2 },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, kLSFormatStereo16, 4 },
    };
    for (const auto& c : cases) {
        const std::string path = folder / "tone.wav";
        // 441 frames at 22050 Hz; the size check below multiplies the frame count by each format's
        // frame width, e.g. 441 * 4 = 1764 bytes for 16-bit stereo.
        ASSERT_TRUE(writeTone(path, c.format, c.channels, 441, 22050));
        // Calls the wave reader directly, not through the name-based dispatch.
        Decoded d = decode(LSloadWaveAudioData, path);
        ASSERT_TRUE(d.ok) << c.expectedFormat;
        EXPECT_EQ(c.expectedFormat, d.format);
        EXPECT_EQ(22050, d.frequency);
        EXPECT_EQ(441 * c.bytesPerFrame, d.size);
        // No conversion: the bytes are the file's data chunk.
        const std::string file = readFile(path);
        // The decoded bytes must appear verbatim inside the file, which only holds if the reader
        // copied the data chunk without converting it.
        EXPECT_NE(std::string::npos, file.find(std::string(d.bytes.begin(), d.bytes.end())));
    }
}

TEST_F(AudioDataTest, WaveReaderRefusesWhatItWouldHaveToConvert)
{
    const struct {
        const char* name;
        int format;
        int channels;
    } cases[] = {
        { "24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1 },
        { "32-bit float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1 },
        { "big-endian", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1 },
        { "three channels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3 },
        { "ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1 },
        { "AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1 },
    };
    for (const auto& c : cases) {
        const std::string path = folder / "x.wav";
        // Each file is named x.wav, so the dispatch sends it to the wave reader; the case expects
        // failure rather than a fallback to the general decoder, which reads a 24-bit file in the
        // first test.
        ASSERT_TRUE(writeTone(path, c.format, c.channels, 300)) << c.name;
        Decoded d = decode(LSGetOpenALAudioData, path);
        EXPECT_FALSE(d.ok) << c.name;
        // Outputs stay as they were.
        EXPECT_EQ(-7, d.size) << c.name;
        EXPECT_EQ(-7, d.format) << c.name;
        EXPECT_EQ(-7, d.frequency) << c.name;
    }
}

TEST_F(AudioDataTest, WaveReaderReadsNothingPastTheData)
{
    // 10 bytes: five 16-bit mono frames, or two and a half 16-bit stereo frames.
    const std::string pcm16(10, '\x11');
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        int size;
    } cases[] = {
        { "plain", wave(1, 1, 8000, 16, pcm16), true, 10 },
        { "data longer than the file", wave(1, 1, 8000, 16, pcm16, 4000), true, 10 },
        { "trailing part frame", wave(1, 2, 8000, 16, pcm16), true, 8 },
        { "no whole frame", wave(1, 2, 8000, 16, "abc"), false, 0 },
        { "empty data", wave(1, 1, 8000, 16, ""), false, 0 },
        { "zero rate", wave(1, 1, 0, 16, pcm16), false, 0 },
        { "no channels", wave(1, 0, 8000, 16, pcm16), false, 0 },
        { "compressed", wave(2, 1, 8000, 16, pcm16), false, 0 },
        { "RIFX", wave(1, 1, 8000, 16, pcm16, 0xFFFFFFFF, "RIFX"), false, 0 },
        { "header only", std::string("RIFF\x04\0\0\0WAVE", 12), false, 0 },
        { "truncated header", std::string("RIFF\x04\0\0", 7), false, 0 },
        { "format chunk past the end", wave(1, 1, 8000, 16, pcm16).substr(0, 30), false, 0 },
        { "empty file", std::string(), false, 0 },
    };
    for (const auto& c : cases) {
        Decoded d = decodeMemory(c.bytes, "x.wav");
        EXPECT_EQ(c.ok, d.ok) << c.name;
        if (c.ok && d.ok) {
            EXPECT_EQ(c.size, d.size) << c.name;
            // Only the stereo case yields 8 bytes, so a size of 8 adds the offset of 2 that this
            // check takes to lead from the mono to the stereo 16-bit constant.
            EXPECT_EQ(kLSFormatMono16 + (c.size == 8 ? 2 : 0), d.format) << c.name;
        }
    }
}

TEST_F(AudioDataTest, WaveReaderFindsChunksInAnyOrderAndTheExtensibleFormat)
{
    // A list chunk of odd size (padded) before the format, then the data.
    std::string riff = wave(1, 1, 8000, 16, std::string(6, '\x22'));
    // Inserts a 12-byte LIST chunk after the 12-byte RIFF header: the tag, a size of 3, three body
    // bytes and one pad byte to reach an even length.
    std::string reordered = riff.substr(0, 12) + std::string("LIST\x03\0\0\0abc\0", 12) + riff.substr(12);
    Decoded d = decodeMemory(reordered, "a.wav");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(6, d.size);

    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, as libsndfile writes for WAVEX.
    const std::string path = folder / "ex.wav";
    // 50 stereo 16-bit frames give 50 * 4 = 200 bytes.
    ASSERT_TRUE(writeTone(path, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 50));
    d = decode(LSGetOpenALAudioData, path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(kLSFormatStereo16, d.format);
    EXPECT_EQ(200, d.size);
}

TEST_F(AudioDataTest, GeneralDecoderGivesSixteenBitSamples)
{
    // Codecs with an encoder delay shift the wave, so only the others are compared with it.
    const struct {
        const char* name;
        int format;
        int channels;
        int expectedFormat;
        bool compareWave;
    } cases[] = {
        { "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, kLSFormatStereo16, true },
        { "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, kLSFormatMono16, true },
        { "tone.aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, kLSFormatMono16, true },
        { "tone.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2, kLSFormatStereo16, true },
        { "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, kLSFormatStereo16, false },
    };
    // 4410 frames; each case expects frames * 2 bytes * channels, e.g. 17640 bytes for stereo.
    const int64_t frames = 4410;
    for (const auto& c : cases) {
        const std::string path = folder / c.name;
        ASSERT_TRUE(writeTone(path, c.format, c.channels, frames)) << c.name;
        Decoded d = decode(LSGetOpenALAudioData, path);
        ASSERT_TRUE(d.ok) << c.name;
        EXPECT_EQ(c.expectedFormat, d.format) << c.name;
        EXPECT_EQ(kToneRate, d.frequency) << c.name;
        ASSERT_EQ(frames * 2 * c.channels, d.size) << c.name;
        if (!c.compareWave)
            continue;
        // The second channel is twice the first, and the wave is the tone (lossy formats within 2%).
        const auto* samples = reinterpret_cast<const int16_t*>(d.bytes.data());
        const std::vector<double> tone = toneSamples(c.channels, frames);
        double worst = 0;
        // Samples 1000 to 1999 are compared after scaling to [-1, 1), keeping the check away from
        // the start of the file; 0.02 is 2% of full scale.
        for (int64_t i = 1000; i < 2000; ++i)
            worst = std::max(worst, std::fabs(samples[i] / 32768.0 - tone[static_cast<size_t>(i)]));
        EXPECT_LT(worst, 0.02) << c.name;
    }
}

TEST_F(AudioDataTest, GeneralDecoderRefusesMoreThanTwoChannelsAndUnknownData)
{
    const std::string path = folder / "six.ogg";
    // Three channels of Vorbis are refused, since the decoder only produces mono or stereo
    // formats.
    ASSERT_TRUE(writeTone(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 3, 1000));
    EXPECT_FALSE(decode(LSGetOpenALAudioData, path).ok);
    // Garbage, an empty buffer, a missing path and a directory must each give a null result, never
    // a crash.
    EXPECT_FALSE(decodeMemory("not a sound file at all", "x.m4a").ok);
    EXPECT_FALSE(decodeMemory("", "x.ogg").ok);
    EXPECT_FALSE(decode(LSGetOpenALAudioData, folder / "missing.ogg").ok);
    EXPECT_FALSE(decode(LSGetOpenALAudioData, folder.path()).ok);
}

TEST_F(AudioDataTest, DecodedSizesAboveTheCapGiveNothing)
{
    const std::string ogg = folder / "tone.ogg";
    const std::string wav = folder / "tone.wav";
    // 640 mono IMA4 frames decode to 640 * 2 = 1280 bytes.
    const std::string caf = folder.write("tone.caf", ima4Caf(toneAs16Bit(1, 640), 1, kToneRate));
    ASSERT_TRUE(writeTone(ogg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 1000));
    ASSERT_TRUE(writeTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000));
    const struct {
        const std::string& path;
        int size;
    } cases[] = { { ogg, 2000 }, { wav, 2000 }, { caf, 1280 } };
    // Each case sets the cap equal to the decoded size, which passes, then one byte below it,
    // which fails, so the cap is inclusive: 2000 bytes pass a cap of 2000 and fail one of 1999.
    for (const auto& c : cases) {
        LSAudioConfig::setMaxDecodedBytes(c.size);
        EXPECT_TRUE(decode(LSGetOpenALAudioData, c.path).ok) << c.path;
        LSAudioConfig::setMaxDecodedBytes(c.size - 1);
        EXPECT_FALSE(decode(LSGetOpenALAudioData, c.path).ok) << c.path;
    }
    // The cap never rises above what a buffer entry holds.
    LSAudioConfig::setMaxDecodedBytes(int64_t(1) << 40);
    EXPECT_EQ(INT32_MAX, LSAudioConfig::maxDecodedBytes());
}

TEST_F(AudioDataTest, ImaFourCafDecodesCloseToTheTone)
{
    for (int channels : { 1, 2 }) {
        const int64_t frames = 1000;
        const std::vector<int16_t> tone = toneAs16Bit(channels, frames);
        Decoded d = decodeMemory(ima4Caf(tone, channels, 22050), "tone.caf");
        ASSERT_TRUE(d.ok) << channels;
        EXPECT_EQ(channels == 2 ? kLSFormatStereo16 : kLSFormatMono16, d.format);
        EXPECT_EQ(22050, d.frequency);
        // 1000 frames, 2 bytes per sample per channel: 2000 bytes mono and 4000 stereo.
        ASSERT_EQ(frames * channels * 2, d.size);
        const auto* samples = reinterpret_cast<const int16_t*>(d.bytes.data());
        // ADPCM tracks a smooth wave within a few per cent once its step has settled.
        int worst = 0;
        // Starts after the first 200 frames (200 * channels interleaved samples) so the ADPCM step
        // has adapted; an error below 600 is under 2% of full scale.
        for (size_t i = 200 * channels; i < tone.size(); ++i)
            worst = std::max(worst, std::abs(samples[i] - tone[i]));
        EXPECT_LT(worst, 600) << channels;
    }
}

TEST_F(AudioDataTest, ImaFourPacketTableTrimsPrimingAndRemainder)
{
    const std::vector<int16_t> tone = toneAs16Bit(1, 200);
    const std::string whole = ima4Caf(tone, 1, 8000, { true, 0, 200, false });
    Decoded all = decodeMemory(whole, "a.caf");
    ASSERT_TRUE(all.ok);
    // 200 valid frames of 16-bit mono give 400 bytes.
    EXPECT_EQ(400, all.size);

    ima4::Options primed;
    primed.primingFrames = 10;
    primed.validFrames = 150;
    // 10 priming frames are dropped and 150 frames kept: 150 * 2 = 300 bytes.
    Decoded part = decodeMemory(ima4Caf(tone, 1, 8000, primed), "a.caf");
    ASSERT_TRUE(part.ok);
    ASSERT_EQ(300, part.size);
    // The trimmed output equals the full output from byte 20 on, i.e. after 10 frames of 2 bytes
    // each.
    EXPECT_EQ(0, std::memcmp(part.bytes.data(), all.bytes.data() + 20, 300));

    // Without a packet table every frame of every packet counts; a data chunk "to the end" works.
    ima4::Options bare;
    bare.packetTable = false;
    bare.dataSizeUnknown = true;
    Decoded padded = decodeMemory(ima4Caf(tone, 1, 8000, bare), "a.caf");
    ASSERT_TRUE(padded.ok);
    // Without a packet table, 200 frames fill ceil(200 / 64) = 4 packets of 64 frames, and all 256
    // frames are returned: 512 bytes.
    EXPECT_EQ(256 * 2, padded.size);
}

TEST_F(AudioDataTest, ImaFourDecoderTreatsTheFileAsUntrusted)
{
    // Two channels of 128 frames: two 64-frame packets.
    const std::string good = ima4Caf(toneAs16Bit(2, 128), 2, 8000);
    // Returns a copy of the good file with bytes written over it at offset, leaving good untouched
    // for the other cases.
    auto patched = [&](size_t offset, const std::string& bytes) {
        std::string copy = good;
        copy.replace(offset, bytes.size(), bytes);
        return copy;
    };
    // Offsets: desc body at 20 (format id 28, bytes per packet 36, frames per packet 40, channels 44),
    // pakt chunk header at 52 (valid frames at 72), data chunk header at 88.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        { "good", good, true },
        { "truncated in the last packet", good.substr(0, good.size() - 10), true },
        { "no audio packets", good.substr(0, 104), false },
        { "valid frames past the packets", patched(72, std::string("\0\0\0\0\x7f\xff\xff\xff", 8)), true },
        { "negative valid frames", patched(72, std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8)), false },
        { "three channels", patched(44, std::string("\0\0\0\3", 4)), false },
        { "no channels", patched(44, std::string("\0\0\0\0", 4)), false },
        { "packet size wrong", patched(36, std::string("\0\0\0\x22", 4)), false },
        { "frames per packet wrong", patched(40, std::string("\0\0\0\x20", 4)), false },
        { "zero rate", patched(20, std::string(8, '\0')), false },
        { "chunk size past the end", patched(44 + 8, std::string("pakt\x7f\0\0\0\0\0\0\0", 12)), false },
        { "negative chunk size", patched(44 + 8, std::string("pakt\xff\xff\xff\xff\xff\xff\xff\xfe", 12)), false },
        { "version 2", patched(4, std::string("\0\2", 2)), false },
        { "header only", good.substr(0, 8), false },
    };
    for (const auto& c : cases) {
        Decoded d = decodeMemory(c.bytes, "x.caf");
        EXPECT_EQ(c.ok, d.ok) << c.name;
    }
    // What a cut file or an overstated packet table yields is the whole packets that are there.
    EXPECT_EQ(64 * 2 * 2, decodeMemory(good.substr(0, good.size() - 10), "x.caf").size);
    // cases[3] is the overstated packet table: both packets decode, 128 * 2 * 2 = 512 bytes.
    EXPECT_EQ(128 * 2 * 2, decodeMemory(cases[3].bytes, "x.caf").size);
    // A format other than IMA4 goes to libsndfile, which does not know this one either.
    EXPECT_FALSE(decodeMemory(patched(28, "aac "), "x.caf").ok);
    std::unique_ptr<LSAudioBytes> bytes = LSAudioBytes::fromMemory(good.data(), good.size());
    // The good file is recognised as IMA4 CAF by inspecting its bytes.
    EXPECT_TRUE(LSIsIma4Caf(*bytes));
}

TEST_F(AudioDataTest, RelativePathsResolveInTheBundle)
{
    folder.write("sounds/hit.caf", "x");
    folder.write("top.wav", "x");
    // Relative paths are resolved against this bundle folder for the rest of the test.
    LKFileUtilsLinux::setBundlePath(folder.path());
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        { "sounds/hit.caf", folder / "sounds/hit.caf" },
        { "top.wav", folder / "top.wav" },
        { "sounds/miss.caf", "sounds/miss.caf" },
        { "/var/x/hit.caf", "/var/x/hit.caf" },
        { "", "" },
        { "sounds/", "sounds/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, LSUtilities::fullPathFromRelativePath(c.path)) << c.path;
    // Clears the bundle path and purges the file utilities so later tests do not resolve paths
    // against this folder.
    LKFileUtilsLinux::setBundlePath("");
    LKFileUtils::purgeFileUtils();
}

} // namespace
