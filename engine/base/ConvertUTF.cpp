/*
 * Validates UTF-8 and converts it to UTF-16 or UTF-32. A lookup table gives each sequence's
 * continuation count from its first byte, isLegalUTF8 checks the bytes against the UTF-8 rules,
 * and decodeSequence assembles the code point. The two converters loop over these steps, moving
 * caller-owned cursors past what was consumed and produced. ConvertUTF8toWide picks a converter,
 * or a validated copy, by the requested unit width.
 */
#include "base/ConvertUTF.h"

#include <cstring>

namespace {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxBmp = 0xFFFF;
constexpr UTF32 kMaxUtf16 = 0x10FFFF;
// D800 to DBFF are high surrogates and DC00 to DFFF low ones; together they form the range a code
// point may not use.
constexpr UTF32 kSurrogateHighStart = 0xD800;
constexpr UTF32 kSurrogateLowStart = 0xDC00;
constexpr UTF32 kSurrogateLowEnd = 0xDFFF;
constexpr int kHalfShift = 10;
// Code points from 0x10000 up need a surrogate pair that carries ch minus 0x10000 as two 10-bit
// halves.
constexpr UTF32 kHalfBase = 0x10000;
constexpr UTF32 kHalfMask = 0x3FF;

// Continuation bytes after each first byte; 4 and 5 mark the old five- and six-byte forms,
// which isLegalUTF8 refuses.
constexpr unsigned char kTrailingBytes[256] = {
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    1,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    2,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    3,
    4,
    4,
    4,
    4,
    5,
    5,
    5,
    5,
};

// Subtracted after accumulating a sequence, by continuation count, to drop the marker bits.
constexpr UTF32 kOffsetsFromUTF8[6]
    = { 0x00000000UL, 0x00003080UL, 0x000E2080UL, 0x03C82080UL, 0xFA082080UL, 0x82082080UL };

// Reads one sequence that isLegalUTF8 has accepted and advances past it.
UTF32 decodeSequence(const UTF8*& source, int extraBytes)
{
    // With extraBytes 1 and bytes C3 A9, 0xC3 shifted by 6 is 0x30C0, adding 0xA9 gives 0x3169,
    // and subtracting the offset 0x3080 leaves 0xE9.
    UTF32 ch = 0;
    for (int i = 0; i < extraBytes; ++i) {
        ch += *source++;
        ch <<= 6;
    }
    ch += *source++;
    return ch - kOffsetsFromUTF8[extraBytes];
}

} // namespace

bool isLegalUTF8(const UTF8* source, int length)
{
    // Only one to four bytes can form a legal sequence; a null pointer is refused.
    if (!source || length < 1 || length > 4)
        return false;
    // Checks run from the last byte back, falling through so each shorter case also runs; a ends
    // up holding the second byte.
    const UTF8* cursor = source + length;
    UTF8 a;
    switch (length) {
    case 4:
        if ((a = *--cursor) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = *--cursor) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = *--cursor) > 0xBF)
            return false;
        // The second byte's allowed range depends on the first. After E0 it must be A0 or more and
        // after F0 at least 90, refusing overlong forms. After ED it must be at most 9F, refusing
        // surrogates, and after F4 at most 8F, staying within 10FFFF.
        switch (*source) {
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        case 0xED:
            if (a < 0x80 || a > 0x9F)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        case 0xF4:
            if (a < 0x80 || a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        // Lead bytes 80 to C1 are refused: continuation bytes cannot start a sequence, and C0 and
        // C1 only start overlong forms.
        if (*source >= 0x80 && *source < 0xC2)
            return false;
    }
    // A lead byte above F4 would exceed 10FFFF.
    return *source <= 0xF4;
}

bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd)
{
    // On failure *source is left at the start of the bad or cut-off sequence, which
    // ConvertUTF8toWide reports; an empty range is legal.
    if (!source || !*source)
        return false;
    while (*source < sourceEnd) {
        int length = kTrailingBytes[**source] + 1;
        // A sequence that would run past sourceEnd fails before any byte beyond the end is read.
        if (length > sourceEnd - *source || !isLegalUTF8(*source, length))
            return false;
        *source += length;
    }
    return true;
}

