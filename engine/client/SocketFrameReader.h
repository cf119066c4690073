#pragma once
// Assembles game-server frames from a byte stream read in pieces: first the two bytes of the
// big-endian total length, then the payload in pieces of at most 1,024 bytes, never reading past
// the frame's end. The caller reads at most wanted() bytes into space() and reports them with took().

#include <cstddef>
#include <vector>

namespace lark {

class SocketFrameReader {
public:
    static constexpr size_t kPieceSize = 1024;

    enum Step {
        kNeedMore, // the frame is not complete yet
        kFrame, // payload() holds a whole frame's payload
        kBadLength, // the length field is below 2: the stream cannot be read further
    };

    SocketFrameReader();

    // How many bytes the next read may take, and where they go.
    size_t wanted() const;
    char* space();
    // Takes the n bytes just read into space() (n <= wanted()).
    Step took(size_t n);

    // The payload of the frame just completed; valid until the next took().
    const std::vector<char>& payload() const { return m_payload; }
    // The protocol id a server payload carries after its first byte; 0 when it is shorter than 3 bytes.
    static int protocolId(const std::vector<char>& payload);

private:
    unsigned char m_length[2];
    size_t m_lengthBytes;
    size_t m_payloadLength;
    size_t m_payloadBytes;
    bool m_complete;
    std::vector<char> m_payload;
};

} // namespace lark
