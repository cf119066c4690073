/*
 * Encodes and decodes big-endian integers and 16-bit-length-prefixed blocks in one growable byte
 * vector. Writes always append at the end, and reads advance m_readPosition, so the two never
 * disturb each other. Every read goes through take, which copies only when all wanted bytes
 * remain. Skips go through skip, which may move the position past the end. WriteEnd always stores
 * the length at offset 0, so WriteBegin must be the buffer's first write for the frame length to
 * land on its placeholder.
 */
#include "client/SerBuffer.h"

#include <cstring>
#include <limits>

namespace lark {

namespace {

// Most significant byte first: a uint16_t 0x1234 gives a shift of 8 for i=0 (0x12), then a shift
// of 0 for i=1 (0x34).
template <class T> void appendBigEndian(std::vector<char>& bytes, T value)
{
    char out[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        out[i] = static_cast<char>(value >> (8 * (sizeof(T) - 1 - i)));
    bytes.insert(bytes.end(), out, out + sizeof(T));
}

// Each byte is widened as unsigned char so one above 0x7F is not sign-extended into the higher
// bits; {0x12, 0x34} gives (0x12 << 8) | 0x34 = 0x1234.
template <class T> T readBigEndian(const char* p)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>((value << 8) | static_cast<unsigned char>(p[i]));
    return value;
}

} // namespace

uint16_t SwapInt16(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t SwapInt32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

uint64_t SwapInt64(uint64_t value)
{
    // The swapped low half becomes the high half and the swapped high half the low one.
    return (static_cast<uint64_t>(SwapInt32(static_cast<uint32_t>(value))) << 32)
        | SwapInt32(static_cast<uint32_t>(value >> 32));
}

SerBuffer::SerBuffer() : m_readPosition(0) { }

SerBuffer::~SerBuffer() = default;

bool SerBuffer::WriteUINT8(unsigned char value)
{
    m_bytes.push_back(static_cast<char>(value));
    return true;
}

bool SerBuffer::WriteUINT16(unsigned short value)
{
    appendBigEndian<uint16_t>(m_bytes, value);
    return true;
}

bool SerBuffer::WriteUINT32(unsigned int value)
{
    appendBigEndian<uint32_t>(m_bytes, value);
    return true;
}

bool SerBuffer::WriteUINT64(unsigned long long value)
{
    appendBigEndian<uint64_t>(m_bytes, value);
    return true;
}

bool SerBuffer::Write(const void* data, unsigned int length)
{
    // The prefix holds 16 bits: a longer block would desynchronise every field after it.
    if (length > kMaxBlock || (length > 0 && !data))
        return false;
    // The check above keeps length within 16 bits, so this cast loses nothing.
    appendBigEndian<uint16_t>(m_bytes, static_cast<uint16_t>(length));
    const char* p = static_cast<const char*>(data);
    if (length > 0)
        m_bytes.insert(m_bytes.end(), p, p + length);
    return true;
}

bool SerBuffer::WriteBegin()
{
    // Two bytes that WriteEnd later overwrites with the frame length.
    m_bytes.push_back(0x01);
    m_bytes.push_back(0x00);
    return true;
}

bool SerBuffer::WriteEnd()
{
    // Without a placeholder there is no frame to close, and a longer frame cannot state its length.
    if (m_bytes.size() < 2 || m_bytes.size() > kMaxBlock)
        return false;
    // The stored length counts the two length bytes too: the placeholder plus one UINT32 stores 6,
    // as 0x00 0x06.
    m_bytes[0] = static_cast<char>(m_bytes.size() >> 8);
    m_bytes[1] = static_cast<char>(m_bytes.size() & 0xFF);
    return true;
}

unsigned int SerBuffer::GetRemaining() const
{
    // A skip can leave the read position beyond the end, so the difference is taken only when it
    // is positive.
    return m_readPosition < m_bytes.size() ? static_cast<unsigned int>(m_bytes.size() - m_readPosition) : 0;
}

bool SerBuffer::take(void* out, unsigned int count)
{
    if (count > GetRemaining())
        return false;
    if (count > 0)
        std::memcpy(out, m_bytes.data() + m_readPosition, count);
    m_readPosition += count;
    return true;
}

bool SerBuffer::ReadUINT8(void* value)
{
    return take(value, 1);
}

bool SerBuffer::ReadUINT16(void* value)
{
    char raw[2];
    if (!take(raw, sizeof(raw)))
        return false;
    uint16_t v = readBigEndian<uint16_t>(raw);
    // Copied bytewise, so the destination needs no alignment, but it must hold two bytes.
    std::memcpy(value, &v, sizeof(v));
    return true;
}

bool SerBuffer::ReadUINT32(void* value)
{
    char raw[4];
    if (!take(raw, sizeof(raw)))
        return false;
    uint32_t v = readBigEndian<uint32_t>(raw);
    std::memcpy(value, &v, sizeof(v));
    return true;
}

bool SerBuffer::ReadUINT64(void* value)
{
    char raw[8];
    if (!take(raw, sizeof(raw)))
        return false;
    uint64_t v = readBigEndian<uint64_t>(raw);
    std::memcpy(value, &v, sizeof(v));
    return true;
}

bool SerBuffer::Read(void* data, unsigned int length)
{
    return take(data, length);
}

std::string SerBuffer::ReadString()
{
    uint16_t length = 0;
    // When the length is too large, the two prefix bytes stay consumed and the position rests just
    // after them.
    if (!ReadUINT16(&length) || length == 0 || length > GetRemaining())
        return std::string();
    const char* start = m_bytes.data() + m_readPosition;
    m_readPosition += length;
    // The whole block is consumed even past a NUL: a 5-byte block "ab\0cd" returns "ab" and
    // advances 5.
    const void* nul = std::memchr(start, 0, length);
    return std::string(start, nul ? static_cast<const char*>(nul) - start : length);
}

void SerBuffer::skip(unsigned int count)
{
    // Held at the top rather than wrapped round, so a buffer skipped past its end stays unreadable.
    const uint32_t room = std::numeric_limits<uint32_t>::max() - m_readPosition;
    // From position 0xFFFFFFF0, skipping 0x20 finds room 0xF and stops at 0xFFFFFFFF.
    m_readPosition += count < room ? count : room;
}

void SerBuffer::SkipUINT8()
{
    skip(1);
}

void SerBuffer::SkipUINT16()
{
    skip(2);
}

void SerBuffer::SkipUINT32()
{
    skip(4);
}

void SerBuffer::SkipUINT64()
{
    skip(8);
}

void SerBuffer::SkipBYTE(unsigned short count)
{
    skip(count);
}

void SerBuffer::Reset()
{
    m_readPosition = 0;
}

const char* SerBuffer::GetData() const
{
    return m_bytes.empty() ? nullptr : m_bytes.data();
}

unsigned int SerBuffer::GetLength() const
{
    return static_cast<unsigned int>(m_bytes.size());
}

} // namespace lark
