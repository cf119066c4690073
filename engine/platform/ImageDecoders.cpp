/*
 * Decodes PNG, JPEG, TIFF and WebP bytes into top-first RGBA8888 buffers with libpng, libjpeg,
 * libtiff and libwebp, and encodes RGBA rows back to PNG or JPEG. Each codec reads from or writes
 * to memory through callbacks over a small state struct. PNG and JPEG errors longjmp back into the
 * matching read or write function, which destroys the codec object and returns false; the public
 * wrapper then frees whatever buffers the state still holds. Every decoder checks the header's
 * size with isImageSizeAllowed before allocating. decodeSystemImage picks the decoder from the
 * leading bytes and leaves every image that has alpha premultiplied.
 */
#include "platform/ImageDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

// libtiff hands over pixels as 32-bit words. Reading those words as R G B A bytes is only right on
// a little-endian host, so any other host fails to build.
static_assert(
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "libtiff's packed RGBA words are read as R G B A bytes");

namespace lark {

namespace {

// libjpeg keeps working memory per image; this bounds what one hostile file can ask for.
constexpr long kMaxCodecMemory = 512l << 20;
// Progressive JPEGs cost a pass over the image per scan; real files have about ten.
constexpr int kMaxJpegScans = 500;

// Error jumps land in the functions named read... and write... below. They keep their state in a
// struct owned by the caller and hold nothing with a destructor, so the jumps skip no clean-up.

// ---- PNG

void premultiply(unsigned char* pixels, size_t count)
{
    // Rounds to nearest. For example, colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    // Alpha 0 zeroes the colour, and opaque pixels are skipped.
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned a = pixels[3];
        if (a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            pixels[c] = static_cast<unsigned char>((pixels[c] * a + 127) / 255);
    }
}

// Owned by decodePng, so the pixel and row buffers outlive a longjmp out of readPng and are freed
// there. The offset only ever grows, up to size.
struct PngReadState {
    const unsigned char* data;
    size_t size;
    size_t offset;
    unsigned char* pixels;
    png_bytep* rows;
    png_uint_32 width;
    png_uint_32 height;
    bool hasAlpha;
    bool premultiply; // asked for, and done when there is alpha
};

// libpng's error callback must not return, so it jumps to the setjmp in readPng or writePng. The
// message is not kept.
[[noreturn]] void failPng(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) { }

// Compared as length > size - offset so that the sum can never overflow. The subtraction cannot
// wrap, because offset never passes size.
void readPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (length > state->size - state->offset)
        png_error(png, "truncated");
    std::memcpy(out, state->data + state->offset, length);
    state->offset += length;
}

bool readPng(PngReadState* state)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Every png_error lands here. The pixel and row buffers are not freed here; decodePng frees
    // them whether or not this succeeds.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, state, readPngBytes);
    // Rejects a side above kMaxImageSide inside png_read_info. isImageSizeAllowed below adds the
    // total-pixel limit.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &state->width, &state->height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (!isImageSizeAllowed(state->width, state->height))
        png_error(png, "too large");
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // A tRNS chunk counts as alpha even for palette, grey or RGB images without an alpha channel.
    state->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;

