#pragma once
// Repacking decoded image pixels into the layout of a texture pixel format before upload.

#include "render/LKTexture2D.h"

#include <cstddef>

namespace lark {

// The source holds width x height pixels of 4 bytes R, G, B, A when hasAlpha, else 3 bytes R, G, B.
// Returns a new buffer (release with delete[]) and its length in *convertedLength, or null when the
// format takes the source as it is.
unsigned char* lkConvertImagePixels(const unsigned char* source, unsigned int width, unsigned int height,
    bool hasAlpha, LKTexture2DPixelFormat format, size_t* convertedLength);

} // namespace lark
