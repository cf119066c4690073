/*
 * Holds the sound layer's settings in atomics, so any thread can read or change them without a
 * lock.
 */
#include "audio/LSAudioConfig.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace lark {

namespace {

constexpr int64_t kLargestBuffer = INT32_MAX;

std::atomic<int> s_backend { LSAudioConfig::kDefaultDevice };
std::atomic<int64_t> s_maxDecodedBytes { kLargestBuffer };
std::atomic<bool> s_streamFeeder { true };

} // namespace

LSAudioConfig::Backend LSAudioConfig::backend()
{
    return static_cast<Backend>(s_backend.load());
}

void LSAudioConfig::setBackend(Backend backend)
{
    s_backend = backend;
}

int64_t LSAudioConfig::maxDecodedBytes()
{
    return s_maxDecodedBytes.load();
}

void LSAudioConfig::setMaxDecodedBytes(int64_t bytes)
{
    // A negative value becomes 0, so no file decodes; anything above INT32_MAX is held at
    // INT32_MAX.
    s_maxDecodedBytes = std::clamp<int64_t>(bytes, 0, kLargestBuffer);
}

bool LSAudioConfig::streamFeeder()
{
    return s_streamFeeder.load();
}

void LSAudioConfig::setStreamFeeder(bool on)
{
    s_streamFeeder = on;
}

} // namespace lark
