#pragma once
// Sound files decoded into samples that OpenAL takes. Every decoder returns a malloc'd block that
// the caller frees, with its size in bytes, its OpenAL format and its rate in hertz; or null, with
// the outputs left as they were, when the file cannot be decoded (no message is logged).

#include <cstddef>

namespace lark {

class LSAudioBytes;

// The OpenAL formats of decoded samples (AL_FORMAT_MONO8 ... AL_FORMAT_STEREO16).
constexpr int kLSFormatMono8 = 0x1100;
constexpr int kLSFormatMono16 = 0x1101;
constexpr int kLSFormatStereo8 = 0x1102;
constexpr int kLSFormatStereo16 = 0x1103;

// Chooses the decoder by the name's extension: "wav" in any case, or none, goes to the wave reader,
// anything else to the general decoder.
void* LSGetOpenALAudioData(const char* path, int* outSize, int* outFormat, int* outFrequency);
// The same over bytes in memory; the name chooses the decoder as a path would.
void* LSGetOpenALAudioDataFromMemory(
    const void* bytes, size_t length, const char* name, int* outSize, int* outFormat, int* outFrequency);

// RIFF WAVE files holding 8-bit or 16-bit little-endian linear PCM in 1 or 2 channels, taken as
// they are (no conversion); a trailing part frame is left out.
void* LSloadWaveAudioData(const char* path, int* outSize, int* outFormat, int* outFrequency);
void* LSloadWaveAudioData(LSAudioBytes& bytes, int* outSize, int* outFormat, int* outFrequency);

// Whatever libsndfile reads, and IMA4 in CAF, as signed 16-bit samples in 1 or 2 channels
// (AL_FORMAT_MONO16 or AL_FORMAT_STEREO16). A file shorter than its header says ends in silence.
void* LSloadCafAudioData(const char* path, int* outSize, int* outFormat, int* outFrequency);
void* LSloadCafAudioData(LSAudioBytes& bytes, int* outSize, int* outFormat, int* outFrequency);

} // namespace lark
