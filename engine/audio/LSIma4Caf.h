#pragma once
// IMA4 ADPCM sound in a CAF container, which libsndfile does not read: packets of 64 frames, each
// channel's packet 34 bytes (a big-endian predictor and step index, then 64 four-bit codes).

#include <cstdint>

namespace lark {

class LSAudioBytes;

// True when the bytes are a CAF file whose audio is IMA4.
bool LSIsIma4Caf(LSAudioBytes& bytes);

// Decodes the whole file into interleaved signed 16-bit samples (malloc'd; the caller frees them),
// priming and remainder frames of the packet table left out; a file cut short gives the whole
// packets it holds, never more than its packet table says. Null, with the outputs untouched,
// for a malformed file, one with no frames or more than 2 channels, or one that would decode to
// more than maxBytes.
void* LSDecodeIma4Caf(LSAudioBytes& bytes, int64_t maxBytes, int* outSize, int* outChannels, int* outRate);

} // namespace lark
