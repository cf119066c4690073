#pragma once
// The loopback peers of the network benchmarks.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace bench {

// A TCP socket bound to an ephemeral port of 127.0.0.1, listening with the backlog when it is above 0
// (a bound socket that never listens stands for a server that is down). Sets the port.
inline int bindLoopback(int backlog, int& port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    if (backlog > 0)
        ::listen(fd, backlog);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace bench
