// Keyed archives: every UID, count and nesting comes from the input (an XML or binary property list).

#include "account/KeyedArchive.h"
#include "platform/PlistValue.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    lark::PlistValue archive;
    if (!lark::PlistValue::parse(data, size, archive))
        return 0;
    for (const char* key : { "root", "config" }) {
        lark::PlistValue out;
        std::string error;
        if (!lark::account::KeyedArchive::decodeTop(archive, key, out, error) && error.empty())
            __builtin_trap();
    }
    return 0;
}
