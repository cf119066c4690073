#pragma once
// Process-wide settings of the sound layer, read when an engine starts or a file is decoded. Any
// thread may read them.

#include <cstdint>

namespace lark {

class LSAudioConfig {
public:
    // Where the engine's OpenAL device comes from. The default device falls back to OpenAL's null
    // output on a machine without a display or a sound device; the loopback device renders only
    // when asked (tests); a disabled device never opens, so the engine is not functioning.
    enum Backend { kDefaultDevice, kLoopbackDevice, kDisabled };

    static Backend backend();
    static void setBackend(Backend backend);

    // The largest decoded sound, in bytes; larger files do not decode. Never above 2^31 - 1, the
    // size a buffer entry can hold.
    static int64_t maxDecodedBytes();
    static void setMaxDecodedBytes(int64_t bytes);

    // Whether music players start a thread that keeps their queues filled. Off, the owner calls
    // their refill itself (tests do, between renders).
    static bool streamFeeder();
    static void setStreamFeeder(bool on);
};

} // namespace lark
