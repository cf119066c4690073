#pragma once
// Reads a PNG file into RGBA8 rows from the top, for tests that check pictures the engine wrote.

#include <cstdio>
#include <png.h>
#include <string>
#include <vector>

namespace lark::testing {

struct PNGPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    const unsigned char* pixel(int x, int y) const
    {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

// False when the file is missing or not a PNG.
inline bool readPNGFile(const std::string& path, PNGPicture& picture)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    bool read = png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

} // namespace lark::testing
