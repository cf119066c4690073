#pragma once
// The TGA reader behind the tile-map atlas: uncompressed true colour and grey, run-length true colour.

namespace lark {

// Values of sImageTGA::status.
enum {
    TGA_OK = 0,
    TGA_SHORT_DATA = 2, // the file holds fewer pixel bytes than its header promises, or run-length
                        // data too short to fill the image even at 128 pixels a packet
    TGA_COLOR_MAPPED = 3, // type 1, not supported
    TGA_BAD_HEADER = 4, // short header, unusable size or depth, out of memory, or the row flip failed
    TGA_UNSUPPORTED_TYPE = 5,
};

struct sImageTGA {
    int status;
    unsigned char type;
    unsigned char pixelDepth; // bits per pixel
    signed short width;
    signed short height;
    // width x height x pixelDepth / 8 bytes, bottom row first; colours in R G B (A) order. Allocated
    // with calloc: pixels the file does not supply are zero.
    unsigned char* imageData;
    int flipped; // set while the rows are stored top row first
};

// The file through the deciphering reader; null only when it cannot be read. The caller checks
// status and frees the record with tgaDestroy.
sImageTGA* tgaLoad(const char* fileName);
void tgaDestroy(sImageTGA* info);

// The steps of tgaLoad. The loaders expect imageData to hold width x height x pixelDepth / 8 bytes.
bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
bool tgaLoadRLEImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
void tgaFlipImage(sImageTGA* info);

} // namespace lark
