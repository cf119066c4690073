// Receive assembly on chunked frames. The input describes a stream: each record is a header byte
// (bit 0 final frame, bit 1 binary, bits 2-7 the chunk count) and a frame length byte, then the
// frame's bytes, handed over in that many chunks. Every message handed over must be exactly the
// bytes of its frames, text must end in a zero byte, and a message over the cap must be refused.

#include "net/WebSocketReceiver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t cap = 1 + data[0] % 200;
    lark::extension::WebSocketReceiver receiver(cap);
    std::string expected;
    bool overflowed = false;
    size_t pos = 1;
    while (pos + 2 <= size) {
        const bool final = data[pos] & 1;
        const bool binary = data[pos] & 2;
        const size_t chunks = 1 + (data[pos] >> 2);
        const size_t length = std::min<size_t>(data[pos + 1], size - pos - 2);
        pos += 2;
        const char* frame = reinterpret_cast<const char*>(data + pos);
        pos += length;
        size_t done = 0;
        for (size_t i = 0; i < chunks && !overflowed; ++i) {
            const size_t piece = i + 1 == chunks ? length - done : std::min(length - done, length / chunks);
            done += piece;
            const auto result = receiver.add(frame + done - piece, piece, length - done, final, binary);
            if (expected.size() + piece > cap) {
                if (result != lark::extension::WebSocketReceiver::kTooLarge)
                    abort();
                overflowed = true;
                break;
            }
            expected.append(frame + done - piece, piece);
            if (result == lark::extension::WebSocketReceiver::kTooLarge)
                abort();
            const bool complete = final && done == length;
            if ((result == lark::extension::WebSocketReceiver::kComplete) != complete)
                abort();
            if (complete) {
                size_t got = 0;
                bool gotBinary = false;
                std::unique_ptr<char[]> bytes(receiver.take(&got, &gotBinary));
                if (got != expected.size() || std::memcmp(bytes.get(), expected.data(), got) != 0)
                    abort();
                if (!gotBinary && bytes[got] != '\0')
                    abort();
                expected.clear();
            }
        }
        if (overflowed) {
            overflowed = false;
            expected.clear();
        }
    }
    return 0;
}
