// What a web socket client does with received bytes. The first byte is a cap and a chunk size; the
// rest is read three ways.
// 1. Receive assembly on chunked frames: each record is a header byte (bit 0 final frame, bit 1
//    binary, bits 2-7 the chunk count) and a frame length byte, then the frame's bytes, handed over in
//    that many chunks. Every message handed over must be exactly the bytes of its frames, text must end
//    in a zero byte, a message over the cap must be refused, and a text message must be refused as soon
//    as it cannot be UTF-8, judged here by code points.
// 2. The server's handshake reply: read at once and byte by byte, with the same verdict, the same
//    length of the head and the same protocol.
// 3. The frames after an accepted reply (or the whole rest): read at once, in chunks of the first
//    byte's size and byte by byte, with the same messages, pings, close and verdict; control payloads
//    of at most 125 bytes, a close code a server may send and a close reason that is UTF-8.

#include "net/WebSocketFrames.h"
#include "net/WebSocketReceiver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum class Text { kWhole, kCut, kBad };

// Decodes each character and judges its code point: no overlong form, surrogate or code point past
// U+10FFFF. A character cut by the end is kCut when some continuation could still make it valid.
Text judgeText(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t more;
        uint32_t point;
        if ((lead & 0xE0) == 0xC0) {
            more = 1;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3;
            point = lead & 0x07;
        } else {
            return Text::kBad;
        }
        const uint32_t smallest = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        size_t got = 0;
        while (got < more && i + 1 + got < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + 1 + got]);
            if ((next & 0xC0) != 0x80)
                return Text::kBad;
            point = (point << 6) | (next & 0x3F);
            ++got;
        }
        const unsigned missing = static_cast<unsigned>(6 * (more - got));
        const uint32_t low = point << missing;
        const uint32_t high = low | ((1u << missing) - 1);
        if (high < smallest || low > 0x10FFFF || (low >= 0xD800 && high <= 0xDFFF))
            return Text::kBad;
        if (got < more)
            return Text::kCut;
        i += 1 + more;
    }
    return Text::kWhole;
}

using lark::extension::WebSocketFrameReader;
using lark::extension::WebSocketHandshake;

class FrameLog : public WebSocketFrameReader::Sink {
public:
    int onData(
        const char* bytes, size_t length, uint64_t remainingInFrame, bool finalFrame, bool binary) override
    {
        if (remainingInFrame > (uint64_t(1) << 63))
            abort();
        message.append(bytes, length);
        if (remainingInFrame == 0 && finalFrame) {
            events.push_back((binary ? "binary:" : "text:") + message);
            message.clear();
        }
        return 0;
    }
    int onPing(const std::string& payload) override
    {
        if (payload.size() > 125)
            abort();
        events.push_back("ping:" + payload);
        return 0;
    }
    int onClose(int code, const std::string& reason) override
    {
        if ((code && !WebSocketFrameReader::isCloseCodeAllowed(code)) || (!code && !reason.empty())
            || reason.size() > 123 || judgeText(reason) != Text::kWhole)
            abort();
        events.push_back("close:" + std::to_string(code) + ":" + reason);
        return 0;
    }

    std::vector<std::string> events;
    std::string message;
};

struct FramesRead {
    int code;
    std::vector<std::string> events;
    std::string partial;

    bool operator==(const FramesRead& other) const
    {
        return code == other.code && events == other.events && partial == other.partial;
    }
};

FramesRead readFrames(const char* bytes, size_t size, size_t chunk)
{
    WebSocketFrameReader reader;
    FrameLog log;
    int code = 0;
    for (size_t at = 0; at < size && !code; at += chunk)
        code = reader.read(bytes + at, std::min(chunk, size - at), log);
    if (!code && log.events.size() && log.events.back().compare(0, 6, "close:") == 0 && !reader.stopped())
        abort();
    return { code, log.events, log.message };
}

void readStream(const char* bytes, size_t size, size_t chunk)
{
    static const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
    WebSocketHandshake whole(key, { "chat", "superchat" });
    size_t used = 0;
    const WebSocketHandshake::Result result = whole.read(bytes, size, &used);
    WebSocketHandshake bytewise(key, { "chat", "superchat" });
    WebSocketHandshake::Result last = WebSocketHandshake::kPending;
    size_t at = 0;
    size_t usedLast = 0;
    while (at < size && last == WebSocketHandshake::kPending)
        last = bytewise.read(bytes + at++, 1, &usedLast);
    if (last != result || whole.protocol() != bytewise.protocol() || whole.why() != bytewise.why())
        abort();
    if (result == WebSocketHandshake::kAccepted && (at != used || usedLast != 1))
        abort();
    if (result == WebSocketHandshake::kAccepted) {
        bytes += used;
        size -= used;
    }
    const FramesRead once = readFrames(bytes, size, size ? size : 1);
    if (!(readFrames(bytes, size, chunk) == once) || !(readFrames(bytes, size, 1) == once))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    readStream(reinterpret_cast<const char*>(data + 1), size - 1, 1 + data[0] % 13);
    const size_t cap = 1 + data[0] % 200;
    lark::extension::WebSocketReceiver receiver(cap);
    std::string expected;
    bool started = false;
    bool binaryMessage = false;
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
            if (!started)
                binaryMessage = binary; // a message's kind is its first chunk's
            started = true;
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
            const Text text = binaryMessage ? Text::kWhole : judgeText(expected);
            if (text == Text::kBad || (complete && text == Text::kCut)) {
                if (result != lark::extension::WebSocketReceiver::kBadText)
                    abort();
                overflowed = true; // dropped: the rest of this message's chunks start afresh
                break;
            }
            if (result == lark::extension::WebSocketReceiver::kBadText)
                abort();
            if ((result == lark::extension::WebSocketReceiver::kComplete) != complete)
                abort();
            if (complete) {
                size_t got = 0;
                bool gotBinary = false;
                std::unique_ptr<char[]> bytes(receiver.take(&got, &gotBinary));
                if (got != expected.size() || std::memcmp(bytes.get(), expected.data(), got) != 0)
                    abort();
                if (gotBinary != binaryMessage || (!gotBinary && bytes[got] != '\0'))
                    abort();
                expected.clear();
                started = false;
            }
        }
        if (overflowed) {
            overflowed = false;
            expected.clear();
            started = false;
        }
    }
    return 0;
}
