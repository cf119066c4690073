/*
 * Reads TGA images from files that come through CZHelperFunc::getFileData. It parses the 18-byte
 * header, checks the depth and size, and checks that the bytes after the header could fill the
 * image before it allocates the pixel buffer with calloc. It then copies the pixels or expands
 * run-length packets into that buffer, turning B G R (A) order into R G B (A). Rows stored top row
 * first are flipped last. Each failure is recorded in the status of the record that is returned,
 * never as a null result once the file has been read.
 */
#include "base/TGAlib.h"

#include "base/CZHelperFunc.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace lark {

namespace {

constexpr unsigned long kHeaderSize = 18;
// The same bound as decoded images: a lying header must not allocate gigabytes.
constexpr unsigned long kMaxPixels = 8192ul * 8192ul;

unsigned bytesPerPixel(const sImageTGA* info)
{
    return info->pixelDepth / 8u;
}

unsigned long imageBytes(const sImageTGA* info)
{
    // For example, 64 x 32 pixels at 32 bits is 64 x 32 x 4 = 8192 bytes.
    return static_cast<unsigned long>(info->width) * static_cast<unsigned long>(info->height)
        * bytesPerPixel(info);
}

// TGA stores true colour as B G R (A).
void swapRedAndBlue(unsigned char* pixel)
{
    std::swap(pixel[0], pixel[2]);
}

bool hasUsableSize(const sImageTGA* info)
{
    const unsigned depth = info->pixelDepth;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return false;
    if (info->width <= 0 || info->height <= 0)
        return false;
    // Width and height come from signed shorts, so values above 32767 become negative and are
    // turned away by the test above.
    return static_cast<unsigned long>(info->width) * static_cast<unsigned long>(info->height) <= kMaxPixels;
}

// Whether the bytes after the header can fill the image: uncompressed pixels must all be there; a
// run-length packet of a count byte and one pixel gives at most 128 pixels.
bool dataCanFill(const sImageTGA* info, unsigned long bufSize)
{
    // Only called after tgaLoadHeader succeeded, so bufSize is at least the header size and this
    // cannot wrap.
    const unsigned long data = bufSize - kHeaderSize;
    const unsigned long pixels
        = static_cast<unsigned long>(info->width) * static_cast<unsigned long>(info->height);
    if (info->type != 10)
        return data >= pixels * bytesPerPixel(info);
    // At 24 bits, 400 data bytes allow 400 / 4 = 100 packets and so at most 12,800 pixels: a 128 x
    // 128 image (16,384 pixels) counts as short.
    return pixels <= data / (1 + bytesPerPixel(info)) * 128;
}

} // namespace

bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info)
{
    if (!buffer || !info || bufSize < kHeaderSize)
        return false;
    info->type = buffer[2];
    // Little-endian: bytes 0x00 and 0x02 give 512.
    info->width = static_cast<signed short>(buffer[12] | (buffer[13] << 8));
    info->height = static_cast<signed short>(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    // Bit 5 of the descriptor byte marks rows stored from the top.
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;
    return true;
}

bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info)
{
    if (!buffer || !info || !info->imageData || !hasUsableSize(info))
        return false;
    const unsigned long total = imageBytes(info);
    if (bufSize < kHeaderSize || bufSize - kHeaderSize < total)
        return false;
    std::memcpy(info->imageData, buffer + kHeaderSize, total);
    const unsigned mode = bytesPerPixel(info);
    // Grey (8 bits) and 16-bit pixels are copied unchanged; only true colour is reordered.
    if (mode >= 3) {
        for (unsigned long i = 0; i < total; i += mode)
            swapRedAndBlue(info->imageData + i);
    }
    return true;
}

