#pragma once
// The byte buffer of the game-server protocol: writes append big-endian fields at the end, reads
// consume them from a separate read position, so one buffer can be written and read back.

#include "base/LKObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lark {

// Reverse the byte order unconditionally.
uint16_t SwapInt16(uint16_t value);
uint32_t SwapInt32(uint32_t value);
uint64_t SwapInt64(uint64_t value);

class SerBuffer : public LKObject {
public:
    // The largest block or frame: lengths travel as 16-bit values.
    static constexpr unsigned int kMaxBlock = 65535;

    SerBuffer();
    ~SerBuffer() override;

    bool WriteUINT8(unsigned char value);
    bool WriteUINT16(unsigned short value);
    bool WriteUINT32(unsigned int value);
    bool WriteUINT64(unsigned long long value);
    // A 16-bit length, then the bytes. A block over kMaxBlock bytes is refused (false, nothing written).
    bool Write(const void* data, unsigned int length);
    // Opens a frame with a two-byte placeholder.
    bool WriteBegin();
    // Stores the whole length in the first two bytes. False, nothing changed, below two bytes or above
    // kMaxBlock.
    bool WriteEnd();

    // Each read takes its bytes only when all of them remain; otherwise it returns false and changes
    // neither the destination nor the read position.
    bool ReadUINT8(void* value);
    bool ReadUINT16(void* value);
    bool ReadUINT32(void* value);
    bool ReadUINT64(void* value);
    bool Read(void* data, unsigned int length);
    // A length-prefixed text up to its first NUL; "" when the length is 0 or more than remains.
    std::string ReadString();

    // Skips never check the length; past the end every read fails until Reset.
    void SkipUINT8();
    void SkipUINT16();
    void SkipUINT32();
    void SkipUINT64();
    void SkipBYTE(unsigned short count);
    void Reset();

    // The first byte, or null when the buffer is empty.
    const char* GetData() const;
    unsigned int GetLength() const;
    unsigned int GetReadPosition() const { return m_readPosition; }
    // Bytes between the read position and the end.
    unsigned int GetRemaining() const;

private:
    void skip(unsigned int count);
    bool take(void* out, unsigned int count);

    std::vector<char> m_bytes;
    uint32_t m_readPosition;
};

} // namespace lark
