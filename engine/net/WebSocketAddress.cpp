#include "net/WebSocketAddress.h"

namespace lark::extension {

WebSocketAddress WebSocketAddress::parse(const std::string& url)
{
    WebSocketAddress address;
    std::string rest = url;
    if (rest.compare(0, 5, "ws://") == 0)
        rest.erase(0, 5);
    else if (rest.compare(0, 6, "wss://") == 0) {
        rest.erase(0, 6);
        address.useTLS = true;
    }
    for (const unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f)
            address.usable = false;
    }

    const size_t slash = rest.find('/');
    const std::string hostPart = rest.substr(0, slash);
    address.path = slash == std::string::npos ? "/" : "/" + rest.substr(slash + 1);

    // An IPv6 literal keeps its brackets, and its colons are not the port's; one never closed is
    // the host whole.
    const size_t closing = hostPart.compare(0, 1, "[") == 0 ? hostPart.find(']') : 0;
    const size_t colon = closing == std::string::npos ? closing : hostPart.find(':', closing);
    if (colon == std::string::npos) {
        address.host = hostPart;
        address.port = address.useTLS ? 443 : 80;
        return address;
    }
    address.host = hostPart.substr(0, colon);
    // As far as digits go; a number past the last port is no port at all.
    long port = 0;
    for (size_t i = colon + 1; i < hostPart.size() && hostPart[i] >= '0' && hostPart[i] <= '9'; ++i) {
        port = port * 10 + (hostPart[i] - '0');
        if (port > 65535) {
            port = 0;
            break;
        }
    }
    address.port = static_cast<int>(port);
    return address;
}

} // namespace lark::extension
