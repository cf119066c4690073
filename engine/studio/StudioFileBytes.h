#pragma once
// The whole of a file that a scene or its render component reads, and the extension by which the
// readers tell the encodings apart.

#include "base/LKFileUtils.h"

#include <cctype>
#include <string>

namespace lark::extension {

// The file's bytes as the file utilities read them, freed with the holder.
struct StudioFileBytes {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    StudioFileBytes(const std::string& path, const char* mode)
    {
        bytes = LKFileUtils::sharedFileUtils()->getFileData(path.c_str(), mode, &size);
        if (!bytes)
            size = 0;
    }
    ~StudioFileBytes() { delete[] bytes; }
    // No bytes, or a first byte of 0: nothing to read.
    bool empty() const { return !bytes || size == 0 || bytes[0] == 0; }
    StudioFileBytes(const StudioFileBytes&) = delete;
    StudioFileBytes& operator=(const StudioFileBytes&) = delete;
};

// From the last '.' to the end, upper-cased; empty without a '.'.
inline std::string upperCaseExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace lark::extension
