#pragma once
// The push-notification device token in the text form scripts read.

#include <cstddef>
#include <string>

namespace lark::host {

// How the platform describes token bytes: "<", lower-case hexadecimal in groups of four bytes
// separated by spaces, ">".
std::string deviceTokenDescription(const unsigned char* bytes, size_t length);

// The description trimmed of surrounding white space, with every " ", "<" and ">" removed.
std::string deviceTokenText(const std::string& description);

} // namespace lark::host
