// The decoders of the image formats beyond PNG (JPEG, TIFF, WebP), opened by the first image of
// their format, and JPEG's encoder, opened by the first image saved as JPEG.

#include "platform/LazyLibrary.h"

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/decode.h>

// Defines three independent lazy libraries, for JPEG, TIFF and WebP, and forwarders for the calls
// made into each; a forwarder opens only its own library on its first call and resolves its
// function once. The JPEG entries are jpeg_CreateDecompress and jpeg_CreateCompress, and the WebP
// entries carry the Internal suffix. That is because the jpeg_create_* macros of jpeglib.h and the
// inline WebPInitDecoderConfig and WebPGetFeatures of decode.h expand to these names with a
// version argument, so callers can keep the header forms. TIFF input goes through
// TIFFClientOpenExt with caller-supplied I/O callbacks. A failure to open or resolve ends the
// process with status 127.
LARK_LAZY_LIBRARY(jpegLibrary, LARK_SONAME_JPEG)
LARK_LAZY_LIBRARY(tiffLibrary, LARK_SONAME_TIFF)
LARK_LAZY_LIBRARY(webpLibrary, LARK_SONAME_WEBP)

LARK_LAZY_FUNCTION(
    jpegLibrary(), struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * error), (error))
LARK_LAZY_FUNCTION(jpegLibrary(), void, jpeg_CreateDecompress,
    (j_decompress_ptr info, int version, size_t size), (info, version, size))
LARK_LAZY_FUNCTION(jpegLibrary(), void, jpeg_destroy_decompress, (j_decompress_ptr info), (info))
LARK_LAZY_FUNCTION(jpegLibrary(), void, jpeg_mem_src,
    (j_decompress_ptr info, const unsigned char* buffer, unsigned long size), (info, buffer, size))
LARK_LAZY_FUNCTION(
    jpegLibrary(), int, jpeg_read_header, (j_decompress_ptr info, boolean requireImage), (info, requireImage))
LARK_LAZY_FUNCTION(jpegLibrary(), boolean, jpeg_start_decompress, (j_decompress_ptr info), (info))
LARK_LAZY_FUNCTION(jpegLibrary(), JDIMENSION, jpeg_read_scanlines,
    (j_decompress_ptr info, JSAMPARRAY lines, JDIMENSION count), (info, lines, count))
LARK_LAZY_FUNCTION(jpegLibrary(), void, jpeg_CreateCompress, (j_compress_ptr info, int version, size_t size),
    (info, version, size))
LARK_LAZY_FUNCTION(jpegLibrary(), void, jpeg_destroy_compress, (j_compress_ptr info), (info))
LARK_LAZY_FUNCTION(jpegLibrary(), void, jpeg_mem_dest,
    (j_compress_ptr info, unsigned char** buffer, unsigned long* size), (info, buffer, size))
LARK_LAZY_FUNCTION(jpegLibrary(), void, jpeg_set_defaults, (j_compress_ptr info), (info))
LARK_LAZY_FUNCTION(jpegLibrary(), void, jpeg_set_quality,
    (j_compress_ptr info, int quality, boolean baseline), (info, quality, baseline))
LARK_LAZY_FUNCTION(
    jpegLibrary(), void, jpeg_start_compress, (j_compress_ptr info, boolean allTables), (info, allTables))
LARK_LAZY_FUNCTION(jpegLibrary(), JDIMENSION, jpeg_write_scanlines,
    (j_compress_ptr info, JSAMPARRAY lines, JDIMENSION count), (info, lines, count))
LARK_LAZY_FUNCTION(jpegLibrary(), void, jpeg_finish_compress, (j_compress_ptr info), (info))

LARK_LAZY_FUNCTION(tiffLibrary(), TIFF*, TIFFClientOpenExt,
    (const char* name, const char* mode, thandle_t client, TIFFReadWriteProc read, TIFFReadWriteProc write,
        TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size, TIFFMapFileProc map,
        TIFFUnmapFileProc unmap, TIFFOpenOptions* options),
    (name, mode, client, read, write, seek, close, size, map, unmap, options))
LARK_LAZY_FUNCTION(tiffLibrary(), void, TIFFClose, (TIFF * file), (file))
LARK_LAZY_FUNCTION(tiffLibrary(), TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), ())
LARK_LAZY_FUNCTION(tiffLibrary(), void, TIFFOpenOptionsFree, (TIFFOpenOptions * options), (options))
LARK_LAZY_FUNCTION(tiffLibrary(), void, TIFFOpenOptionsSetMaxSingleMemAlloc,
    (TIFFOpenOptions * options, tmsize_t size), (options, size))
LARK_LAZY_FUNCTION(tiffLibrary(), void, TIFFOpenOptionsSetErrorHandlerExtR,
    (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data), (options, handler, data))
LARK_LAZY_FUNCTION(tiffLibrary(), void, TIFFOpenOptionsSetWarningHandlerExtR,
    (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data), (options, handler, data))
LARK_LAZY_FUNCTION(tiffLibrary(), int, TIFFRGBAImageOK, (TIFF * file, char message[1024]), (file, message))
LARK_LAZY_FUNCTION(tiffLibrary(), int, TIFFRGBAImageBegin,
    (TIFFRGBAImage * image, TIFF* file, int stop, char message[1024]), (image, file, stop, message))
LARK_LAZY_FUNCTION(tiffLibrary(), int, TIFFRGBAImageGet,
    (TIFFRGBAImage * image, uint32_t* raster, uint32_t width, uint32_t height),
    (image, raster, width, height))
LARK_LAZY_FUNCTION(tiffLibrary(), void, TIFFRGBAImageEnd, (TIFFRGBAImage * image), (image))

LARK_LAZY_FUNCTION(webpLibrary(), int, WebPInitDecoderConfigInternal,
    (WebPDecoderConfig * config, int version), (config, version))
LARK_LAZY_FUNCTION(webpLibrary(), VP8StatusCode, WebPGetFeaturesInternal,
    (const uint8_t* data, size_t size, WebPBitstreamFeatures* features, int version),
    (data, size, features, version))
LARK_LAZY_FUNCTION(webpLibrary(), VP8StatusCode, WebPDecode,
    (const uint8_t* data, size_t size, WebPDecoderConfig* config), (data, size, config))
LARK_LAZY_FUNCTION(webpLibrary(), void, WebPFreeDecBuffer, (WebPDecBuffer * buffer), (buffer))
