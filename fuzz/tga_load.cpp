// The TGA reader, fed through a file as the tile-map atlas reads it.

#include "FuzzFile.h"
#include "base/TGAlib.h"

#include <cstdint>

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFile file;
    const std::string& path = file.hold(data, size);
    sImageTGA* info = tgaLoad(path.c_str());
    if (info && info->status == 0) {
        // The last promised byte must be inside the buffer.
        const size_t bytes = static_cast<size_t>(info->width) * info->height * (info->pixelDepth / 8);
        volatile unsigned char last = info->imageData[bytes - 1];
        (void)last;
    }
    tgaDestroy(info);
    return 0;
}
