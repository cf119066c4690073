#pragma once
// Resolving sound file names that the search paths did not find.

#include <string>

namespace lark {

class LSUtilities {
public:
    // An absolute or empty path comes back as it is. Otherwise the bundle's resource of the last
    // component's name, in the folder the other components name, when the bundle holds it; else the
    // path unchanged.
    static std::string fullPathFromRelativePath(const std::string& path);
};

} // namespace lark
