/*
 * Implements a JSON encoder and decoder for Lua as a module whose functions share one JsonConfig
 * userdata through their first upvalue. Encoding walks a Lua value recursively into a growable
 * JsonBuffer and picks array or object form for each table from its keys. Decoding tokenizes the
 * text with the config's character-class table and builds tables on the Lua stack by recursive
 * descent, unescaping strings into one scratch area sized to the input. Numbers go through
 * locale-independent helpers, so '.' is the point written and read. The safe form wraps encode and
 * decode so they return nil and a message instead of raising.
 */
#include "script/LKLuaJson.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <lauxlib.h>
#include <lua.h>
#include <new>
#include <strings.h>

namespace lark {

namespace {

// Registry name of the config userdata's metatable. luaL_newmetatable creates it once per Lua
// state, so every module opened in that state shares the same __gc.
const char* const kConfigMeta = "json.config";

// ---- Growable string buffer ----

struct JsonBuffer {
    // Heap bytes with no terminator; length counts the bytes in use and capacity the bytes
    // allocated.
    char* data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

// An allocation failure ends the process instead of raising a Lua error.
[[noreturn]] void bufferOutOfMemory()
{
    std::fputs("Out of memory\n", stderr);
    std::exit(-1);
}

// Grows the buffer so that length + extra stays strictly below capacity. A first allocation takes
// at least 1023 bytes, and capacity then doubles until it exceeds the need. For example, an empty
// buffer with extra 5 gets 1023 bytes; at capacity 1023 a need of 1500 grows it to 2046.
void bufferReserve(JsonBuffer& buffer, size_t extra)
{
    size_t needed = buffer.length + extra;
    if (needed < buffer.capacity)
        return;
    size_t capacity = buffer.capacity;
    if (capacity == 0)
        capacity = needed + 1 > 1023 ? needed + 1 : 1023;
    while (capacity <= needed)
        capacity *= 2;
    char* grown = static_cast<char*>(std::realloc(buffer.data, capacity));
    if (!grown)
        bufferOutOfMemory();
    buffer.data = grown;
    buffer.capacity = capacity;
}

void bufferAppend(JsonBuffer& buffer, const char* text, size_t length)
{
    bufferReserve(buffer, length);
    std::memcpy(buffer.data + buffer.length, text, length);
    buffer.length += length;
}

void bufferAppend(JsonBuffer& buffer, const char* text)
{
    bufferAppend(buffer, text, std::strlen(text));
}

void bufferAppend(JsonBuffer& buffer, char c)
{
    bufferReserve(buffer, 1);
    buffer.data[buffer.length++] = c;
}

// Resetting to a default JsonBuffer leaves data null and both sizes zero, so the buffer can be
// reused or freed again.
void bufferFree(JsonBuffer& buffer)
{
    std::free(buffer.data);
    buffer = JsonBuffer();
}

// ---- Locale-independent numbers ----

char localePoint()
{
    // Finds the C library's current decimal point by printing 0.5: a three-character result such
    // as "0,5" gives ','. Any other shape aborts, because the number helpers assume the point is
    // one byte.
    char text[8];
    int written = std::snprintf(text, sizeof(text), "%g", 0.5);
    if (written != 3 || text[0] != '0' || text[2] != '5') {
        std::fputs("Error: wide characters found or printf() bug.", stderr);
        std::abort();
    }
    return text[1];
}

bool isNumberChar(char c)
{
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')
        return true;
    // Digits, signs, '.', and the letters a to y in either case (| 0x20 folds upper case) are
    // accepted. This covers exponents, hex digits and the words inf and nan, and only bounds the
    // copy that strtod then reads.
    char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'y';
}

// When the locale's point is not '.', the number's characters are copied into a terminated buffer
// (on the stack up to 31 characters, otherwise on the heap). The first '.' is swapped for the
// locale point before strtod reads the copy, and end is mapped back onto the original text by the
// same offset. Example: with locale ',' and text "1.5]", the copy "1,5" is read for 3 characters,
// so *end points at ']'.
double parseNumber(const char* text, char** end, char point)
{
    if (point == '.')
        return std::strtod(text, end);

    size_t length = 0;
    while (isNumberChar(text[length]))
        ++length;
    char local[32];
    char* copy = local;
    if (length + 1 > sizeof(local)) {
        copy = static_cast<char*>(std::malloc(length + 1));
        if (!copy) {
            std::fputs("Out of memory", stderr);
            std::abort();
        }
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    if (char* dot = std::strchr(copy, '.'))
        *dot = point;
    char* copyEnd = nullptr;
    double value = std::strtod(copy, &copyEnd);
    *end = const_cast<char*>(text) + (copyEnd - copy);
    if (copy != local)
        std::free(copy);
    return value;
}

// Formats like "%.<precision>g" with "." as the point; returns the length.
int formatNumber(char* out, size_t size, double value, int precision, char point)
{
    int length = std::snprintf(out, size, "%.*g", precision, value);
    // Only the locale's point is replaced, so "0,5" turns back into "0.5".
    if (point != '.') {
        for (int i = 0; i < length; ++i)
            if (out[i] == point)
                out[i] = '.';
    }
    return length;
}

// ---- Configuration ----

enum TokenKind {
    T_OBJ_BEGIN,
    T_OBJ_END,
    T_ARR_BEGIN,
    T_ARR_END,
    T_STRING,
    T_NUMBER,
    T_BOOLEAN,
    T_NULL,
    T_COLON,
    T_COMMA,
    T_END,
    T_WHITESPACE,
    T_ERROR,
    T_UNKNOWN,
};

// decodeError indexes this by TokenKind, so its order must follow the enum.
const char* const kTokenNames[]
    = { "T_OBJ_BEGIN", "T_OBJ_END", "T_ARR_BEGIN", "T_ARR_END", "T_STRING", "T_NUMBER", "T_BOOLEAN", "T_NULL",
          "T_COLON", "T_COMMA", "T_END", "T_WHITESPACE", "T_ERROR", "T_UNKNOWN" };

// Settings of encode_invalid_numbers: raise an error, write NaN and Infinity as they are, or write
// null.
enum InvalidNumbers { kInvalidOff, kInvalidOn, kInvalidNull };

// One per opened module, stored in a Lua userdata. charClass and escapes drive the decoder, and
// encodeBuffer is reused across encode calls while keepBuffer is on. The other fields are the
// values that the option functions read and change.
struct JsonConfig {
    unsigned char charClass[256];
    char escapes[256];
    JsonBuffer encodeBuffer;
    char point;

    // sparseRatio and sparseSafe feed arrayLength's test for arrays with too many holes.
    bool sparseConvert = false;
    int sparseRatio = 2;
    int sparseSafe = 10;
    int encodeMaxDepth = 1000;
    int decodeMaxDepth = 1000;
    // Significant digits for %g, limited to 1..14 by encode_number_precision.
    int precision = 14;
    bool keepBuffer = true;
    int encodeInvalid = kInvalidOff;
    bool decodeInvalid = true;
    bool decodeLuaNil = true;
};

// Bytes not listed below classify as T_ERROR. The terminating zero of the Lua string classifies as
// T_END, so decoding treats the first zero byte as the end of the text.
void initConfig(JsonConfig& config)
{
    for (unsigned char& kind : config.charClass)
        kind = T_ERROR;
    config.charClass[static_cast<unsigned char>('{')] = T_OBJ_BEGIN;
    config.charClass[static_cast<unsigned char>('}')] = T_OBJ_END;
    config.charClass[static_cast<unsigned char>('[')] = T_ARR_BEGIN;
    config.charClass[static_cast<unsigned char>(']')] = T_ARR_END;
    config.charClass[static_cast<unsigned char>(',')] = T_COMMA;
    config.charClass[static_cast<unsigned char>(':')] = T_COLON;
    config.charClass[0] = T_END;
    for (char c : { ' ', '\t', '\n', '\r' })
        config.charClass[static_cast<unsigned char>(c)] = T_WHITESPACE;
    // Tokens that need a closer look.
    for (char c : { '"', '-', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 't', 'f', 'n' })
        config.charClass[static_cast<unsigned char>(c)] = T_UNKNOWN;

    // Maps the character after a backslash to its decoded byte, where zero marks an escape the
    // decoder refuses. 'u' stays zero because readString handles it before this lookup.
    std::memset(config.escapes, 0, sizeof(config.escapes));
    config.escapes[static_cast<unsigned char>('"')] = '"';
    config.escapes[static_cast<unsigned char>('\\')] = '\\';
    config.escapes[static_cast<unsigned char>('/')] = '/';
    config.escapes[static_cast<unsigned char>('b')] = '\b';
    config.escapes[static_cast<unsigned char>('f')] = '\f';
    config.escapes[static_cast<unsigned char>('n')] = '\n';
    config.escapes[static_cast<unsigned char>('r')] = '\r';
    config.escapes[static_cast<unsigned char>('t')] = '\t';
    // The point is read once per config, so the number helpers keep the locale that was in effect
    // when the module opened.
    config.point = localePoint();
}

// __gc of the config userdata: releases the kept encode buffer, which is allocated with realloc
// outside Lua's allocator.
int configCollect(lua_State* L)
{
    auto* config = static_cast<JsonConfig*>(luaL_checkudata(L, 1, kConfigMeta));
    bufferFree(config->encodeBuffer);
    return 0;
}

// Every option, encode and decode closure carries the config userdata as upvalue 1.
JsonConfig* upvalueConfig(lua_State* L)
{
    return static_cast<JsonConfig*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// ---- Option functions ----

void checkArgumentCount(lua_State* L, int most)
{
    // The error names argument most + 1, the first one too many.
    luaL_argcheck(L, lua_gettop(L) <= most, most + 1, "found too many arguments");
}

// A nil or absent argument leaves the option unchanged. A boolean, or the string "off" or "on",
// sets it; anything else raises luaL_checkoption's error.
void readBoolean(lua_State* L, int index, bool* option)
{
    if (lua_isnoneornil(L, index))
        return;
    if (lua_isboolean(L, index)) {
        *option = lua_toboolean(L, index) != 0;
        return;
    }
    static const char* const names[] = { "off", "on", nullptr };
    *option = luaL_checkoption(L, index, nullptr, names) == 1;
}

void readInteger(lua_State* L, int index, int* option, int low, int high)
{
    if (lua_isnoneornil(L, index))
        return;
    lua_Number value = luaL_checknumber(L, index);
    if (!(value >= low && value <= high))
        luaL_argerror(L, index, lua_pushfstring(L, "expected integer between %d and %d", low, high));
    *option = static_cast<int>(value);
}

// Takes up to three optional arguments (convert, ratio, safe) and returns all three current values
// after any change.
int encodeSparseArray(lua_State* L)
{
    JsonConfig* config = upvalueConfig(L);
    checkArgumentCount(L, 3);
    readBoolean(L, 1, &config->sparseConvert);
    readInteger(L, 2, &config->sparseRatio, 0, INT_MAX);
    readInteger(L, 3, &config->sparseSafe, 0, INT_MAX);
    lua_pushboolean(L, config->sparseConvert);
    lua_pushinteger(L, config->sparseRatio);
    lua_pushinteger(L, config->sparseSafe);
    return 3;
}

// One setter per field through a pointer to member, with the allowed range fixed as template
// arguments.
template <int JsonConfig::*Field, int Low, int High> int integerOption(lua_State* L)
{
    JsonConfig* config = upvalueConfig(L);
    checkArgumentCount(L, 1);
    readInteger(L, 1, &(config->*Field), Low, High);
    lua_pushinteger(L, config->*Field);
    return 1;
}

template <bool JsonConfig::*Field> int booleanOption(lua_State* L)
{
    JsonConfig* config = upvalueConfig(L);
    checkArgumentCount(L, 1);
    readBoolean(L, 1, &(config->*Field));
    lua_pushboolean(L, config->*Field);
    return 1;
}

// Turning keep off frees the shared buffer at once, and jsonEncode then builds each result in a
// buffer of its own.
int encodeKeepBuffer(lua_State* L)
{
    JsonConfig* config = upvalueConfig(L);
    checkArgumentCount(L, 1);
    readBoolean(L, 1, &config->keepBuffer);
    if (!config->keepBuffer)
        bufferFree(config->encodeBuffer);
    lua_pushboolean(L, config->keepBuffer);
    return 1;
}

// Booleans map to on and off. Strings choose from "off", "on" and "null", whose positions equal
// the InvalidNumbers values. The "null" setting reads back as the string "null", the other two as
// booleans.
int encodeInvalidNumbers(lua_State* L)
{
    JsonConfig* config = upvalueConfig(L);
    checkArgumentCount(L, 1);
    if (lua_isboolean(L, 1)) {
        config->encodeInvalid = lua_toboolean(L, 1) ? kInvalidOn : kInvalidOff;
    } else if (!lua_isnoneornil(L, 1)) {
        static const char* const names[] = { "off", "on", "null", nullptr };
        config->encodeInvalid = luaL_checkoption(L, 1, nullptr, names);
    }
    if (config->encodeInvalid == kInvalidNull)
        lua_pushliteral(L, "null");
    else
        lua_pushboolean(L, config->encodeInvalid == kInvalidOn);
    return 1;
}

// ---- Encoding ----

struct EscapeTable {
    char text[256][7];
};

EscapeTable makeEscapeTable()
{
    EscapeTable table {};
    for (int i = 0; i < 32; ++i)
        std::snprintf(table.text[i], sizeof(table.text[i]), "\\u%04x", i);
    std::strcpy(table.text[127], "\\u007f");
    std::strcpy(table.text[static_cast<unsigned char>('\b')], "\\b");
    std::strcpy(table.text[static_cast<unsigned char>('\t')], "\\t");
    std::strcpy(table.text[static_cast<unsigned char>('\n')], "\\n");
    std::strcpy(table.text[static_cast<unsigned char>('\f')], "\\f");
    std::strcpy(table.text[static_cast<unsigned char>('\r')], "\\r");
    std::strcpy(table.text[static_cast<unsigned char>('"')], "\\\"");
    std::strcpy(table.text[static_cast<unsigned char>('\\')], "\\\\");
    std::strcpy(table.text[static_cast<unsigned char>('/')], "\\/");
    return table;
}

// The escape of a byte, or "" when it is copied as it is.
const char* encodeEscape(unsigned char c)
{
    // Built once, on first use, as a function-local static.
    static const EscapeTable table = makeEscapeTable();
    return table.text[c];
}

struct Encoder {
    lua_State* L;
    JsonConfig* config;
    JsonBuffer* buffer;
};

[[noreturn]] void encodeError(Encoder& encoder, int index, const char* reason)
{
    luaL_error(encoder.L, "Cannot serialise %s: %s", luaL_typename(encoder.L, index), reason);
    std::abort(); // not reached: luaL_error does not return
}

// Writes straight into buffer.data after a single reservation. Bytes whose escape entry is empty,
// which includes every byte from 128 up, pass through unchanged, so UTF-8 text stays as it is.
void encodeString(Encoder& encoder, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(encoder.L, index, &length);
    JsonBuffer& buffer = *encoder.buffer;
    // Worst case six bytes a byte, plus the quotes.
    bufferReserve(buffer, length * 6 + 2);
    buffer.data[buffer.length++] = '"';
    for (size_t i = 0; i < length; ++i) {
        const char* escape = encodeEscape(static_cast<unsigned char>(text[i]));
        if (escape[0] == '\0') {
            buffer.data[buffer.length++] = text[i];
        } else {
            size_t escapeLength = std::strlen(escape);
            std::memcpy(buffer.data + buffer.length, escape, escapeLength);
            buffer.length += escapeLength;
        }
    }
    buffer.data[buffer.length++] = '"';
}

// NaN and infinities follow encode_invalid_numbers. The kInvalidOff case raises through
// encodeError, which never returns, so it cannot fall into the null case.
void encodeNumber(Encoder& encoder, int index)
{
    double value = lua_tonumber(encoder.L, index);
    if (std::isnan(value) || std::isinf(value)) {
        switch (encoder.config->encodeInvalid) {
        case kInvalidOff:
            encodeError(encoder, index, "must not be NaN or Infinity");
        case kInvalidNull:
            bufferAppend(*encoder.buffer, "null");
            return;
        default:
            bufferAppend(*encoder.buffer, std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity"));
            return;
        }
    }
    // Room enough for any %.14g result.
    char text[64];
    int length = formatNumber(text, sizeof(text), value, encoder.config->precision, encoder.config->point);
    bufferAppend(*encoder.buffer, text, static_cast<size_t>(length));
}

void encodeValue(Encoder& encoder, int index, int depth);

// The largest key when every key is a whole number from 1 up; 0 for an empty table, -1 otherwise.
// A largest key beyond the int range that the sparse rules let through (a ratio of 0, or one that
// large) makes it an object: writing that many holes would exhaust memory.
int arrayLength(Encoder& encoder, int index)
{
    lua_State* L = encoder.L;
    double largest = 0;
    double count = 0;
    // lua_next walks every pair: the value is popped at once and the key is kept for the next
    // step. A key that is not a positive whole number pops the key as well and ends the walk with
    // -1.
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            double key = lua_tonumber(L, -1);
            if (key >= 1 && std::floor(key) == key) {
                if (key > largest)
                    largest = key;
                count += 1;
                continue;
            }
        }
        lua_pop(L, 1);
        return -1;
    }
    JsonConfig* config = encoder.config;
    // The sparse test, with ratio 2 and safe 10: keys {1, 2, 30} give largest 30, which is above
    // 3*2 and above 10, so the table is refused, or returned as -1 (an object) when sparseConvert
    // is on. Keys {1, 5} pass because 5 is not above 10, and the hole then encodes as null.
    if (config->sparseRatio > 0 && largest > count * config->sparseRatio && largest > config->sparseSafe) {
        if (config->sparseConvert)
            return -1;
        encodeError(encoder, index, "excessively sparse array");
    }
    if (largest > INT_MAX)
        return -1;
    return static_cast<int>(largest);
}

void encodeTable(Encoder& encoder, int index, int depth)
{
    lua_State* L = encoder.L;
    // depth counts the tables entered so far. The check also makes sure three free Lua stack slots
    // exist before keys and values are pushed.
    ++depth;
    if (depth > encoder.config->encodeMaxDepth || !lua_checkstack(L, 3))
        luaL_error(L, "Cannot serialise, excessive nesting (%d)", depth);

    // A positive length writes an array of indices 1..length, with nil holes written as null. Both
    // 0 (an empty table) and -1 fall through to object form, so an empty table encodes as {}.
    int length = arrayLength(encoder, index);
    JsonBuffer& buffer = *encoder.buffer;
    if (length > 0) {
        bufferAppend(buffer, '[');
        for (int i = 1; i <= length; ++i) {
            if (i > 1)
                bufferAppend(buffer, ',');
            lua_rawgeti(L, index, i);
            encodeValue(encoder, lua_gettop(L), depth);
            lua_pop(L, 1);
        }
        bufferAppend(buffer, ']');
        return;
    }

    bufferAppend(buffer, '{');
    bool first = true;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (!first)
            bufferAppend(buffer, ',');
        first = false;
        int keyIndex = lua_gettop(L) - 1;
        int keyType = lua_type(L, keyIndex);
        if (keyType == LUA_TSTRING) {
            encodeString(encoder, keyIndex);
        } else if (keyType == LUA_TNUMBER) {
            bufferAppend(buffer, '"');
            encodeNumber(encoder, keyIndex);
            bufferAppend(buffer, '"');
        } else {
            encodeError(encoder, keyIndex, "table key must be a number or string");
        }
        bufferAppend(buffer, ':');
        encodeValue(encoder, lua_gettop(L), depth);
        lua_pop(L, 1);
    }
    bufferAppend(buffer, '}');
}

void encodeValue(Encoder& encoder, int index, int depth)
{
    lua_State* L = encoder.L;
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
        encodeString(encoder, index);
        return;
    case LUA_TNUMBER:
        encodeNumber(encoder, index);
        return;
    case LUA_TBOOLEAN:
        bufferAppend(*encoder.buffer, lua_toboolean(L, index) ? "true" : "false");
        return;
    case LUA_TNIL:
        bufferAppend(*encoder.buffer, "null");
        return;
    case LUA_TTABLE:
        encodeTable(encoder, index, depth);
        return;
    // A null light userdata is json.null and is written as null; any other light userdata is
    // refused.
    case LUA_TLIGHTUSERDATA:
        if (lua_touserdata(L, index) == nullptr) {
            bufferAppend(*encoder.buffer, "null");
            return;
        }
        break;
    default:
        break;
    }
    encodeError(encoder, index, "type not supported");
}

// Frees a call's own buffer however the call ends (a Lua error unwinds as an exception).
struct BufferGuard {
    JsonBuffer* owned;
    ~BufferGuard()
    {
        if (owned)
            bufferFree(*owned);
    }
};

// With keepBuffer on, the config's buffer is reused and only its length is reset, so its
// allocation survives between calls. Otherwise the guard frees a local buffer even when encoding
// raises. The result is copied into a new Lua string either way.
int jsonEncode(lua_State* L)
{
    luaL_argcheck(L, lua_gettop(L) == 1, 1, "expected 1 argument");
    JsonConfig* config = upvalueConfig(L);
    JsonBuffer local;
    BufferGuard guard { nullptr };
    JsonBuffer* buffer = &config->encodeBuffer;
    if (!config->keepBuffer) {
        buffer = &local;
        guard.owned = &local;
    }
    buffer->length = 0;
    Encoder encoder { L, config, buffer };
    encodeValue(encoder, 1, 0);
    lua_pushlstring(L, buffer->data ? buffer->data : "", buffer->length);
    return 1;
}

// ---- Decoding ----

struct Token {
    // kind is a TokenKind, index is the byte offset where the token starts, and error is the
    // message used when kind is T_ERROR.
    int kind;
    size_t index;
    const char* error;
};

// ptr is the read position in data, scratch is the buffer readString unescapes into, and depth is
// the current nesting of objects and arrays.
struct Decoder {
    lua_State* L;
    JsonConfig* config;
    const char* data;
    const char* ptr;
    char* scratch;
    int depth;
};

// Positions are reported 1-based, so a token at offset 0 is character 1.
[[noreturn]] void decodeError(Decoder& decoder, const char* expected, const Token& token)
{
    const char* found = token.kind == T_ERROR ? token.error : kTokenNames[token.kind];
    luaL_error(decoder.L, "Expected %s but found %s at character %d", expected, found,
        static_cast<int>(token.index + 1));
    std::abort(); // not reached
}

// True when the number may not be read with invalid numbers off.
bool isInvalidNumber(const char* p)
{
    // Refuses a leading '+', hex and leading zeros such as 012 (but not 0 or 0.5), and inf or nan
    // after an optional '-'. Numbers starting with any other digit pass.
    if (*p == '+')
        return true;
    if (*p == '-')
        ++p;
    if (*p == '0') {
        char next = p[1];
        if (next == 'x' || next == 'X' || (next >= '0' && next <= '9'))
            return true;
        return false;
    }
    if (*p >= '0' && *p <= '9')
        return false;
    return strncasecmp(p, "inf", 3) == 0 || strncasecmp(p, "nan", 3) == 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    char lower = static_cast<char>(c | 0x20);
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// Reads "\uXXXX" at p; the value, or -1.
long readUnicodeEscape(const char* p)
{
    // All four hex digits are needed; a short or malformed escape gives -1.
    if (p[0] != '\\' || p[1] != 'u')
        return -1;
    long value = 0;
    for (int i = 2; i < 6; ++i) {
        int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Encodes one code point as 1 to 4 UTF-8 bytes and returns the count; for example, U+00E9 becomes
// C3 A9.
int writeUtf8(char* out, unsigned long codePoint)
{
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

// Reads a string token whose opening quote is at decoder.ptr; pushes it on success.
void readString(Decoder& decoder, Token& token)
{
    // Raw bytes, control characters included, are copied as they are. Only a closing quote or the
    // end of the text stops the loop.
    const char* p = decoder.ptr + 1;
    char* out = decoder.scratch;
    for (;;) {
        char c = *p;
        if (c == '"')
            break;
        if (c == '\0') {
            token.kind = T_ERROR;
            token.error = "unexpected end of string";
            return;
        }
        if (c != '\\') {
            *out++ = c;
            ++p;
            continue;
        }
        char code = p[1];
        if (code == 'u') {
            long value = readUnicodeEscape(p);
            // A lone low surrogate is refused, and a high surrogate must be followed by a low one.
            // The pair then combines: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            if (value < 0 || (value >= 0xDC00 && value <= 0xDFFF)) {
                token.kind = T_ERROR;
                token.error = "invalid unicode escape code";
                return;
            }
            p += 6;
            if (value >= 0xD800 && value <= 0xDBFF) {
                long low = readUnicodeEscape(p);
                if (low < 0xDC00 || low > 0xDFFF) {
                    token.kind = T_ERROR;
                    token.error = "invalid unicode escape code";
                    return;
                }
                p += 6;
                value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
            }
            out += writeUtf8(out, static_cast<unsigned long>(value));
            continue;
        }
        // A backslash at the very end looks up escapes[0], which is zero, so it is refused like
        // any unknown escape.
        char escaped = decoder.config->escapes[static_cast<unsigned char>(code)];
        if (escaped == '\0') {
            token.kind = T_ERROR;
            token.error = "invalid escape code";
            return;
        }
        *out++ = escaped;
        p += 2;
    }
    // On success ptr moves past the closing quote. On error ptr stays at the opening quote and
    // nothing is pushed.
    decoder.ptr = p + 1;
    token.kind = T_STRING;
    lua_pushlstring(decoder.L, decoder.scratch, static_cast<size_t>(out - decoder.scratch));
}

void readNumber(Decoder& decoder, Token& token)
{
    // With decode_invalid_numbers off, isInvalidNumber screens the text first, because strtod by
    // itself accepts forms that this setting refuses.
    if (!decoder.config->decodeInvalid && isInvalidNumber(decoder.ptr)) {
        token.kind = T_ERROR;
        token.error = "invalid number";
        return;
    }
    char* end = nullptr;
    double value = parseNumber(decoder.ptr, &end, decoder.config->point);
    // No characters consumed means there is no number, for example a lone '-'.
    if (end == decoder.ptr) {
        token.kind = T_ERROR;
        token.error = "invalid number";
        return;
    }
    decoder.ptr = end;
    token.kind = T_NUMBER;
    lua_pushnumber(decoder.L, value);
}

// Reads the next token; strings and numbers are pushed, literals too (as their values).
Token nextToken(Decoder& decoder)
{
    const unsigned char* classes = decoder.config->charClass;
    while (classes[static_cast<unsigned char>(*decoder.ptr)] == T_WHITESPACE)
        ++decoder.ptr;

    // The token starts as an error at the current offset, so any path that sets no kind reports
    // "invalid token" there.
    Token token { T_ERROR, static_cast<size_t>(decoder.ptr - decoder.data), "invalid token" };
    char c = *decoder.ptr;
    int kind = classes[static_cast<unsigned char>(c)];
    if (kind == T_END) {
        token.kind = T_END;
        return token;
    }
    // Punctuation is a single byte whose character class is its kind.
    if (kind != T_UNKNOWN && kind != T_ERROR) {
        token.kind = kind;
        ++decoder.ptr;
        return token;
    }
    if (c == '"') {
        readString(decoder, token);
        return token;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        readNumber(decoder, token);
        return token;
    }
    // The words are matched as prefixes, so in "trueX" the X is read as the next token, which the
    // caller then refuses.
    if (std::strncmp(decoder.ptr, "true", 4) == 0 || std::strncmp(decoder.ptr, "false", 5) == 0) {
        bool value = c == 't';
        decoder.ptr += value ? 4 : 5;
        token.kind = T_BOOLEAN;
        lua_pushboolean(decoder.L, value);
        return token;
    }
    if (std::strncmp(decoder.ptr, "null", 4) == 0) {
        decoder.ptr += 4;
        token.kind = T_NULL;
        // With decode_lua_nil on, null becomes nil; with it off, null becomes the null light
        // userdata that json.null holds.
        if (decoder.config->decodeLuaNil)
            lua_pushnil(decoder.L);
        else
            lua_pushlightuserdata(decoder.L, nullptr);
        return token;
    }
    // With invalid numbers allowed, words such as inf and nan, and numbers like +1, go to
    // readNumber.
    if (decoder.config->decodeInvalid && (c == '+' || c == 'i' || c == 'I' || c == 'n' || c == 'N'))
        readNumber(decoder, token);
    return token;
}

void parseValue(Decoder& decoder, const Token& token);

void enterNesting(Decoder& decoder)
{
    // Called before a container's table is created. Both the depth limit and a four-slot stack
    // check raise, reporting the offset of ptr.
    if (decoder.depth >= decoder.config->decodeMaxDepth || !lua_checkstack(decoder.L, 4)) {
        luaL_error(decoder.L, "Found too many nested data structures (%d) at character %d", decoder.depth + 1,
            static_cast<int>(decoder.ptr - decoder.data));
    }
    ++decoder.depth;
}

void parseObject(Decoder& decoder)
{
    lua_State* L = decoder.L;
    enterNesting(decoder);
    lua_newtable(L);
    Token token = nextToken(decoder);
    if (token.kind == T_OBJ_END) {
        --decoder.depth;
        return;
    }
    for (;;) {
        // Keys must be strings, so {"a":1,} fails because the token after the comma is not a
        // string.
        if (token.kind != T_STRING)
            decodeError(decoder, "object key string", token);
        token = nextToken(decoder);
        if (token.kind != T_COLON)
            decodeError(decoder, "colon", token);
        token = nextToken(decoder);
        parseValue(decoder, token);
        // Each key and value are pushed above the new table and stored with lua_rawset, so a
        // duplicate key keeps the later value.
        lua_rawset(L, -3);
        token = nextToken(decoder);
        if (token.kind == T_OBJ_END)
            break;
        if (token.kind != T_COMMA)
            decodeError(decoder, "comma or object end", token);
        token = nextToken(decoder);
    }
    --decoder.depth;
}

void parseArray(Decoder& decoder)
{
    lua_State* L = decoder.L;
    enterNesting(decoder);
    lua_newtable(L);
    Token token = nextToken(decoder);
    if (token.kind == T_ARR_END) {
        --decoder.depth;
        return;
    }
    for (int i = 1;; ++i) {
        parseValue(decoder, token);
        // Elements are stored at 1, 2, ... in order. A JSON null under decode_lua_nil stores nil
        // and leaves a hole, and [1,] fails because ']' is not a value.
        lua_rawseti(L, -2, i);
        token = nextToken(decoder);
        if (token.kind == T_ARR_END)
            break;
        if (token.kind != T_COMMA)
            decodeError(decoder, "comma or array end", token);
        token = nextToken(decoder);
    }
    --decoder.depth;
}

// Leaves the value of the token (already read) on the stack.
void parseValue(Decoder& decoder, const Token& token)
{
    // T_END, T_COLON, T_COMMA and closing brackets are not values and raise here. A T_ERROR token
    // raises with its own message.
    switch (token.kind) {
    case T_STRING:
    case T_NUMBER:
    case T_BOOLEAN:
    case T_NULL:
        return; // pushed while reading
    case T_OBJ_BEGIN:
        parseObject(decoder);
        return;
    case T_ARR_BEGIN:
        parseArray(decoder);
        return;
    default:
        decodeError(decoder, "value", token);
    }
}

// Frees the scratch buffer even when decoding raises.
struct ScratchGuard {
    char* data;
    ~ScratchGuard() { std::free(data); }
};

int jsonDecode(lua_State* L)
{
    luaL_argcheck(L, lua_gettop(L) == 1, 1, "expected 1 argument");
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    // JSON text starts with an ASCII character, so a zero in either of the first two bytes is
    // taken as UTF-16 or UTF-32 input.
    if (length >= 2 && (text[0] == '\0' || text[1] == '\0'))
        luaL_error(L, "JSON parser does not support UTF-16 or UTF-32");

    // Unescaped text never grows, so the input's length bounds every string in it.
    ScratchGuard scratch { static_cast<char*>(std::malloc(length + 1)) };
    if (!scratch.data)
        bufferOutOfMemory();
    // After this the stack holds only the text, and the decoded value is pushed right above it.
    lua_settop(L, 1);
    Decoder decoder { L, upvalueConfig(L), text, text, scratch.data, 0 };
    Token token = nextToken(decoder);
    parseValue(decoder, token);
    // The next token must be the end: "1 2" fails with "Expected the end but found T_NUMBER".
    token = nextToken(decoder);
    if (token.kind != T_END)
        decodeError(decoder, "the end", token);
    return 1;
}

// ---- Protected form ----

int protectedCall(lua_State* L)
{
    luaL_argcheck(L, lua_gettop(L) == 1, 1, "expected 1 argument");
    // The wrapped encode or decode (upvalue 1) is placed under the argument and run with
    // lua_pcall. On success its single result is returned. On failure the stack holds the message,
    // and nil is inserted below it so the call returns nil and the message. Memory errors are
    // raised again instead.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    int status = lua_pcall(L, 1, 1, 0);
    if (status == 0)
        return 1;
    if (status == LUA_ERRMEM)
        return luaL_error(L, "Memory allocation error in JSON protected call");
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int openModule(lua_State* L, bool safe);

int newSafe(lua_State* L)
{
    return openModule(L, true);
}

int newRaising(lua_State* L)
{
    return openModule(L, false);
}

int openModule(lua_State* L, bool safe)
{
    static const luaL_Reg options[] = {
        { "encode_sparse_array", encodeSparseArray },
        { "encode_max_depth", integerOption<&JsonConfig::encodeMaxDepth, 1, INT_MAX> },
        { "decode_max_depth", integerOption<&JsonConfig::decodeMaxDepth, 1, INT_MAX> },
        { "encode_number_precision", integerOption<&JsonConfig::precision, 1, 14> },
        { "encode_keep_buffer", encodeKeepBuffer },
        { "encode_invalid_numbers", encodeInvalidNumbers },
        { "decode_invalid_numbers", booleanOption<&JsonConfig::decodeInvalid> },
        { "decode_lua_nil", booleanOption<&JsonConfig::decodeLuaNil> },
    };

    // The config userdata is shared by every option and conversion closure of this module table as
    // upvalue 1.
    lua_newtable(L);
    int module = lua_gettop(L);

    void* memory = lua_newuserdata(L, sizeof(JsonConfig));
    // JsonConfig's default member values need a constructor, so it is built in the userdata memory
    // with placement new. Its buffer is freed later by the __gc taken from configCollect.
    auto* config = new (memory) JsonConfig();
    initConfig(*config);
    // The metatable is shared by name, so __gc is set only when this state first creates it.
    if (luaL_newmetatable(L, kConfigMeta)) {
        lua_pushcfunction(L, configCollect);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    int configIndex = lua_gettop(L);

    for (const luaL_Reg& option : options) {
        lua_pushvalue(L, configIndex);
        lua_pushcclosure(L, option.func, 1);
        lua_setfield(L, module, option.name);
    }

    const struct {
        const char* name;
        lua_CFunction function;
    } conversions[] = { { "encode", jsonEncode }, { "decode", jsonDecode } };
    for (const auto& conversion : conversions) {
        lua_pushvalue(L, configIndex);
        lua_pushcclosure(L, conversion.function, 1);
        // In the safe form the raw closure becomes the upvalue of protectedCall, so each call goes
        // through the protected wrapper.
        if (safe)
            lua_pushcclosure(L, protectedCall, 1);
        lua_setfield(L, module, conversion.name);
    }
    // Drops the config userdata, leaving the module table on top as the return value.
    lua_settop(L, module);

    // new opens another module of the same kind with a fresh config, so settings changed through
    // one module do not reach the other.
    lua_pushcfunction(L, safe ? newSafe : newRaising);
    lua_setfield(L, module, "new");
    // json.null is a light userdata holding null, the value the encoder writes as null.
    lua_pushlightuserdata(L, nullptr);
    lua_setfield(L, module, "null");
    lua_pushliteral(L, "json");
    lua_setfield(L, module, "_NAME");
    lua_pushliteral(L, "1.0");
    lua_setfield(L, module, "_VERSION");
    return 1;
}

} // namespace

/* lbind
# JSON text to and from Lua values. The module that require("json") gives returns nil and the message
# for text it cannot decode or a value it cannot encode, instead of raising an error. The settings'
# functions set a setting when given a value, and give its value.
module json
    encode(any value) -> string
    decode(string text) -> any  # JSON null decodes as json.null
    new() -> table  # another such module, with settings of its own
    field null: userdata  # the value of JSON null
    field _NAME: string
    field _VERSION: string
    encode_sparse_array(boolean convert, number ratio, number safe) -> boolean, number, number
        # how arrays with holes encode: converted to objects, or refused
    encode_max_depth(number depth) -> number
    decode_max_depth(number depth) -> number
    encode_number_precision(number digits) -> number  # 1 to 14
    encode_keep_buffer(boolean keep) -> boolean
    encode_invalid_numbers(any setting) -> any  # true, false or "null": how NaN and infinities encode
    decode_invalid_numbers(boolean allow) -> boolean
    decode_lua_nil(boolean on) -> boolean  # JSON null decodes as nil
*/

int luaopen_json(lua_State* L)
{
    // The raising form: encode and decode errors propagate as Lua errors.
    return openModule(L, false);
}

int luaopen_json_safe(lua_State* L)
{
    // The form that luaopen_lua_extensions puts in package.preload as "json"; its errors come back
    // as nil and a message.
    return openModule(L, true);
}

} // namespace lark
