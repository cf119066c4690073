#include "platform/LKPNGWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace lark {

namespace {

void failWith(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
}

void reportPNGError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error)
        *error = message ? message : "PNG error";
    png_longjmp(png, 1);
}

void ignorePNGWarning(png_structp, png_const_charp) { }

// libpng reports failures by long jump: nothing with a destructor may live in this frame.
bool writeRows(FILE* file, const unsigned char* rgba, int width, int height, std::string* reason)
{
    png_structp png
        = png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, reportPNGError, ignorePNGWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgba + rowBytes * static_cast<size_t>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePNGFile(const char* path, const unsigned char* rgba, int width, int height, std::string* error)
{
    if (!path || !path[0] || !rgba || width <= 0 || height <= 0) {
        failWith(error, "no picture to write");
        return false;
    }
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        failWith(error, std::strerror(errno));
        return false;
    }
    std::string reason;
    bool written = writeRows(file, rgba, width, height, &reason);
    if (std::fclose(file) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    if (!written) {
        std::remove(path);
        failWith(error, reason.empty() ? "cannot write PNG" : reason);
    }
    return written;
}

} // namespace lark
