#pragma once
// Settings of the network code. They live in the persistent settings (LKUserDefault) under the keys
// below and are read on the main thread when a transfer, an update or a query starts; a change
// reaches the next one.

#include <cstdint>
#include <string>

namespace lark::net {

class NetSettings {
public:
    // A PEM file of CA certificates trusted besides the system's ("" for none).
    static const char* const kExtraCAFileKey;
    // Seconds a host-name query of the reachability monitor waits for the name to resolve (2).
    static const char* const kResolveTimeoutKey;
    // Lets the updater fetch over plain http (off). Unsafe: anyone on the path can then replace the
    // package; meant for local tests only.
    static const char* const kUpdateAllowsPlainHTTPKey;
    // A package download slower than this many bytes a second (1) for this many seconds (60) stops.
    static const char* const kUpdateLowSpeedLimitKey;
    static const char* const kUpdateLowSpeedTimeKey;
    // Unpacking refuses an entry larger than the first (256 MiB) and a package whose entries add up
    // to more than the second (1 GiB).
    static const char* const kUpdateMaxEntryBytesKey;
    static const char* const kUpdateMaxTotalBytesKey;
    // A web socket ends its connection, with an error, on a received message larger than this
    // (16 MiB).
    static const char* const kWebSocketMaxMessageBytesKey;

    static std::string extraCAFile();
    static double resolveTimeout();
    static bool updateAllowsPlainHTTP();
    static long updateLowSpeedLimit();
    static long updateLowSpeedTime();
    static uint64_t updateMaxEntryBytes();
    static uint64_t updateMaxTotalBytes();
    static uint64_t webSocketMaxMessageBytes();
};

} // namespace lark::net
