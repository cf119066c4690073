/*
 * Hashes a type's run-time name case-insensitively, so names differing only in letter case
 * collide, and returns a fixed version string.
 */
#include "platform/LKClassHash.h"

namespace lark {

unsigned int class_hash_code(const std::type_info& info)
{
    unsigned int hash = 0;
    for (const char* p = info.name(); *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        hash = hash * 16777619u ^ c;
    }
    return hash;
}

const char* larkVersion()
{
    return "Lark 1.0";
}

} // namespace lark
