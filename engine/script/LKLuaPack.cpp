// Binary string packing for scripts: string.pack(format, ...) and string.unpack(s, format [, init]).
//
// Format letters: "<" little endian, ">" big endian, "=" native order; "c"/"b" signed/unsigned char,
// "h"/"H" short, "i"/"I" int, "l"/"L" long, "f" float, "d" double, "n" Lua number; strings: "z"
// zero-terminated, "p" after a one-byte length, "P" after a two-byte length, "a" after a size_t
// length, "A" as it is. A count after a letter repeats it; after "A" in unpack it is the length.
// unpack returns the position after the last value read, then the values; it stops early when the
// data runs out.

#include "script/LKLuaExtensions.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <lauxlib.h>
#include <limits>
#include <lua.h>

namespace lark {

namespace {

bool nativeLittleEndian()
{
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Order of the bytes as written, given the wanted order.
void orderBytes(unsigned char* bytes, size_t size, bool little)
{
    if (little == nativeLittleEndian())
        return;
    for (size_t i = 0; i < size / 2; ++i) {
        unsigned char swap = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = swap;
    }
}

// The two's complement bits of a number, without undefined conversions for values out of range.
uint64_t integerBits(lua_Number value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 0)
        return value < 18446744073709551616.0 ? static_cast<uint64_t>(value) : UINT64_MAX;
    if (value >= -9223372036854775808.0)
        return static_cast<uint64_t>(static_cast<int64_t>(value));
    return static_cast<uint64_t>(INT64_MIN);
}

template <typename T> void packInteger(luaL_Buffer* buffer, lua_Number value, bool little)
{
    T narrow = static_cast<T>(integerBits(value));
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &narrow, sizeof(T));
    orderBytes(bytes, sizeof(T), little);
    luaL_addlstring(buffer, reinterpret_cast<const char*>(bytes), sizeof(T));
}

template <typename T> void packFloat(luaL_Buffer* buffer, lua_Number value, bool little)
{
    // Out of the type's range the conversion is undefined: such values become infinities.
    if (value > std::numeric_limits<T>::max())
        value = HUGE_VAL;
    else if (value < -std::numeric_limits<T>::max())
        value = -HUGE_VAL;
    T narrow = static_cast<T>(value);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &narrow, sizeof(T));
    orderBytes(bytes, sizeof(T), little);
    luaL_addlstring(buffer, reinterpret_cast<const char*>(bytes), sizeof(T));
}

template <typename T> void packLength(lua_State* L, luaL_Buffer* buffer, size_t length, bool little)
{
    if (static_cast<uint64_t>(length) > static_cast<uint64_t>(static_cast<T>(~static_cast<T>(0))))
        luaL_error(L, "string too long to pack");
    packInteger<T>(buffer, static_cast<lua_Number>(length), little);
}

// Reads a repeat count; 1 when none is written. Stops growing at a sane bound.
size_t readCount(const char*& format, bool* given)
{
    size_t count = 0;
    *given = false;
    while (std::isdigit(static_cast<unsigned char>(*format))) {
        *given = true;
        if (count < 100000000)
            count = count * 10 + static_cast<size_t>(*format - '0');
        ++format;
    }
    return *given ? count : 1;
}

int pack(lua_State* L)
{
    const char* format = luaL_checkstring(L, 1);
    int argument = 2;
    bool little = nativeLittleEndian();
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    while (*format) {
        char letter = *format++;
        bool given = false;
        size_t count = readCount(format, &given);
        switch (letter) {
        case '<':
            little = true;
            continue;
        case '>':
            little = false;
            continue;
        case '=':
            little = nativeLittleEndian();
            continue;
        case ' ':
            continue;
        default:
            break;
        }
        for (size_t i = 0; i < count; ++i, ++argument) {
            switch (letter) {
            case 'c':
            case 'b':
                packInteger<uint8_t>(&buffer, luaL_checknumber(L, argument), little);
                break;
            case 'h':
            case 'H':
                packInteger<uint16_t>(&buffer, luaL_checknumber(L, argument), little);
                break;
            case 'i':
            case 'I':
                packInteger<uint32_t>(&buffer, luaL_checknumber(L, argument), little);
                break;
            case 'l':
            case 'L':
                packInteger<uint64_t>(&buffer, luaL_checknumber(L, argument), little);
                break;
            case 'f':
                packFloat<float>(&buffer, luaL_checknumber(L, argument), little);
                break;
            case 'd':
            case 'n':
                packFloat<double>(&buffer, luaL_checknumber(L, argument), little);
                break;
            case 'z':
            case 'p':
            case 'P':
            case 'a':
            case 'A': {
                size_t length = 0;
                const char* text = luaL_checklstring(L, argument, &length);
                if (letter == 'p')
                    packLength<uint8_t>(L, &buffer, length, little);
                else if (letter == 'P')
                    packLength<uint16_t>(L, &buffer, length, little);
                else if (letter == 'a')
                    packLength<uint64_t>(L, &buffer, length, little);
                luaL_addlstring(&buffer, text, length);
                if (letter == 'z')
                    luaL_addchar(&buffer, '\0');
                break;
            }
            default:
                return luaL_error(L, "bad format letter '%c'", letter);
            }
        }
    }
    luaL_pushresult(&buffer);
    return 1;
}

