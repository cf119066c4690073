#pragma once
// Decoding of the standard base64 text embedded in particle descriptions and tile-map layers.

namespace lark {

// Decodes into a new buffer (release with delete[]) and answers its length. An error, or a null
// text, answers 0 with a null buffer; an empty text answers 0 with a one-byte buffer.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Decodes into output, which needs room for inputLength * 3 / 4 + 1 bytes. Answers the error count
// (0 or 1) and always sets outputLength when it is given.
int _base64Decode(
    const unsigned char* input, unsigned int inputLength, unsigned char* output, unsigned int* outputLength);

} // namespace lark
