/*
 * Implements the cell parsers for each parameter type. The integer and bool parsers report a
 * constant payload size and decode their bytes big-endian through one shared helper. The string
 * parser reads its 16-bit length prefix from the buffer in getSize and cuts the payload at the
 * first NUL. Every converter returns an empty string for a null pointer or for fewer bytes than
 * the type needs, so a truncated entry yields no text.
 */
#include "client/ParamTypeCellParser.h"

#include "client/SerBuffer.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The first size bytes read big-endian; false when fewer are given.
bool bigEndian(const void* data, int count, int size, uint64_t& value)
{
    if (!data || count < size)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | p[i];
    return true;
}

} // namespace

int ParamInt8::getSize(lark::SerBuffer*)
{
    return 1;
}

std::string ParamInt8::convertToRbfString(void* data, int count)
{
    uint64_t value;
    // Going through int8_t, bytes of 0x80 and above print negative: FF gives -1.
    return bigEndian(data, count, 1, value) ? std::to_string(static_cast<int8_t>(value)) : std::string();
}

int ParamInt16::getSize(lark::SerBuffer*)
{
    return 2;
}

std::string ParamInt16::convertToRbfString(void* data, int count)
{
    uint64_t value;
    // Unlike the 8, 32 and 64-bit converters, this one casts to an unsigned type.
    return bigEndian(data, count, 2, value) ? std::to_string(static_cast<uint16_t>(value)) : std::string();
}

int ParamInt32::getSize(lark::SerBuffer*)
{
    return 4;
}

std::string ParamInt32::convertToRbfString(void* data, int count)
{
    uint64_t value;
    return bigEndian(data, count, 4, value) ? std::to_string(static_cast<int32_t>(value)) : std::string();
}

int ParamInt64::getSize(lark::SerBuffer*)
{
    return 8;
}

std::string ParamInt64::convertToRbfString(void* data, int count)
{
    uint64_t value;
    return bigEndian(data, count, 8, value) ? std::to_string(static_cast<int64_t>(value)) : std::string();
}

int ParamBool::getSize(lark::SerBuffer*)
{
    return 1;
}

std::string ParamBool::convertToRbfString(void* data, int count)
{
    uint64_t value;
    if (!bigEndian(data, count, 1, value))
        return std::string();
    return value != 0 ? "true" : "false";
}

int ParamString::getSize(lark::SerBuffer* buffer)
{
    uint16_t length = 0;
    // A failed read reports a zero-length payload. A successful read has already moved the buffer
    // past the prefix, so getSize must come before the payload is read.
    if (!buffer || !buffer->ReadUINT16(&length))
        return 0;
    return length;
}

std::string ParamString::convertToRbfString(void* data, int count)
{
    if (!data || count <= 0)
        return std::string();
    const char* text = static_cast<const char*>(data);
    const void* nul = std::memchr(text, 0, static_cast<size_t>(count));
    // Without a NUL all count bytes are kept; with one, "ab\0c" gives "ab".
    return std::string(text, nul ? static_cast<const char*>(nul) - text : count);
}
