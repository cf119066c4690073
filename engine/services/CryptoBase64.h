#pragma once
// Base64 of the crypto functions: the standard alphabet with "=" as fill and no line breaks.
// Decoding reads a zero-terminated text and stops at its first character outside the alphabet.

namespace lark {

// ((length + 2) / 3) * 4 + 1: the encoded length plus the terminator; 0 for a negative length or
// one whose encoding would not fit an int.
int Base64encode_len(int length);

// Writes the encoding of the length input bytes and a zero byte; returns the encoded length + 1.
int Base64encode(char* encoded, const char* input, int length);

// With k the number of leading alphabet characters of the text ("=" excluded):
// ((k + 3) / 4) * 3 + 1.
int Base64decode_len(const char* encoded);

// Decodes those k characters: a final group of two or three characters gives one or two bytes, a
// lone one none. Writes a zero byte after the result and returns the number of decoded bytes.
int Base64decode(char* output, const char* encoded);

} // namespace lark
