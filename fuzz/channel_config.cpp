// The channel configuration file: a property list, or DES cipher text of a keyed archive.

#include "account/ZOLVChannelConfig.h"
#include "platform/PlistValue.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    lark::PlistValue out;
    std::string error;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bool read = lark::account::readChannelConfig(bytes, "cfg-key", out, error);
    // A configuration read holds both entries; a refusal says why.
    if (read ? !out.find("appid") || !out.find("appkey") : error.empty())
        __builtin_trap();
    return 0;
}
