#pragma once
// The parts of a web socket address ("ws://host[:port][/path]" or "wss://..."), as the client reads
// them: no scheme is a plain address, the port defaults to 80 (443 for "wss") and the path to "/".

#include <string>

namespace lark::extension {

struct WebSocketAddress {
    // An IPv6 literal as written, in its brackets ("[::1]"); the client connects to none.
    std::string host;
    // 0 when the digits after ":" are missing or do not fit a port.
    int port = 80;
    // "/" and everything after the host's first "/", query included.
    std::string path = "/";
    bool useTLS = false;
    // False when the address holds a space or a control character, which would leak into the
    // handshake's request line or headers; such an address is never connected to.
    bool usable = true;

    static WebSocketAddress parse(const std::string& url);
};

} // namespace lark::extension