bool tgaLoadRLEImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info)
{
    if (!buffer || !info || !info->imageData || !hasUsableSize(info))
        return false;
    const unsigned mode = bytesPerPixel(info);
    const unsigned long total
        = static_cast<unsigned long>(info->width) * static_cast<unsigned long>(info->height);
    unsigned long position = kHeaderSize;
    unsigned pending = 0;
    bool repeat = false;
    unsigned char pixel[4] = {};

    // Running out of data leaves the remaining pixels as they are (zero).
    for (unsigned long i = 0; i < total; ++i) {
        bool readPixel = true;
        if (pending > 0) {
            --pending;
            readPixel = !repeat;
        } else {
            if (position >= bufSize)
                break;
            const unsigned char count = buffer[position++];
            // 0x83 is a repeat packet: one pixel is read and used 4 times. 0x02 is a raw packet: 3
            // pixels are read one after another.
            repeat = (count & 0x80) != 0;
            pending = count & 0x7F;
        }
        if (readPixel) {
            // The first test keeps the subtraction from wrapping.
            if (position > bufSize || bufSize - position < mode)
                break;
            std::memcpy(pixel, buffer + position, mode);
            position += mode;
            if (mode >= 3)
                swapRedAndBlue(pixel);
        }
        // Repeated pixels reuse the bytes read at the packet's start, which stay in pixel.
        std::memcpy(info->imageData + i * mode, pixel, mode);
    }
    return true;
}

void tgaFlipImage(sImageTGA* info)
{
    if (!info || !info->imageData || info->width <= 0 || info->height <= 0)
        return;
    const size_t rowSize = static_cast<size_t>(info->width) * bytesPerPixel(info);
    unsigned char* row = new (std::nothrow) unsigned char[rowSize];
    if (!row) {
        info->status = TGA_BAD_HEADER;
        return;
    }
    const int height = info->height;
    // Height 5 swaps rows 0 and 4 and rows 1 and 3; the middle row stays.
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* top = info->imageData + static_cast<size_t>(y) * rowSize;
        unsigned char* bottom = info->imageData + static_cast<size_t>(height - 1 - y) * rowSize;
        std::memcpy(row, top, rowSize);
        std::memcpy(top, bottom, rowSize);
        std::memcpy(bottom, row, rowSize);
    }
    delete[] row;
    info->flipped = 0;
}

sImageTGA* tgaLoad(const char* fileName)
{
    unsigned long size = 0;
    unsigned char* buffer = CZHelperFunc::getFileData(fileName, "rb", &size);
    if (!buffer)
        return nullptr;

    sImageTGA* info = new (std::nothrow) sImageTGA {};
    if (!info) {
        delete[] buffer;
        return nullptr;
    }
    if (!tgaLoadHeader(buffer, size, info)) {
        info->status = TGA_BAD_HEADER;
    } else if (info->type == 1) {
        info->status = TGA_COLOR_MAPPED;
    } else if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = TGA_UNSUPPORTED_TYPE;
    } else if (!hasUsableSize(info)) {
        info->status = TGA_BAD_HEADER;
    } else if (!dataCanFill(info, size)) {
        // Checked before allocating: a small file must not cost an image-sized buffer.
        info->status = TGA_SHORT_DATA;
    } else if (!(info->imageData = static_cast<unsigned char*>(std::calloc(imageBytes(info), 1)))) {
        info->status = TGA_BAD_HEADER;
    } else {
        const bool loaded = info->type == 10 ? tgaLoadRLEImageData(buffer, size, info)
                                             : tgaLoadImageData(buffer, size, info);
        // The status is set before the flip, so a flip that cannot allocate its row replaces
        // TGA_OK with TGA_BAD_HEADER.
        info->status = loaded ? TGA_OK : TGA_SHORT_DATA;
        if (loaded && info->flipped)
            tgaFlipImage(info);
    }
    // The file's bytes are no longer needed once the pixels have been copied or expanded, whatever
    // the status.
    delete[] buffer;
    return info;
}

void tgaDestroy(sImageTGA* info)
{
    if (!info)
        return;
    std::free(info->imageData);
    delete info;
}

} // namespace lark
