#pragma once
// Validation of UTF-8 and its conversion to UTF-16 and UTF-32, after the Unicode reference routines.
// Callers pass cursors and ends; nothing here reads at or past an end it is given.

#include <string_view>

typedef unsigned int UTF32;
typedef unsigned short UTF16;
typedef unsigned char UTF8;

enum ConversionResult {
    conversionOK = 0,
    sourceExhausted = 1,
    targetExhausted = 2,
    sourceIllegal = 3,
};

enum ConversionFlags {
    strictConversion = 0,
    lenientConversion = 1,
};

// Whether the `length` bytes from `source` form one well-formed sequence (lengths 1 to 4).
bool isLegalUTF8(const UTF8* source, int length);

// True when every sequence from *source up to sourceEnd is well formed; otherwise false with
// *source on the first bad sequence.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);

// Characters in a zero-terminated text; 0 when it is null, empty or not well formed.
int getUTF8StringLength(const UTF8* utf8);

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
    UTF16* targetEnd, ConversionFlags flags);

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
    UTF32* targetEnd, ConversionFlags flags);

namespace llvm {

// Converts to units of wideCharWidth bytes (1, 2 or 4) at resultPtr, which must have room for
// source.size() units. On success resultPtr is advanced past the output; on failure errorPtr points
// at the first bad sequence and resultPtr is unchanged.
bool ConvertUTF8toWide(
    unsigned wideCharWidth, std::string_view source, char*& resultPtr, const UTF8*& errorPtr);

} // namespace llvm
