#pragma once
// Saves RGBA8 pixels, rows from the top of the picture, as a PNG file (screenshots of frames).

#include <string>

namespace lark {

// False, with the reason in error when given, when the file cannot be written or a side is not
// positive.
bool writePNGFile(
    const char* path, const unsigned char* rgba, int width, int height, std::string* error = nullptr);

} // namespace lark
