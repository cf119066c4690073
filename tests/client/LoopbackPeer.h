#pragma once
// A game server stand-in on 127.0.0.1 with an ephemeral port: it accepts connections one after the
// other, records every byte it receives and sends what the test scripts. Waits end on the awaited
// event, with a generous limit only so that a broken client fails the test instead of hanging it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lark::testing {

class LoopbackPeer {
public:
    LoopbackPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        // sin_port is still 0 from the zeroed address, so the kernel picks a free port and
        // getsockname reads it back. If any step fails, m_port stays 0 and accept4 fails at once,
        // which ends acceptLoop.
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(m_listener, 4) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
        // The thread starts last, so it only ever sees a fully set up listener.
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    // Teardown order matters. m_stopping is set first so that an accept4 returning after this
    // point closes its descriptor and quits. Shutting down the listener and every accepted
    // descriptor wakes the blocked accept4 and recv calls. Descriptors are closed only after all
    // threads are joined, so no thread can use a number the system has already reused.
    ~LoopbackPeer()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stopping = true;
        }
        ::shutdown(m_listener, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            for (int fd : m_all)
                ::shutdown(fd, SHUT_RDWR);
        }
        m_acceptor.join();
        for (std::thread& reader : m_readers)
            reader.join();
        ::close(m_listener);
        // Each reader pushes its descriptor here as it exits, so after the joins this holds every
        // accepted descriptor exactly once.
        for (int fd : m_closed)
            ::close(fd);
    }

    int port() const { return m_port; }

    // Waits until n connections have been accepted in all.
    bool waitForConnections(int n)
    {
        // m_accepted is never reset, so n counts connections over the peer's whole life.
        return waitFor([&] { return m_accepted >= n; });
    }

    // Waits until the current connection has brought n bytes.
    bool waitForBytes(size_t n)
    {
        // m_received is cleared on each accept, so n counts only the newest connection's bytes.
        return waitFor([&] { return m_received.size() >= n; });
    }

    // Waits until the client has ended the current connection.
    bool waitForClientClose()
    {
        // Only the current connection's end sets this flag, and a new accept clears it again.
        return waitFor([&] { return m_clientClosed; });
    }

    std::vector<unsigned char> received()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Returns a copy made under the lock, so the test can read it while readers keep
        // appending.
        return m_received;
    }

    void send(const std::string& bytes)
    {
        int fd;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // The descriptor is copied under the lock but used outside it, so a blocking send
            // never stalls the reader threads. When there is no connection it is -1 and nothing is
            // sent.
            fd = m_connection;
        }
        size_t sent = 0;
        while (fd >= 0 && sent < bytes.size()) {
            // A partial send loops for the rest. An error or a zero return stops it silently.
            // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE.
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
    }

    // Ends the current connection from the server's side.
    void closeConnection()
    {
        // This is shutdown, not close: the reader then sees recv end, marks the close, and hands
        // the descriptor to m_closed.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
    }

private:
    template <class Condition> bool waitFor(Condition done)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // With a predicate, wait_for returns that predicate's value. It is true as soon as the
        // event happens, or false after 10 seconds.
        return m_changed.wait_for(hold, std::chrono::seconds(10), done);
    }

    void acceptLoop()
    {
        for (;;) {
            // This blocks without holding the lock. The lock is taken only once a result is in.
            int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard<std::mutex> hold(m_lock);
            if (fd < 0 || m_stopping) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            int on = 1;
            // Nagle's delay is turned off so that the small scripted replies go out at once.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            // A new connection becomes the current one. Older readers keep running, but their
            // bytes are no longer recorded.
            m_connection = fd;
            m_all.push_back(fd);
            m_received.clear();
            m_clientClosed = false;
            ++m_accepted;
            m_readers.emplace_back([this, fd] { readLoop(fd); });
            m_changed.notify_all();
        }
    }

    void readLoop(int fd)
    {
        char piece[4096];
        for (;;) {
            // This returns 0 when the client closes, and an error after shutdown. Both end the
            // loop below.
            ssize_t n = ::recv(fd, piece, sizeof(piece), 0);
            std::lock_guard<std::mutex> hold(m_lock);
            if (n <= 0) {
                if (fd == m_connection) {
                    m_clientClosed = true;
                    m_connection = -1;
                }
                m_closed.push_back(fd);
                m_changed.notify_all();
                return;
            }
            if (fd == m_connection)
                m_received.insert(m_received.end(), piece, piece + n);
            m_changed.notify_all();
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_readers;
    std::vector<int> m_closed;
    std::vector<int> m_all;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_connection = -1;
    int m_accepted = 0;
    bool m_clientClosed = false;
    bool m_stopping = false;
    std::vector<unsigned char> m_received;
};

} // namespace lark::testing
