/*
 * Encodes RGBA pixels as PNG in memory, then writes the bytes to the path. On any failure it
 * returns false and puts a reason into the optional error string; a file that was opened but not
 * fully written is removed.
 */
#include "platform/LKPNGWriter.h"

#include "platform/ImageDecoders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lark {

namespace {

void failWith(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
}

} // namespace

bool writePNGFile(const char* path, const unsigned char* rgba, int width, int height, std::string* error)
{
    if (!path || !path[0] || !rgba || width <= 0 || height <= 0) {
        failWith(error, "no picture to write");
        return false;
    }
    std::string png;
    // Frames are written as read back: straight colour bytes with their alpha.
    if (!encodePng(rgba, static_cast<unsigned>(width), static_cast<unsigned>(height), true, png, false)) {
        failWith(error, "cannot encode PNG");
        return false;
    }
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        failWith(error, std::strerror(errno));
        return false;
    }
    // The write counts as done only when every encoded byte reached the stream.
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // A failed write keeps its own errno text, so that a later close failure cannot replace the
    // first reason.
    std::string reason = written ? "" : std::strerror(errno);
    // The close can still fail to flush buffered bytes, so it is checked even after a full write.
    if (std::fclose(file) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    if (!written) {
        // A short or failed write leaves no partial PNG at the path.
        std::remove(path);
        failWith(error, reason.empty() ? "cannot write PNG" : reason);
    }
    return written;
}

} // namespace lark