template <typename T> bool unpackRaw(const char* data, size_t length, size_t& position, bool little, T* value)
{
    if (length - position < sizeof(T))
        return false;
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, data + position, sizeof(T));
    orderBytes(bytes, sizeof(T), little);
    std::memcpy(value, bytes, sizeof(T));
    position += sizeof(T);
    return true;
}

template <typename T>
bool unpackNumber(lua_State* L, const char* data, size_t length, size_t& position, bool little)
{
    T value;
    if (!unpackRaw(data, length, position, little, &value))
        return false;
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return true;
}

// Reads a string whose length comes first as a T.
template <typename T>
bool unpackCounted(lua_State* L, const char* data, size_t length, size_t& position, bool little)
{
    size_t start = position;
    T size;
    if (!unpackRaw(data, length, position, little, &size))
        return false;
    if (length - position < static_cast<uint64_t>(size)) {
        position = start;
        return false;
    }
    lua_pushlstring(L, data + position, static_cast<size_t>(size));
    position += static_cast<size_t>(size);
    return true;
}

int unpack(lua_State* L)
{
    size_t length = 0;
    const char* data = luaL_checklstring(L, 1, &length);
    const char* format = luaL_checkstring(L, 2);
    lua_Number init = luaL_optnumber(L, 3, 1);
    size_t position = 0;
    if (init > 1)
        position = init > static_cast<lua_Number>(length) ? length : static_cast<size_t>(init) - 1;
    bool little = nativeLittleEndian();
    int values = 0;
    lua_settop(L, 2);
    lua_pushnil(L); // the next position goes here
    bool more = true;
    while (*format && more) {
        char letter = *format++;
        bool given = false;
        size_t count = readCount(format, &given);
        switch (letter) {
        case '<':
            little = true;
            continue;
        case '>':
            little = false;
            continue;
        case '=':
            little = nativeLittleEndian();
            continue;
        case ' ':
            continue;
        case 'A': {
            size_t size = given ? count : length - position;
            if (length - position < size) {
                more = false;
                continue;
            }
            luaL_checkstack(L, 1, "too many results");
            lua_pushlstring(L, data + position, size);
            position += size;
            ++values;
            continue;
        }
        default:
            break;
        }
        for (size_t i = 0; i < count && more; ++i) {
            luaL_checkstack(L, 1, "too many results");
            switch (letter) {
            case 'c':
                more = unpackNumber<int8_t>(L, data, length, position, little);
                break;
            case 'b':
                more = unpackNumber<uint8_t>(L, data, length, position, little);
                break;
            case 'h':
                more = unpackNumber<int16_t>(L, data, length, position, little);
                break;
            case 'H':
                more = unpackNumber<uint16_t>(L, data, length, position, little);
                break;
            case 'i':
                more = unpackNumber<int32_t>(L, data, length, position, little);
                break;
            case 'I':
                more = unpackNumber<uint32_t>(L, data, length, position, little);
                break;
            case 'l':
                more = unpackNumber<int64_t>(L, data, length, position, little);
                break;
            case 'L':
                more = unpackNumber<uint64_t>(L, data, length, position, little);
                break;
            case 'f':
                more = unpackNumber<float>(L, data, length, position, little);
                break;
            case 'd':
            case 'n':
                more = unpackNumber<double>(L, data, length, position, little);
                break;
            case 'p':
                more = unpackCounted<uint8_t>(L, data, length, position, little);
                break;
            case 'P':
                more = unpackCounted<uint16_t>(L, data, length, position, little);
                break;
            case 'a':
                more = unpackCounted<uint64_t>(L, data, length, position, little);
                break;
            case 'z': {
                const void* end = std::memchr(data + position, '\0', length - position);
                if (!end) {
                    more = false;
                    break;
                }
                size_t size = static_cast<size_t>(static_cast<const char*>(end) - (data + position));
                lua_pushlstring(L, data + position, size);
                position += size + 1;
                break;
            }
            default:
                return luaL_error(L, "bad format letter '%c'", letter);
            }
            if (more)
                ++values;
        }
    }
    lua_pushnumber(L, static_cast<lua_Number>(position + 1));
    lua_replace(L, 3);
    return values + 1;
}

} // namespace

/* lbind
# Binary string packing; require("pack") puts both functions in the string table and gives that table.
# Formats: "<" little endian, ">" big endian, "=" native order; "c"/"b" signed/unsigned char, "h"/"H"
# short, "i"/"I" int, "l"/"L" long, "f" float, "d" double, "n" Lua number; strings: "z" zero-ended,
# "p" after a one-byte length, "P" after a two-byte length, "a" after a size_t length, "A" as it is. A
# count after a letter repeats it; after "A" in unpack it is the length.
module pack
    pack(string format, any ...) -> string
    unpack(string data, string format, number init = 1) -> number next, any ...
        # the position after the last value read, then the values; stops early when the data runs out
*/

int luaopen_pack(lua_State* L)
{
    static const luaL_Reg functions[] = { { "pack", pack }, { "unpack", unpack }, { nullptr, nullptr } };
    luaL_register(L, "string", functions);
    return 1;
}

} // namespace lark