int getUTF8StringLength(const UTF8* utf8)
{
    // Counts code points up to the first zero byte; a null pointer, or any illegal or cut-off
    // sequence, gives 0. For example the bytes C3 A9 41 count 2.
    if (!utf8)
        return 0;
    const UTF8* source = utf8;
    const UTF8* sourceEnd = utf8 + std::strlen(reinterpret_cast<const char*>(utf8));
    int count = 0;
    while (source < sourceEnd) {
        int length = kTrailingBytes[*source] + 1;
        if (length > sourceEnd - source || !isLegalUTF8(source, length))
            return 0;
        source += length;
        ++count;
    }
    return count;
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
    UTF16* targetEnd, ConversionFlags flags)
{
    if (!sourceStart || !targetStart)
        return sourceIllegal;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    ConversionResult result = conversionOK;
    // A null source is allowed only when the range is empty.
    if (!source && source != sourceEnd)
        return sourceIllegal;
    while (source < sourceEnd) {
        int extraBytes = kTrailingBytes[*source];
        // extraBytes equal to the bytes left means a continuation byte is missing, so the result
        // is sourceExhausted with source at the cut sequence.
        if (extraBytes >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, extraBytes + 1)) {
            result = sourceIllegal;
            break;
        }
        const UTF8* characterStart = source;
        UTF32 ch = decodeSequence(source, extraBytes);
        if (!target || target >= targetEnd) {
            // Rewinding to characterStart leaves *sourceStart on the first unconverted character,
            // so a caller can retry with more room.
            source = characterStart;
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxBmp) {
            if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd) {
                if (flags == strictConversion) {
                    source = characterStart;
                    result = sourceIllegal;
                    break;
                }
                *target++ = static_cast<UTF16>(kReplacementChar);
            } else {
                *target++ = static_cast<UTF16>(ch);
            }
        } else if (ch > kMaxUtf16) {
            if (flags == strictConversion) {
                source = characterStart;
                result = sourceIllegal;
                break;
            }
            *target++ = static_cast<UTF16>(kReplacementChar);
        } else {
            // A pair needs two free units. For example U+1F600 gives ch 0xF600, a high unit of
            // 0x3D plus D800, which is D83D, and a low unit of 0x200 plus DC00, which is DE00.
            if (target + 1 >= targetEnd) {
                source = characterStart;
                result = targetExhausted;
                break;
            }
            ch -= kHalfBase;
            *target++ = static_cast<UTF16>((ch >> kHalfShift) + kSurrogateHighStart);
            *target++ = static_cast<UTF16>((ch & kHalfMask) + kSurrogateLowStart);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd, UTF32** targetStart,
    UTF32* targetEnd, ConversionFlags flags)
{
    if (!sourceStart || !targetStart)
        return sourceIllegal;
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    ConversionResult result = conversionOK;
    if (!source && source != sourceEnd)
        return sourceIllegal;
    while (source < sourceEnd) {
        int extraBytes = kTrailingBytes[*source];
        if (extraBytes >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, extraBytes + 1)) {
            result = sourceIllegal;
            break;
        }
        const UTF8* characterStart = source;
        UTF32 ch = decodeSequence(source, extraBytes);
        if (!target || target >= targetEnd) {
            source = characterStart;
            result = targetExhausted;
            break;
        }
        // Surrogate code points and values above 10FFFF are not valid UTF-32.
        bool surrogate = ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd;
        if (surrogate || ch > kMaxUtf16) {
            if (flags == strictConversion) {
                source = characterStart;
                result = sourceIllegal;
                break;
            }
            *target++ = kReplacementChar;
        } else {
            *target++ = ch;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

namespace llvm {

bool ConvertUTF8toWide(
    unsigned wideCharWidth, std::string_view source, char*& resultPtr, const UTF8*& errorPtr)
{
    const UTF8* sourceStart = reinterpret_cast<const UTF8*>(source.data());
    const UTF8* sourceEnd = sourceStart + source.size();
    // Only widths 1, 2 and 4 are supported; any other width fails with errorPtr at the start.
    if (wideCharWidth != 1 && wideCharWidth != 2 && wideCharWidth != 4) {
        errorPtr = sourceStart;
        return false;
    }
    // An empty text succeeds without checking or moving resultPtr.
    if (source.empty())
        return true;
    if (!resultPtr) {
        errorPtr = sourceStart;
        return false;
    }
    // Width 1 copies the bytes unchanged after validating them; on failure errorPtr is at the
    // first bad sequence.
    if (wideCharWidth == 1) {
        const UTF8* cursor = sourceStart;
        if (!isLegalUTF8String(&cursor, sourceEnd)) {
            errorPtr = cursor;
            return false;
        }
        std::memcpy(resultPtr, source.data(), source.size());
        resultPtr += source.size();
        return true;
    }
    // A UTF-8 text never needs more units than it has bytes, so the target cannot run out.
    ConversionResult result;
    char* output;
    if (wideCharWidth == 2) {
        UTF16* target = reinterpret_cast<UTF16*>(resultPtr);
        // The limit is source.size() units of this width, and strict mode turns a surrogate or
        // out-of-range value into an error.
        result
            = ConvertUTF8toUTF16(&sourceStart, sourceEnd, &target, target + source.size(), strictConversion);
        output = reinterpret_cast<char*>(target);
    } else {
        UTF32* target = reinterpret_cast<UTF32*>(resultPtr);
        result
            = ConvertUTF8toUTF32(&sourceStart, sourceEnd, &target, target + source.size(), strictConversion);
        output = reinterpret_cast<char*>(target);
    }
    // On failure resultPtr is left unchanged and errorPtr points at the first character not
    // converted.
    if (result != conversionOK) {
        errorPtr = sourceStart;
        return false;
    }
    // On success resultPtr moves past the last unit written, ready for appending.
    resultPtr = output;
    return true;
}

} // namespace llvm
