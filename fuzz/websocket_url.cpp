// The web socket address reader on arbitrary text: the parts must come from the text (host and
// path are pieces of it, the port a valid port or 0), and an address with a space or control
// character must never count as usable.

#include "net/WebSocketAddress.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const lark::extension::WebSocketAddress address = lark::extension::WebSocketAddress::parse(url);
    if (address.port < 0 || address.port > 65535)
        abort();
    if (url.find(address.host) == std::string::npos || address.path.empty() || address.path[0] != '/')
        abort();
    if (address.path.size() > 1 && url.find(address.path.substr(1)) == std::string::npos)
        abort();
    for (unsigned char c : url) {
        if ((c <= 0x20 || c == 0x7f) && address.usable)
            abort();
    }
    return 0;
}
