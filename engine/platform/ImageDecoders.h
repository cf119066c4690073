#pragma once
// The image codecs behind LKImage: compressed bytes in, RGBA8888 rows out (top row first), and back.

#include <cstddef>
#include <memory>
#include <string>

namespace lark {

// A lying header must not make us allocate gigabytes: no side above this, no more pixels than that.
constexpr unsigned long kMaxImageSide = 16384;
constexpr unsigned long kMaxImagePixels = 8192ul * 8192ul;

inline bool isImageSizeAllowed(unsigned long width, unsigned long height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide
        && width * height <= kMaxImagePixels;
}

struct DecodedImage {
    std::unique_ptr<unsigned char[]> pixels; // width x height x 4 bytes, R G B A
    unsigned width = 0;
    unsigned height = 0;
    bool hasAlpha = false; // the source carried alpha (a channel or a transparent colour)
    bool premultiplied = false;
};

enum class ImageContainer { Unknown, Png, Jpeg, Tiff, Webp };

// Recognised by the leading bytes alone.
ImageContainer detectImageContainer(const unsigned char* data, size_t size);

// What the system decoder gives: any container it recognises, colours premultiplied by alpha when
// the source has alpha, alpha 255 otherwise. False for anything else or damaged data.
bool decodeSystemImage(const unsigned char* data, size_t size, DecodedImage& out);

// WebP as straight (not premultiplied) RGBA.
bool decodeWebp(const unsigned char* data, size_t size, DecodedImage& out);

// Encoders of RGBA8888 rows. With withAlpha the PNG keeps alpha, and premultiplied pixels have it divided
// out; otherwise alpha is dropped and the colour bytes are written as they are.
bool encodePng(const unsigned char* rgba, unsigned width, unsigned height, bool withAlpha, std::string& out,
    bool premultiplied = true);
// quality 1 to 100; alpha is dropped.
bool encodeJpeg(const unsigned char* rgba, unsigned width, unsigned height, int quality, std::string& out);

} // namespace lark
