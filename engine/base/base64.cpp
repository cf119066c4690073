/*
 * Decodes standard base64 through a 256-entry lookup table built at compile time, in which every
 * byte outside the 64 letters maps to kNotInAlphabet. base64Decode sizes a buffer from the text
 * length and hands it to _base64Decode, which packs six bits per letter and writes three bytes for
 * every four letters.
 */
#include "base/base64.h"

#include <array>
#include <climits>

namespace lark {

namespace {

constexpr signed char kNotInAlphabet = -1;

constexpr std::array<signed char, 256> makeDecoder()
{
    std::array<signed char, 256> decoder {};
    for (auto& value : decoder)
        value = kNotInAlphabet;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Only the 64 letters: the terminating zero of the literal is not one of them.
    for (int i = 0; i < 64; ++i)
        decoder[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return decoder;
}

constexpr std::array<signed char, 256> kDecoder = makeDecoder();

} // namespace

int _base64Decode(
    const unsigned char* input, unsigned int inputLength, unsigned char* output, unsigned int* outputLength)
{
    if (outputLength)
        *outputLength = 0;
    // An empty text succeeds before the pointers are checked, so it is never an error, even with
    // null pointers.
    if (inputLength == 0)
        return 0;
    if (!input || !output || !outputLength)
        return 1;

    unsigned int bits = 0;
    int pending = 0;
    int errors = 0;
    bool sawPad = false;
    unsigned int out = 0;
    // Letters outside the alphabet, such as line breaks, are skipped without error; the first '='
    // ends decoding and everything after it is ignored.
    for (unsigned int i = 0; i < inputLength; ++i) {
        unsigned char c = input[i];
        if (c == '=') {
            sawPad = true;
            break;
        }
        signed char value = kDecoder[c];
        if (value == kNotInAlphabet)
            continue;
        // bits gathers up to four letters, 24 bits, so after the fourth letter the three bytes are
        // its top, middle and low eight bits.
        bits = (bits << 6) | static_cast<unsigned int>(value);
        if (++pending == 4) {
            output[out++] = static_cast<unsigned char>(bits >> 16);
            output[out++] = static_cast<unsigned char>(bits >> 8);
            output[out++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        }
    }
    // A pad after two letters gives one byte and after three gives two; one letter then a pad is
    // the only error. Without a pad, leftover letters give nothing. For "TWE=" the letters 19, 22
    // and 4 give bits 79236, and bits >> 10 and bits >> 2 give the bytes 77 and 97.
    if (sawPad) {
        switch (pending) {
        case 1:
            errors = 1;
            break;
        case 2:
            output[out++] = static_cast<unsigned char>(bits >> 4);
            break;
        case 3:
            output[out++] = static_cast<unsigned char>(bits >> 10);
            output[out++] = static_cast<unsigned char>(bits >> 2);
            break;
        default:
            break;
        }
    }
    *outputLength = out;
    return errors;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!in)
        return 0;
    // Three bytes per four letters, plus one so that an empty text still gets a buffer: 8 letters
    // ask for 7 bytes.
    unsigned long long capacity = static_cast<unsigned long long>(inLength) * 3 / 4 + 1;
    // The length is answered as an int.
    if (capacity > static_cast<unsigned long long>(INT_MAX))
        return 0;
    unsigned char* buffer = new unsigned char[capacity];
    unsigned int length = 0;
    if (_base64Decode(in, inLength, buffer, &length) > 0) {
        delete[] buffer;
        return 0;
    }
    *out = buffer;
    return static_cast<int>(length);
}

} // namespace lark
