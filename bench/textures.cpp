// Image decoding through LKImage against libpng's own simple decoder, and text rendering.

#include "BenchTiming.h"
#include "lark.h"

#include <png.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace lark;
using namespace bench;

namespace {

// Smooth gradients with a little noise and a soft alpha edge, as game art tends to have.
std::vector<unsigned char> samplePixels(unsigned side)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4);
    // A 32-bit xorshift generator with shifts 13, 17 and 5; its nonzero fixed seed gives the same
    // bytes on every run, and a zero state would stay zero.
    unsigned state = 2463534242u;
    for (unsigned y = 0; y < side; ++y) {
        for (unsigned x = 0; x < side; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            unsigned char* p = &pixels[(static_cast<size_t>(y) * side + x) * 4];
            // Red and green ramp from 0 toward 255 across the image: at side 2048, x = 1024 gives
            // 1024 * 255 / 2048 = 127.
            p[0] = static_cast<unsigned char>(x * 255 / side);
            p[1] = static_cast<unsigned char>(y * 255 / side);
            // The low 4 bits of the generator put blue between 128 and 143.
            p[2] = static_cast<unsigned char>(128 + (state & 15));
            // Alpha is min(x, y) capped at 255, so it fades in near the x = 0 and y = 0 edges:
            // (10, 500) gets 10, and (300, 400) gets 255.
            const unsigned edge = x < y ? x : y;
            p[3] = static_cast<unsigned char>(edge < 255 ? edge : 255);
        }
    }
    return pixels;
}

std::string encodeSample(unsigned side)
{
    const std::vector<unsigned char> pixels = samplePixels(side);
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // A null buffer makes libpng only compute the encoded size into size; the second call writes
    // the data.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return std::string();
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        return std::string();
    // After the second call, size holds the bytes actually written, which can be fewer than the
    // first estimate.
    bytes.resize(size);
    return bytes;
}

void benchDecode()
{
    const unsigned side = 2048;
    const std::string png = encodeSample(side);
    if (png.empty()) {
        std::printf("decode: could not make the sample PNG\n");
        return;
    }
    // 2048 * 2048 / 1e6 = 4.19 megapixels, used for the throughput columns.
    const double megapixels = side * side / 1e6;
    std::printf("decode: %ux%u RGBA PNG, %.2f MB compressed\n", side, side, png.size() / 1e6);

    // ok is shared by both timed loops: after one failure, && skips the later decode calls, and
    // the failure is reported once at the end.
    bool ok = true;
    const double lark = best(5, [&] {
        LKImage* image = new LKImage();
        ok = ok
            && image->initWithImageData(const_cast<char*>(png.data()), static_cast<int>(png.size()), kFmtPng);
        image->release();
    });

    std::vector<unsigned char> buffer(static_cast<size_t>(side) * side * 4);
    const double simple = best(5, [&] {
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        ok = ok && png_image_begin_read_from_memory(&image, png.data(), png.size());
        // The format is set between begin and finish, so libpng converts to 8-bit RGBA, which
        // matches the side * side * 4 buffer; a row stride of 0 means rows are packed.
        image.format = PNG_FORMAT_RGBA;
        ok = ok && png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr);
        png_image_free(&image);
    });
    if (!ok)
        std::printf("decode: a decode failed\n");
    std::printf("  LKImage (premultiplied)   %8.2f ms  %7.1f Mpixel/s\n", lark * 1e3, megapixels / lark);
    std::printf("  libpng simple API         %8.2f ms  %7.1f Mpixel/s\n", simple * 1e3, megapixels / simple);
    // A ratio above 1 means LKImage took longer than libpng.
    std::printf("  ratio LKImage / libpng    %8.2f\n", lark / simple);
}

void benchText()
{
    const char* text = "The quick brown fox jumps over the lazy dog; 0123456789 + 你好世界!!";
    // The count is in characters, not bytes: each of the four CJK characters takes 3 bytes in
    // UTF-8.
    std::printf("text: %d characters\n", lk_utf8_strlen(text));
    struct Case {
        const char* name;
        bool shadow;
        bool stroke;
    };
    const Case cases[] = { { "plain", false, false }, { "shadow and stroke", true, true } };
    bool first = true;
    for (const Case& c : cases) {
        unsigned width = 0;
        unsigned height = 0;
        // The lambda captures c, width and height by reference, so the printed size is that of the
        // last image rendered for the current case.
        auto renderOnce = [&] {
            LKImage* image = new LKImage();
            image->initWithStringShadowStroke(text, 0, 0, LKImage::kAlignCenter, "DejaVu Sans", 24, 1.0f,
                1.0f, 1.0f, c.shadow, 2.0f, -2.0f, 1.0f, 2.0f, c.stroke, 0.0f, 0.0f, 0.0f, 1.5f);
            width = image->getWidth();
            height = image->getHeight();
            image->release();
        };
        // Only the first case gets the cold run, so the font setup stays out of the 200-run
        // averages of both cases.
        if (first) {
            // The first string pays for fontconfig and opening the faces.
            const double cold = best(1, renderOnce);
            std::printf("  first string (font lookup) %8.3f ms\n", cold * 1e3);
            first = false;
        }
        const int runs = 200;
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < runs; ++i)
            renderOnce();
        // The time per string is the total over 200 untimed-apart runs divided by runs.
        const double each = secondsSince(start) / runs;
        std::printf("  %-18s %ux%u  %8.3f ms per string\n", c.name, width, height, each * 1e3);
    }
}

} // namespace

int main()
{
    benchDecode();
    benchText();
    return 0;
}
