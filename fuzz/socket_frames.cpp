// Frame assembly of the game-server stream on arbitrary bytes, read in pieces whose sizes the first
// byte picks. Every frame handed over must be exactly the payload its length field announced, in
// order, and a length below 2 must stop the stream.

#include "client/SocketFrameReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 64;
    const uint8_t* stream = data + 1;
    const size_t length = size - 1;
    lark::SocketFrameReader reader;
    size_t pos = 0;
    size_t frameStart = 0; // where the current frame's length field starts in the stream
    while (pos < length) {
        const size_t wanted = reader.wanted();
        if (wanted == 0 || wanted > lark::SocketFrameReader::kPieceSize)
            abort();
        const size_t n = std::min({ wanted, piece, length - pos });
        std::memcpy(reader.space(), stream + pos, n);
        pos += n;
        const lark::SocketFrameReader::Step step = reader.took(n);
        if (step == lark::SocketFrameReader::kNeedMore)
            continue;
        const size_t total = static_cast<size_t>(stream[frameStart]) << 8 | stream[frameStart + 1];
        if (step == lark::SocketFrameReader::kBadLength) {
            if (total >= 2)
                abort();
            break;
        }
        const auto& payload = reader.payload();
        if (total < 2 || payload.size() != total - 2 || frameStart + total != pos)
            abort();
        if (!payload.empty() && std::memcmp(payload.data(), stream + frameStart + 2, payload.size()) != 0)
            abort();
        lark::SocketFrameReader::protocolId(payload);
        frameStart = pos;
    }
    return 0;
}
