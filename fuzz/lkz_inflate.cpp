// The LKZ container reader (through the deciphering reader), the gzip file reader and memory
// inflation, all fed the same bytes.

#include "FuzzFile.h"
#include "base/LKXXTEAState.h"
#include "base/ZipUtils.h"

#include <cstdint>

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFile file;
    static const bool deciphering = [] {
        LKXXTEAState::setKeyAndSign("hoxlirent", 9, "XT", 2);
        return true;
    }();
    (void)deciphering;

    const std::string& path = file.hold(data, size);
    unsigned char* out = nullptr;
    if (ZipUtils::lkInflateLKZFile(path.c_str(), &out) >= 0)
        delete[] out;
    out = nullptr;
    if (ZipUtils::lkInflateGZipFile(path.c_str(), &out) >= 0)
        delete[] out;
    out = nullptr;
    if (size <= UINT32_MAX) {
        unsigned int length = 0;
        // A small hint makes the buffer grow.
        if (ZipUtils::lkInflateMemoryWithHint(data, static_cast<unsigned int>(size), &out, &length, 64) == 0)
            delete[] out;
    }
    return 0;
}
