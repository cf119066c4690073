// LKImage's in-memory decoding: PNG, JPEG, TIFF and WebP through the system decoder, and WebP
// through its own.

#include "platform/LKImage.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0 || size > INT_MAX)
        return 0;
    void* bytes = const_cast<uint8_t*>(data);
    for (EImageFormat format : { kFmtUnKnown, kFmtWebp }) {
        LKImage image;
        if (image.initWithImageData(bytes, static_cast<int>(size), format)) {
            if (!image.getData() || image.getWidth() == 0 || image.getHeight() == 0)
                __builtin_trap();
            // The last pixel must lie inside the buffer.
            const lkColor4B last = image.getColor4B(image.getWidth(), image.getHeight());
            volatile unsigned char alpha = last.a;
            (void)alpha;
        }
    }
    return 0;
}
