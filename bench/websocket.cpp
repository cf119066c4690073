// Prints figures of the web socket client against a loopback peer of its own (a small RFC 6455
// echo server in this file): round trips a second and messages a second for 100-byte and 64 KB
// messages, delivered one a frame to the delegate with frames stepped back to back; and the
// network thread's own throughput, apart from that delivery: outgoing bytes a second as the peer
// receives them.
#include "BenchTiming.h"
#include "LoopbackSocket.h"
#include "lark.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lark;
using namespace lark::extension;

namespace {

using namespace bench;

// Echoes every message as one frame, except after the text "!quiet", from when it only counts
// what arrives.
class LoopbackPeer {
public:
    LoopbackPeer()
    {
        // The port comes back through m_port; binding happens before the accept thread starts, so
        // url() is usable as soon as the constructor returns.
        m_socket = bench::bindLoopback(16, m_port);
        m_thread = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackPeer()
    {
        // Shutting the listening socket down makes the blocked accept() fail, so acceptLoop
        // returns and m_thread can be joined; the connection threads are joined only after that,
        // once m_connections can no longer grow.
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        m_thread.join();
        for (std::thread& connection : m_connections)
            connection.join();
    }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/bench"; }

    // Totals over every quiet connection the peer has served, written by connection threads and
    // read from the main thread, hence atomic.
    std::atomic<size_t> quietBytes { 0 };
    std::atomic<size_t> quietMessages { 0 };

private:
    void acceptLoop()
    {
        for (;;) {
            // A negative result, which the destructor's shutdown causes, is the only way out of
            // this loop.
            const int client = accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            // Each connection thread owns its descriptor and closes it once serve returns,
            // whatever the reason.
            m_connections.emplace_back([this, client] {
                serve(client);
                close(client);
            });
        }
    }

    // recv may return fewer bytes than asked, so this loops until the buffer is full; 0 (peer
    // closed) or an error gives false.
    static bool readExactly(int fd, unsigned char* out, size_t length)
    {
        while (length) {
            const ssize_t got = recv(fd, out, length, 0);
            if (got <= 0)
                return false;
            out += got;
            length -= static_cast<size_t>(got);
        }
        return true;
    }

    static bool writeAll(int fd, const unsigned char* bytes, size_t length)
    {
        while (length) {
            // MSG_NOSIGNAL makes a send to a client that has gone away fail with an error instead
            // of raising SIGPIPE.
            const ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes += sent;
            length -= static_cast<size_t>(sent);
        }
        return true;
    }

    static bool handshake(int fd)
    {
        std::string request;
        char c;
        // Reading one byte at a time consumes nothing past the blank line that ends the headers,
        // so the first frame's bytes stay in the socket for serve.
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (recv(fd, &c, 1, 0) != 1)
                return false;
            request += c;
        }
        const size_t at = request.find("Sec-WebSocket-Key:");
        if (at == std::string::npos)
            return false;
        // 18 is the length of "Sec-WebSocket-Key:", so this skips the spaces after the colon.
        const size_t start = request.find_first_not_of(' ', at + 18);
        // The accept value is the base64 of the SHA-1 of the client key followed by the fixed GUID
        // RFC 6455 defines.
        const std::string key = request.substr(start, request.find("\r\n", start) - start)
            + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        EVP_Digest(key.data(), key.size(), digest, &digestLength, EVP_sha1(), nullptr);
        // A 20-byte SHA-1 digest encodes to 28 characters, which this zeroed buffer holds with its
        // terminator.
        unsigned char accept[64] = {};
        EVP_EncodeBlock(accept, digest, static_cast<int>(digestLength));
        const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Protocol: default-protocol\r\nSec-WebSocket-Accept: "
            + std::string(reinterpret_cast<char*>(accept)) + "\r\n\r\n";
        return writeAll(fd, reinterpret_cast<const unsigned char*>(answer.data()), answer.size());
    }

