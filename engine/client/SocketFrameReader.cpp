/*
 * Keeps one frame's progress between reads: the length field fills first, its value sizes the
 * payload, and the completion flag makes the next took() reset everything, so the finished payload
 * stays readable until the following read is reported.
 */
#include "client/SocketFrameReader.h"

#include <algorithm>

namespace lark {

SocketFrameReader::SocketFrameReader()
    : m_length { 0, 0 }, m_lengthBytes(0), m_payloadLength(0), m_payloadBytes(0), m_complete(false)
{
}

size_t SocketFrameReader::wanted() const
{
    // After a whole frame, the next read is a fresh two-byte length field written from its start.
    if (m_lengthBytes < 2 || m_complete)
        return m_complete ? 2 : 2 - m_lengthBytes;
    return std::min(kPieceSize, m_payloadLength - m_payloadBytes);
}

char* SocketFrameReader::space()
{
    if (m_complete || m_lengthBytes < 2)
        return reinterpret_cast<char*>(m_length) + (m_complete ? 0 : m_lengthBytes);
    return m_payload.data() + m_payloadBytes;
}

SocketFrameReader::Step SocketFrameReader::took(size_t n)
{
    if (m_complete) {
        // The previous frame was handed over: this read started the next length field.
        m_complete = false;
        m_lengthBytes = 0;
        m_payloadBytes = 0;
        m_payload.clear();
    }
    if (m_lengthBytes < 2) {
        m_lengthBytes += std::min(n, 2 - m_lengthBytes);
        if (m_lengthBytes < 2)
            return kNeedMore;
        // Big-endian and counting its own two bytes: 0x01 0x04 gives 260, so 258 payload bytes
        // follow; a total of exactly 2 gives an empty payload and an immediate kFrame.
        const size_t total = static_cast<size_t>(m_length[0]) << 8 | m_length[1];
        if (total < 2)
            return kBadLength;
        m_payloadLength = total - 2;
        m_payload.resize(m_payloadLength);
    } else {
        m_payloadBytes += std::min(n, m_payloadLength - m_payloadBytes);
    }
    if (m_payloadBytes < m_payloadLength)
        return kNeedMore;
    m_complete = true;
    return kFrame;
}

// Bytes 1 and 2, big-endian: a payload starting 0x07 0x00 0x2A gives 42.
int SocketFrameReader::protocolId(const std::vector<char>& payload)
{
    if (payload.size() < 3)
        return 0;
    return static_cast<unsigned char>(payload[1]) << 8 | static_cast<unsigned char>(payload[2]);
}

} // namespace lark
