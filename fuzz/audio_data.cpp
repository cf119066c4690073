// Sound decoding from bytes in memory: the wave reader, libsndfile through its virtual I/O, and the
// IMA4-in-CAF decoder. The first byte chooses the name and so the decoder (even: "x.wav", odd:
// "x.caf", which libsndfile or the IMA4 decoder reads by content).

#include "audio/LSAudioConfig.h"
#include "audio/LSAudioData.h"

#include <cstdint>
#include <cstdlib>

using namespace lark;

// libsndfile's Ogg reader leaks its Vorbis state on some malformed files; that is theirs, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbis.so\nleak:libsndfile.so\nleak:libogg.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Headers may promise any length; the cap keeps a promise from becoming a huge allocation.
    static const bool capped = (LSAudioConfig::setMaxDecodedBytes(8 << 20), true);
    (void)capped;
    const char* name = data[0] % 2 ? "x.caf" : "x.wav";
    int bytes = -1;
    int format = -1;
    int frequency = -1;
    void* samples = LSGetOpenALAudioDataFromMemory(data + 1, size - 1, name, &bytes, &format, &frequency);
    if (samples) {
        if (bytes <= 0 || bytes > (8 << 20) || frequency <= 0 || format < kLSFormatMono8
            || format > kLSFormatStereo16)
            __builtin_trap();
        // Every promised byte is inside the block.
        volatile unsigned char last = static_cast<unsigned char*>(samples)[bytes - 1];
        (void)last;
        std::free(samples);
    }
    return 0;
}