    void serve(int fd)
    {
        if (!handshake(fd))
            return;
        // Per connection, so only the connection that sent "!quiet" stops echoing.
        bool quiet = false;
        std::vector<unsigned char> message;
        // Keeps the opcode of a message's first frame, so continuation frames (opcode 0) are
        // echoed as the original text or binary type.
        int kind = 1;
        for (;;) {
            unsigned char head[2];
            if (!readExactly(fd, head, 2))
                return;
            // The low nibble of the first byte is the opcode and its top bit is FIN; in the second
            // byte the top bit flags a mask and the low seven bits give the length.
            const int opcode = head[0] & 15;
            uint64_t length = head[1] & 127;
            unsigned char extended[8];
            // 126 means a 16-bit big-endian length follows and 127 a 64-bit one; a 65536-byte
            // message has bytes 00 00 00 00 00 01 00 00 after the 127.
            if (length == 126) {
                if (!readExactly(fd, extended, 2))
                    return;
                length = (extended[0] << 8) | extended[1];
            } else if (length == 127) {
                if (!readExactly(fd, extended, 8))
                    return;
                length = 0;
                for (unsigned char byte : extended)
                    length = (length << 8) | byte;
            }
            // Stays zero for an unmasked frame, so the XOR below leaves the payload unchanged.
            unsigned char mask[4] = {};
            if ((head[1] & 128) && !readExactly(fd, mask, 4))
                return;
            std::vector<unsigned char> payload(length);
            if (length && !readExactly(fd, payload.data(), length))
                return;
            for (size_t i = 0; i < payload.size(); ++i)
                payload[i] ^= mask[i % 4];
            // A close frame ends serve with no reply; the connection thread then closes the
            // socket.
            if (opcode == 8)
                return;
            if (opcode == 1 || opcode == 2) {
                kind = opcode;
                message.swap(payload);
            } else if (opcode == 0) {
                message.insert(message.end(), payload.begin(), payload.end());
            }
            // Without FIN, more fragments of this message follow, so nothing is echoed or counted
            // yet.
            if (!(head[0] & 128))
                continue;
            if (quiet) {
                quietBytes += message.size();
                ++quietMessages;
                continue;
            }
            // The trigger itself is neither echoed nor counted.
            if (kind == 1 && message.size() == 6 && std::memcmp(message.data(), "!quiet", 6) == 0) {
                quiet = true;
                continue;
            }
            // Sets FIN and keeps the message's opcode; the mask bit is left clear, so the echo is
            // unmasked.
            std::vector<unsigned char> frame = { static_cast<unsigned char>(0x80 | kind) };
            // 100 bytes give a single length byte of 100; 1000 give 126, 0x03, 0xE8; 65536 take
            // the eight-byte form.
            if (message.size() < 126) {
                frame.push_back(static_cast<unsigned char>(message.size()));
            } else if (message.size() < 65536) {
                frame.push_back(126);
                frame.push_back(static_cast<unsigned char>(message.size() >> 8));
                frame.push_back(static_cast<unsigned char>(message.size()));
            } else {
                frame.push_back(127);
                for (int shift = 56; shift >= 0; shift -= 8)
                    frame.push_back(static_cast<unsigned char>(static_cast<uint64_t>(message.size()) >> shift));
            }
            frame.insert(frame.end(), message.begin(), message.end());
            if (!writeAll(fd, frame.data(), frame.size()))
                return;
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<std::thread> m_connections;
};

// Counts what reaches the delegate; stepUntil reads the open, closed and failed flags to decide
// when to stop stepping.
class CountingDelegate : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { open = true; }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        ++messages;
        bytes += static_cast<size_t>(data.len);
    }
    void onClose(WebSocket*) override { closed = true; }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { failed = true; }