    // Every layout becomes 8-bit RGBA.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparentColour)
        png_set_tRNS_to_alpha(png);
    // Sixteen-bit samples are scaled down to 8 bits.
    png_set_scale_16(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    // Sources without alpha get an opaque 0xFF fourth byte, so each pixel is always 4 bytes.
    if (!state->hasAlpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Adam7 images report 7 passes, others 1. With interlacing, a row is final only after the last
    // pass.
    const bool interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    const size_t stride = static_cast<size_t>(state->width) * 4;
    // Guards the buffer below. If the transforms did not yield exactly 4 bytes per pixel, the rows
    // would overrun it.
    if (png_get_rowbytes(png, info) != stride)
        png_error(png, "unexpected row layout");

    // Allocated with nothrow, so a failed allocation becomes a png_error instead of an exception
    // thrown through libpng. The size is at most 8192 x 8192 x 4 bytes.
    state->pixels = new (std::nothrow) unsigned char[stride * state->height];
    state->rows = new (std::nothrow) png_bytep[state->height];
    if (!state->pixels || !state->rows)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < state->height; ++y)
        state->rows[y] = state->pixels + y * stride;
    const bool multiplyAlpha = state->premultiply && state->hasAlpha;
    // Rows of an interlaced image change on every pass, so premultiplying waits until
    // png_read_image has run all of them.
    if (interlaced) {
        png_read_image(png, state->rows);
        if (multiplyAlpha)
            premultiply(state->pixels, static_cast<size_t>(state->width) * state->height);
    } else {
        // Each row while it is still in the cache.
        for (png_uint_32 y = 0; y < state->height; ++y) {
            png_read_row(png, state->rows[y], nullptr);
            if (multiplyAlpha)
                premultiply(state->rows[y], state->width);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool decodePng(const unsigned char* data, size_t size, bool premultiply, DecodedImage& out)
{
    PngReadState state {};
    state.data = data;
    state.size = size;
    state.premultiply = premultiply;
    const bool ok = readPng(&state);
    // Runs after success and failure alike. The pixels are handed to a unique_ptr, which frees
    // them if ok is false.
    delete[] state.rows;
    std::unique_ptr<unsigned char[]> pixels(state.pixels);
    if (!ok)
        return false;
    out.pixels = std::move(pixels);
    out.width = state.width;
    out.height = state.height;
    out.hasAlpha = state.hasAlpha;
    // Premultiplied only when asked for and when alpha was present, matching what readPng did.
    out.premultiplied = premultiply && state.hasAlpha;
    return true;
}

struct PngWriteState {
    const unsigned char* rgba;
    unsigned width;
    unsigned height;
    bool withAlpha;
    bool premultiplied;
    // Scratch row for un-premultiplying. It is allocated in writePng and freed by encodePng.
    unsigned char* row;
    std::string* out;
};

void writePngBytes(png_structp png, png_bytep data, size_t length)
{
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    bool stored = true;
    // A throwing append must not unwind through libpng's C frames, so the exception is caught and
    // turned into png_error.
    try {
        state->out->append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        stored = false;
    }
    if (!stored)
        png_error(png, "out of memory");
}

// The output is an in-memory string, so there is nothing to flush.
void flushPng(png_structp) { }

// PNG keeps straight alpha: divide the premultiplied colours back out.
void unpremultiplyRow(const unsigned char* in, unsigned char* out, unsigned width)
{
    // Rounds to nearest and clamps. For example, 100 at alpha 128 gives (25500 + 64) / 128 = 199,
    // and 200 at alpha 100 would give 510, clamped to 255. Alpha 0 gives an all-zero pixel.
    for (unsigned x = 0; x < width; ++x, in += 4, out += 4) {
        const unsigned a = in[3];
        if (a == 255) {
            std::memcpy(out, in, 4);
        } else if (a == 0) {
            std::memset(out, 0, 4);
        } else {
            for (int c = 0; c < 3; ++c) {
                const unsigned value = (in[c] * 255u + a / 2) / a;
                out[c] = static_cast<unsigned char>(value > 255 ? 255 : value);
            }
            out[3] = static_cast<unsigned char>(a);
        }
    }
}

bool writePng(PngWriteState* state)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Failures after this point, including a throwing append in writePngBytes, return false here.
    // encodePng frees the scratch row.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, state, writePngBytes, flushPng);
    png_set_IHDR(png, info, state->width, state->height, 8,
        state->withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // On writing, the filler tells libpng to strip the fourth byte of each 4-byte input pixel.
    // This is how RGB output drops alpha.
    if (!state->withAlpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    const size_t stride = static_cast<size_t>(state->width) * 4;
    const bool unpremultiply = state->withAlpha && state->premultiplied;
    if (unpremultiply) {
        state->row = new (std::nothrow) unsigned char[stride];
        if (!state->row)
            png_error(png, "out of memory");
    }
    for (unsigned y = 0; y < state->height; ++y) {
        const unsigned char* source = state->rgba + y * stride;
        if (unpremultiply) {
            unpremultiplyRow(source, state->row, state->width);
            source = state->row;
        }
        png_write_row(png, source);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG

struct JpegErrorManager {
    // base comes first, so the jpeg_error_mgr pointer that libjpeg keeps can be cast back to the
    // whole manager in failJpeg.
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg's error_exit must not return; the jump goes to the setjmp in readJpeg or writeJpeg.
[[noreturn]] void failJpeg(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// A negative level is a warning; other warnings and trace messages are dropped.
void reportJpegMessage(j_common_ptr info, int level)
{
    // libjpeg only warns when the data run out and pads the picture with grey; a truncated file fails.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        failJpeg(info);
}

void ignoreJpegOutput(j_common_ptr) { }

// The progress monitor is called during decoding. A decompressor past kMaxJpegScans input scans is
// stopped.
void checkJpegScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans)
        failJpeg(info);
}

// Must run before jpeg_create_compress or jpeg_create_decompress, which expect the err pointer to
// be set already.
void useJpegErrorManager(JpegErrorManager& manager, jpeg_error_mgr*& slot)
{
    slot = jpeg_std_error(&manager.base);
    manager.base.error_exit = failJpeg;
    manager.base.emit_message = reportJpegMessage;
    manager.base.output_message = ignoreJpegOutput;
}

// Holds the whole libjpeg state and the jump buffer. decodeJpeg allocates it with new and frees it
// after reading out the pixels.
struct JpegReadState {
    const unsigned char* data;
    size_t size;
    unsigned char* pixels;
    unsigned width;
    unsigned height;
    jpeg_decompress_struct info;
    JpegErrorManager error;
    jpeg_progress_mgr progress;
};

// CMYK as the decoder hands it over, to RGB; Adobe's files store the inks inverted.
void convertCmykRows(unsigned char* pixels, size_t count, bool inverted)
{
    // For example, with inverted inks, a stored 200 with key 255 stays (200 * 255 + 127) / 255 =
    // 200. Without inversion, a 0 ink with 0 key gives full 255. The fourth byte ends as opaque
    // alpha.
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned keyLight = inverted ? pixels[3] : 255u - pixels[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned light = inverted ? pixels[c] : 255u - pixels[c];
            pixels[c] = static_cast<unsigned char>((light * keyLight + 127) / 255);
        }
        pixels[3] = 255;
    }
}

bool readJpeg(JpegReadState* state)
{
    jpeg_decompress_struct* info = &state->info;
    useJpegErrorManager(state->error, info->err);
    if (setjmp(state->error.jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    state->progress.progress_monitor = checkJpegScans;
    info->progress = &state->progress;
    // 512 << 20 bytes, which is 512 MiB.
    info->mem->max_memory_to_use = kMaxCodecMemory;
    jpeg_mem_src(info, state->data, static_cast<unsigned long>(state->size));
    jpeg_read_header(info, TRUE);
    if (!isImageSizeAllowed(info->image_width, info->image_height))
        failJpeg(reinterpret_cast<j_common_ptr>(info));
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    // JCS_EXT_RGBA writes 4 bytes per pixel with alpha 255. CMYK keeps its four raw inks for
    // convertCmykRows.
    info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(info);
    // Ensures the 4-byte stride below matches the decoder's rows and that no scaling changed the
    // size.
    if (info->output_components != 4 || info->output_width != info->image_width
        || info->output_height != info->image_height)
        failJpeg(reinterpret_cast<j_common_ptr>(info));
    state->width = info->output_width;
    state->height = info->output_height;
    const size_t stride = static_cast<size_t>(state->width) * 4;
    state->pixels = new (std::nothrow) unsigned char[stride * state->height];
    if (!state->pixels)
        failJpeg(reinterpret_cast<j_common_ptr>(info));
    while (info->output_scanline < info->output_height) {
        // Each row is written at its own scanline offset, so the buffer fills top row first.
        JSAMPROW row = state->pixels + info->output_scanline * stride;
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            failJpeg(reinterpret_cast<j_common_ptr>(info));
    }
    // The Adobe marker selects the inverted ink form.
    if (cmyk)
        convertCmykRows(
            state->pixels, static_cast<size_t>(state->width) * state->height, info->saw_Adobe_marker);
    // The whole picture is in; what follows it does not matter.
    jpeg_destroy_decompress(info);
    return true;
}

bool decodeJpeg(const unsigned char* data, size_t size, DecodedImage& out)
{
    // Allocated rather than kept on the stack. A failed allocation is an ordinary false.
    auto* state = new (std::nothrow) JpegReadState {};
    if (!state)
        return false;
    state->data = data;
    state->size = size;
    const bool ok = readJpeg(state);
    // Taken before the state is deleted, so the pixels are freed on failure and kept on success.
    std::unique_ptr<unsigned char[]> pixels(state->pixels);
    const unsigned width = state->width;
    const unsigned height = state->height;
    delete state;
    if (!ok)
        return false;
    out.pixels = std::move(pixels);
    out.width = width;
    out.height = height;
    // The JPEG output's fourth byte is always 255, so the image counts as opaque.
    out.hasAlpha = false;
    out.premultiplied = false;
    return true;
}

struct JpegWriteState {
    const unsigned char* rgba;
    unsigned width;
    unsigned height;
    int quality;
    // jpeg_mem_dest allocates and grows this buffer. encodeJpeg releases it with free in every
    // case.
    unsigned char* bytes;
    unsigned long size;
    jpeg_compress_struct info;
    JpegErrorManager error;
};

bool writeJpeg(JpegWriteState* state)
{
    jpeg_compress_struct* info = &state->info;
    useJpegErrorManager(state->error, info->err);
    if (setjmp(state->error.jump)) {
        jpeg_destroy_compress(info);
        return false;
    }
    jpeg_create_compress(info);
    jpeg_mem_dest(info, &state->bytes, &state->size);
    info->image_width = state->width;
    info->image_height = state->height;
    info->input_components = 4;
    // The fourth input byte is ignored, which is how alpha is dropped.
    info->in_color_space = JCS_EXT_RGBX;
    // Must follow in_color_space, because the defaults are chosen from it.
    jpeg_set_defaults(info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(info, state->quality, TRUE);
    // No chroma subsampling: the saved picture should keep the colour detail.
    info->comp_info[0].h_samp_factor = 1;
    info->comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(info, TRUE);
    const size_t stride = static_cast<size_t>(state->width) * 4;
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<unsigned char*>(state->rgba + info->next_scanline * stride);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    return true;
}

// ---- TIFF

struct TiffSource {
    // Readable bytes come from data[0, size); offset is the next byte that readTiffBytes returns.
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

// Returns a short count near the end and 0 past it, so libtiff sees the end of the data.
tmsize_t readTiffBytes(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* source = static_cast<TiffSource*>(handle);
    if (length <= 0 || source->offset >= source->size)
        return 0;
    toff_t count = source->size - source->offset;
    if (static_cast<toff_t>(length) < count)
        count = static_cast<toff_t>(length);
    std::memcpy(buffer, source->data + source->offset, count);
    source->offset += count;
    return static_cast<tmsize_t>(count);
}

// The file is opened read-only, so no byte is ever accepted.
tmsize_t writeTiffBytes(thandle_t, void*, tmsize_t)
{
    return 0;
}

// For example, with size 100 and the offset at 80, SEEK_CUR by 40 would reach 120 and is refused.
// Checking offset against size first keeps base + offset from wrapping.
toff_t seekTiff(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffSource*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = source->offset;
    else if (whence == SEEK_END)
        base = source->size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // Offsets are unsigned; a position past the end is refused rather than wrapped.
    if (offset > source->size || base + offset > source->size)
        return static_cast<toff_t>(-1);
    source->offset = base + offset;
    return source->offset;
}

// The data belong to the caller, so there is nothing to close.
int closeTiff(thandle_t)
{
    return 0;
}

toff_t sizeOfTiff(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->size;
}

// Returning 0 declines mapping; the "m" mode already asks libtiff not to map.
int mapTiff(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapTiff(thandle_t, void*, toff_t) { }

// A non-zero return marks the message as handled, so nothing is printed.
int silenceTiff(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

bool decodeTiff(const unsigned char* data, size_t size, DecodedImage& out)
{
    TiffSource source { data, static_cast<toff_t>(size), 0 };
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxCodecMemory);
    TIFFOpenOptionsSetErrorHandlerExtR(options, silenceTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, silenceTiff, nullptr);
    // "m": read through the procedures, never through a mapping.
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", &source, readTiffBytes, writeTiffBytes, seekTiff,
        closeTiff, sizeOfTiff, mapTiff, unmapTiff, options);
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return false;

    bool ok = false;
    char message[1024];
    TIFFRGBAImage image;
    // The 1 tells libtiff to stop at the first error. message gets its reason, but nothing reads
    // it.
    if (TIFFRGBAImageOK(tiff, message) && TIFFRGBAImageBegin(&image, tiff, 1, message)) {
        if (isImageSizeAllowed(image.width, image.height)) {
            const size_t count = static_cast<size_t>(image.width) * image.height;
            std::unique_ptr<uint32_t[]> words(new (std::nothrow) uint32_t[count]);
            // Asks for top-left orientation, so rows come out top row first like the other
            // decoders.
            image.req_orientation = ORIENTATION_TOPLEFT;
            if (words && TIFFRGBAImageGet(&image, words.get(), image.width, image.height)) {
                // libtiff packs each pixel as A B G R from the high byte: R G B A in memory.
                out.pixels.reset(reinterpret_cast<unsigned char*>(words.release()));
                out.width = image.width;
                out.height = image.height;
                out.hasAlpha = image.alpha != 0;
                // libtiff multiplies colours by unassociated alpha itself, except for grey images.
                const bool grey = image.photometric == PHOTOMETRIC_MINISBLACK
                    || image.photometric == PHOTOMETRIC_MINISWHITE;
                // For example, grey with unassociated alpha stays straight, and decodeSystemImage
                // premultiplies it afterwards. RGB with alpha arrives already premultiplied.
                out.premultiplied = out.hasAlpha && !(grey && image.alpha == EXTRASAMPLE_UNASSALPHA);
                ok = true;
            }
        }
        // Runs whenever Begin succeeded, whether or not the pixels were read.
        TIFFRGBAImageEnd(&image);
    }
    TIFFClose(tiff);
    return ok;
}

// ---- WebP

bool decodeWebpPixels(const unsigned char* data, size_t size, bool premultiply, DecodedImage& out)
{
    // WebPGetFeatures reads only the header, to size the buffer before decoding.
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK)
        return false;
    const int width = config.input.width;
    const int height = config.input.height;
    if (width <= 0 || height <= 0 || !isImageSizeAllowed(width, height))
        return false;
    const size_t stride = static_cast<size_t>(width) * 4;
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[stride * height]);
    if (!pixels)
        return false;
    const bool hasAlpha = config.input.has_alpha != 0;
    // MODE_rgbA has libwebp premultiply while decoding; without alpha, premultiplying would change
    // nothing.
    config.output.colorspace = premultiply && hasAlpha ? MODE_rgbA : MODE_RGBA;
    // The decoder writes straight into pixels. WebPFreeDecBuffer then frees nothing that pixels
    // owns.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = stride * height;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return false;
    out.pixels = std::move(pixels);
    out.width = static_cast<unsigned>(width);
    out.height = static_cast<unsigned>(height);
    out.hasAlpha = hasAlpha;
    out.premultiplied = premultiply && hasAlpha;
    return true;
}

} // namespace

// Null or too-short input is Unknown. The TIFF signatures are classic ('*') and BigTIFF ('+'),
// little- and big-endian, and WebP skips the four RIFF length bytes.
ImageContainer detectImageContainer(const unsigned char* data, size_t size)
{
    if (!data)
        return ImageContainer::Unknown;
    static const unsigned char pngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0)
        return ImageContainer::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageContainer::Jpeg;
    if (size >= 4
        && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0
            || std::memcmp(data, "II+\0", 4) == 0 || std::memcmp(data, "MM\0+", 4) == 0))
        return ImageContainer::Tiff;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ImageContainer::Webp;
    return ImageContainer::Unknown;
}

bool decodeSystemImage(const unsigned char* data, size_t size, DecodedImage& out)
{
    DecodedImage image;
    bool ok = false;
    switch (detectImageContainer(data, size)) {
    case ImageContainer::Png:
        // PNG and WebP premultiply while decoding, and JPEG never has alpha. Only straight TIFF
        // output is left for the pass below.
        ok = decodePng(data, size, true, image);
        break;
    case ImageContainer::Jpeg:
        ok = decodeJpeg(data, size, image);
        break;
    case ImageContainer::Tiff:
        ok = decodeTiff(data, size, image);
        break;
    case ImageContainer::Webp:
        ok = decodeWebpPixels(data, size, true, image);
        break;
    case ImageContainer::Unknown:
        break;
    }
    if (!ok)
        return false;
    if (image.hasAlpha && !image.premultiplied)
        premultiply(image.pixels.get(), static_cast<size_t>(image.width) * image.height);
    // Afterwards every image with alpha is premultiplied, and out is replaced only on success.
    image.premultiplied = image.hasAlpha;
    out = std::move(image);
    return true;
}

bool decodeWebp(const unsigned char* data, size_t size, DecodedImage& out)
{
    // Null or empty input is refused before libwebp sees it.
    if (!data || size == 0)
        return false;
    return decodeWebpPixels(data, size, false, out);
}

bool encodePng(const unsigned char* rgba, unsigned width, unsigned height, bool withAlpha, std::string& out,
    bool premultiplied)
{
    if (!rgba || width == 0 || height == 0)
        return false;
    // The string is emptied first, and the write callback then appends to it as libpng produces
    // bytes.
    out.clear();
    PngWriteState state { rgba, width, height, withAlpha, premultiplied, nullptr, &out };
    const bool ok = writePng(&state);
    // The scratch row is freed after success and failure alike.
    delete[] state.row;
    return ok;
}

bool encodeJpeg(const unsigned char* rgba, unsigned width, unsigned height, int quality, std::string& out)
{
    if (!rgba || width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION)
        return false;
    auto* state = new (std::nothrow) JpegWriteState {};
    if (!state)
        return false;
    state->rgba = rgba;
    state->width = width;
    state->height = height;
    // Clamped into 1 to 100. For example, 0 becomes 1 and 150 becomes 100.
    state->quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    bool ok = writeJpeg(state);
    if (ok) {
        try {
            // out is touched only when compression succeeded. A throwing assign turns into false.
            out.assign(reinterpret_cast<const char*>(state->bytes), state->size);
        } catch (...) {
            ok = false;
        }
    }
    // libjpeg's output buffer is freed on every path.
    std::free(state->bytes);
    delete state;
    return ok;
}

} // namespace lark
