/*
 * Builds small images in memory with the libpng, libjpeg, libtiff and libwebp encoders, so decoder
 * tests know every input pixel. A PNG is described by a PngLayout and passed to makePng. The JPEG
 * and PNG writers turn library errors into a longjmp back to their setjmp point, where they return
 * an empty string. The TIFF writer goes through a real file, which it reads back as bytes.
 */
#pragma once
// Small images written by the codec libraries' own encoders, so tests know exactly what went in.

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

namespace fixtures {

// The defaults are a non-interlaced 1x1 8-bit RGBA image with no palette or transparency. samples
// must hold height times pngRowBytes bytes.
struct PngLayout {
    unsigned width = 1;
    unsigned height = 1;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    // Rows packed as the format stores them; 16-bit samples big-endian.
    std::vector<unsigned char> samples;
    // Written as a PLTE chunk only when not empty.
    std::vector<png_color> palette;
    std::vector<unsigned char> paletteAlpha; // tRNS of a palette image
    bool transparentColour = false; // tRNS of a grey or RGB image
    // Used only when transparentColour is set. A grey image reads just its gray field.
    png_color_16 transparent {};
    bool interlaced = false;
};

// libpng write callback. It appends each block of output to the std::string registered with
// png_set_write_fn.
inline void appendPngBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Nothing to flush, since every byte is already in the string.
inline void flushPngBytes(png_structp) { }

// Palette and grey count as one channel, and the bits per row are rounded up to whole bytes. An
// 8-pixel 1-bit grey row takes (8*1*1+7)/8 = 1 byte. A 2-pixel 16-bit RGB row takes (2*3*16+7)/8 =
// 12 bytes.
inline size_t pngRowBytes(const PngLayout& layout)
{
    int channels = 1;
    if (layout.colorType == PNG_COLOR_TYPE_RGB)
        channels = 3;
    else if (layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        channels = 4;
    else if (layout.colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        channels = 2;
    return (static_cast<size_t>(layout.width) * channels * layout.bitDepth + 7) / 8;
}

// Empty when libpng refuses the layout.
inline std::string makePng(const PngLayout& layout)
{
    std::string out;
    // No error callbacks are given, so a libpng error longjmps to the jmpbuf set below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // out and rows are built before setjmp, so a longjmp back to it skips no destructor.
    std::vector<png_bytep> rows(layout.height);
    // Any libpng error resumes here: the structs are freed and an empty string tells the caller
    // the layout was refused.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, appendPngBytes, flushPngBytes);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
        layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    // With fewer alpha entries than palette entries, only the first ones are translucent. The test
    // palette keeps its second colour opaque.
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(
            png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
    if (layout.transparentColour)
        png_set_tRNS(png, info, nullptr, 0, &layout.transparent);
    png_write_info(png, info);
    const size_t stride = pngRowBytes(layout);
    // Each row pointer points straight into samples at y times the row size. The const_cast is
    // needed only because libpng's row type is not const.
    for (unsigned y = 0; y < layout.height; ++y)
        rows[y] = const_cast<png_bytep>(layout.samples.data() + y * stride);
    // Given every row at once, png_write_image makes the Adam7 passes itself when the image is
    // interlaced.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA PNG of the given pixels.
inline std::string makeRgbaPng(unsigned width, unsigned height, const std::vector<unsigned char>& rgba)
{
    // rgba must hold width*height*4 bytes.
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.samples = rgba;
    return makePng(layout);
}

// base must stay the first member, so the err pointer libjpeg holds can be cast back to the whole
// struct.
struct JpegErrorJump {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process, with a jump back into
// makeJpeg.
inline void jumpOnJpegError(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

// components 1 (grey), 3 (RGB) or 4 (CMYK, written with Adobe's marker as libjpeg does).
inline std::string makeJpeg(unsigned width, unsigned height, int components,
    const std::vector<unsigned char>& samples, int quality = 100)
{
    jpeg_compress_struct info {};
    JpegErrorJump error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jumpOnJpegError;
    // libjpeg mallocs the output through jpeg_mem_dest and fills in bytes and size, so both the
    // failure and success paths release it with free.
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        free(bytes);
        return std::string();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    // 1 selects grey and 3 selects RGB; any other count is written as CMYK.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : (components == 3 ? JCS_RGB : JCS_CMYK);
    // jpeg_set_defaults picks the JPEG colour space from in_color_space, so it must come after
    // that field is set.
    jpeg_set_defaults(&info);
    // TRUE limits the quantization tables to baseline values.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * components;
    // One row per call. next_scanline, advanced by libjpeg, gives the offset of the next row in
    // samples.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(samples.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    free(bytes);
    return out;
}

// Reads the file in binary. A file that cannot be opened gives an empty string.
inline std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 8-bit contiguous samples; extraSample is EXTRASAMPLE_ASSOCALPHA or _UNASSALPHA for a fourth
// (or, with grey, second) sample, or -1 for none. Written to path, returned as bytes.
inline std::string makeTiff(const std::string& path, unsigned width, unsigned height, int samplesPerPixel,
    int extraSample, const std::vector<unsigned char>& samples)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return std::string();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Three or more samples are written as RGB, and one or two as min-is-black grey.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The whole image goes in a single strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    if (extraSample >= 0) {
        const uint16_t extra[1] = { static_cast<uint16_t>(extraSample) };
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const size_t stride = static_cast<size_t>(width) * samplesPerPixel;
    for (unsigned y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, const_cast<unsigned char*>(samples.data() + y * stride), y, 0);
    // TIFFClose finishes the file, so it must come before the bytes are read back.
    TIFFClose(tiff);
    return readWholeFile(path);
}

inline std::string makeLosslessWebp(unsigned width, unsigned height, const std::vector<unsigned char>& rgba)
{
    uint8_t* bytes = nullptr;
    // The stride is width*4 bytes. A size of zero yields an empty string, and the encoder's buffer
    // is released with WebPFree after copying.
    const size_t size = WebPEncodeLosslessRGBA(
        rgba.data(), static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4), &bytes);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    WebPFree(bytes);
    return out;
}

} // namespace fixtures