    bool open = false;
    bool closed = false;
    bool failed = false;
    size_t messages = 0;
    size_t bytes = 0;
};

void frame(long& frames)
{
    // Each frame is one scheduler update of a sixtieth of a second, counted so the benchmarks can
    // report frames per message.
    LKDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
    ++frames;
}

// Frames back to back until the condition holds (or the socket failed).
template <typename F> bool stepUntil(CountingDelegate& delegate, long& frames, F&& condition)
{
    // The condition is tested before the failure flags, so a condition that holds returns true
    // even if the socket has closed.
    while (!condition()) {
        if (delegate.failed || delegate.closed)
            return false;
        frame(frames);
        // Yielding gives the network and peer threads CPU between frames.
        std::this_thread::yield();
    }
    return true;
}

bool openSocket(WebSocket& socket, CountingDelegate& delegate, const LoopbackPeer& peer, long& frames)
{
    socket.init(delegate, peer.url());
    if (stepUntil(delegate, frames, [&] { return delegate.open; }))
        return true;
    std::printf("could not connect\n");
    return false;
}

void roundTrips(const LoopbackPeer& peer, size_t size, int count)
{
    CountingDelegate delegate;
    WebSocket socket;
    long frames = 0;
    if (!openSocket(socket, delegate, peer, frames))
        return;
    const std::string message(size, 'r');
    // Frames spent on opening are dropped, so only measured frames are reported.
    frames = 0;
    const double seconds = measure([&] {
        for (int i = 0; i < count; ++i) {
            socket.send(message);
            // messages is cumulative, so waiting for i+1 echoes before the next send makes each
            // iteration one full round trip.
            const size_t want = static_cast<size_t>(i + 1);
            stepUntil(delegate, frames, [&] { return delegate.messages >= want; });
        }
    });
    // For example, 2000 round trips in 0.5 s print 4000 a second; frames divided by count gives
    // frames per round trip.
    std::printf("round trips, %6zu-byte messages: %8.0f a second (%d in %.3f s, %.1f frames each)\n", size,
                count / seconds, count, seconds, static_cast<double>(frames) / count);
}

void pipelined(const LoopbackPeer& peer, size_t size, int count)
{
    CountingDelegate delegate;
    WebSocket socket;
    long frames = 0;
    if (!openSocket(socket, delegate, peer, frames))
        return;
    const std::string message(size, 'p');
    frames = 0;
    const double seconds = measure([&] {
        // Every message is queued before any frame is stepped, and the echoes are drained
        // afterwards.
        for (int i = 0; i < count; ++i)
            socket.send(message);
        stepUntil(delegate, frames, [&] { return delegate.messages >= static_cast<size_t>(count); });
    });
    // MB/s is size*count/seconds/1e6, so 2000 messages of 65536 bytes in 1 s print 131.1; each way
    // because the same bytes travel out and back.
    std::printf("echoed messages, %6zu bytes:     %8.0f a second, %7.1f MB/s each way (%d in %.3f s, %ld frames)\n",
                size, count / seconds, static_cast<double>(size) * count / seconds / 1e6, count, seconds, frames);
}

void outgoing(LoopbackPeer& peer, size_t size, int count)
{
    CountingDelegate delegate;
    WebSocket socket;
    long frames = 0;
    if (!openSocket(socket, delegate, peer, frames))
        return;
    // The counters persist across both outgoing runs on the shared peer, so the baseline is read
    // here; the trigger itself is never counted.
    socket.send(std::string("!quiet"));
    const size_t startMessages = peer.quietMessages.load();
    const std::string message(size, 'o');
    const double seconds = measure([&] {
        for (int i = 0; i < count; ++i)
            socket.send(message);
        // No events come back: the network thread alone does this work.
        while (peer.quietMessages.load() < startMessages + static_cast<size_t>(count))
            std::this_thread::yield();
    });
    std::printf("network thread, outgoing %6zu-byte messages: %8.0f a second, %7.1f MB/s\n", size, count / seconds,
                static_cast<double>(size) * count / seconds / 1e6);
}

} // namespace

int main()
{
    // Touched first so the shared director exists before any socket steps its scheduler.
    LKDirector::sharedDirector();
    // One peer serves all six runs; each run opens its own connection and so gets its own
    // connection thread.
    LoopbackPeer peer;
    roundTrips(peer, 100, 2000);
    roundTrips(peer, 64 * 1024, 500);
    pipelined(peer, 100, 20000);
    pipelined(peer, 64 * 1024, 2000);
    outgoing(peer, 100, 50000);
    outgoing(peer, 64 * 1024, 4000);
    return 0;
}
