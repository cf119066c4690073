// Read and skip sequences on a serialisation buffer filled with arbitrary bytes. The first byte
// splits the input into the buffer's bytes and the operations; a plain model of the read position
// checks every result.

#include "client/SerBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // At least two bytes are needed. With size 1, size - 1 below would be zero and the modulo
    // would divide by zero.
    if (size < 2)
        return 0;
    // split falls in 1 to size - 1. For example, size 10 and data[0] 20 give 1 + 20 % 9 = 3. Bytes
    // 1 and 2 fill the buffer, and bytes 3 to 9 are operations.
    const size_t split = 1 + data[0] % (size - 1);
    lark::SerBuffer* buffer = new lark::SerBuffer();
    for (size_t i = 1; i < split; ++i)
        buffer->WriteUINT8(data[i]);
    const uint64_t length = buffer->GetLength();
    // position models the read cursor; remaining clamps to 0 once a skip has moved it past the
    // end.
    uint64_t position = 0;
    for (size_t i = split; i < size; ++i) {
        const uint8_t op = data[i];
        const uint64_t remaining = position < length ? length - position : 0;
        unsigned char out[16];
        static const unsigned widths[] = { 1, 2, 4, 8 };
        switch (op % 8) {
        case 0: case 1: case 2: case 3: {
            // op % 8 values 0 to 3 pick widths 1, 2, 4 and 8. A read must succeed exactly when
            // that many bytes remain, and only a success advances the model.
            const unsigned width = widths[op % 8];
            bool ok = false;
            switch (width) {
            case 1: ok = buffer->ReadUINT8(out); break;
            case 2: ok = buffer->ReadUINT16(out); break;
            case 4: ok = buffer->ReadUINT32(out); break;
            default: ok = buffer->ReadUINT64(out); break;
            }
            if (ok != (remaining >= width))
                abort();
            if (ok)
                position += width;
            break;
        }
        case 4: {
            // The high nibble gives a count of 0 to 15, which always fits the 16-byte out array.
            const unsigned count = op >> 4;
            const bool ok = buffer->Read(out, count);
            if (ok != (remaining >= count))
                abort();
            if (ok)
                position += count;
            break;
        }
        case 5: {
            const std::string text = buffer->ReadString();
            if (remaining >= 2) {
                // Buffer byte k is input byte data[1 + k], so the model reads the two-byte
                // big-endian length straight from the input.
                const uint8_t* at = data + 1 + position;
                const uint64_t n = static_cast<uint64_t>(at[0]) << 8 | at[1];
                position += 2;
                // A length of zero, or one longer than what follows, must give an empty string;
                // the two length bytes are consumed either way.
                if (n > 0 && n <= remaining - 2) {
                    if (text.size() > n || std::memchr(text.data(), 0, text.size()))
                        abort();
                    position += n;
                } else if (!text.empty()) {
                    abort();
                }
            } else if (!text.empty()) {
                abort();
            }
            break;
        }
        case 6: {
            const unsigned count = op >> 3;
            // count is at most 31, so count * 1000 is at most 31000 and fits the unsigned short.
            buffer->SkipBYTE(static_cast<unsigned short>(count * 1000));
            position = std::min<uint64_t>(position + count * 1000, UINT32_MAX);
            break;
        }
        default:
            buffer->Reset();
            position = 0;
            break;
        }
        if (buffer->GetReadPosition() != position)
            abort();
    }
    buffer->release();
    return 0;
}
