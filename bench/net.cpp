// Prints figures of the network code against a loopback responder of its own: time to "completed"
// for many small GETs and the throughput of a large body; the signature check and unpacking of a
// large package; and the crypto functions' throughput.
#include "BenchTiming.h"
#include "LoopbackSocket.h"
#include "UpdateSigner.h"
#include "lark.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zip.h>

using namespace lark;
using namespace lark::extra;

namespace {

using namespace bench;

// 64 MiB (67,108,864 bytes). It is both the size of the "/large" response body and the total that
// writePackage spreads over the package's entries.
constexpr size_t kLargeBody = 64u << 20;

// Answers every request with "/large" the large body and anything else a few bytes; one thread a
// connection, closed after the answer.
class LoopbackResponder {
public:
    // m_large is filled before the body runs, and the accept thread starts only after m_socket is
    // set, so acceptLoop never sees either one unset.
    LoopbackResponder()
        : m_large(kLargeBody, 'x')
    {
        m_socket = bench::bindLoopback(1024, m_port);
        m_thread = std::thread([this] { acceptLoop(); });
    }
    // shutdown makes the blocked accept fail, so acceptLoop returns and join can finish. The
    // detached answer threads are not waited for.
    ~LoopbackResponder()
    {
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        m_thread.join();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    // Any negative result from accept ends the loop, which is how the destructor stops it. Each
    // connection gets a detached thread that captures this and only reads m_large.
    void acceptLoop()
    {
        for (;;) {
            const int connection = accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                return;
            std::thread([this, connection] { answer(connection); }).detach();
        }
    }

    // Reads until the blank line that ends the headers, or until the peer closes or errors.
    // Anything after the headers is ignored. The 11-character prefix includes the trailing space,
    // so "GET /larger" gets the 10-byte "small body". Because of "Connection: close" and the close
    // at the end, each request costs a fresh connection.
    void answer(int connection)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        const bool large = request.compare(0, 11, "GET /large ") == 0;
        const std::string body = large ? std::string() : std::string("small body");
        const size_t length = large ? m_large.size() : body.size();
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
        sendAll(connection, head.data(), head.size());
        sendAll(connection, large ? m_large.data() : body.data(), length);
        close(connection);
    }

    // Loops over partial sends. MSG_NOSIGNAL keeps a peer that hangs up from raising SIGPIPE. On
    // any error the rest is dropped without a report.
    static void sendAll(int connection, const char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t put = send(connection, data, size, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            data += put;
            size -= static_cast<size_t>(put);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::string m_large;
    std::thread m_thread;
};

// getMany sums completed and failed to decide when every request has ended, and subtracts them
// from the started count to get the number still in flight.
class CountingDelegate : public LKHTTPRequestDelegate {
public:
    void requestFinished(LKHTTPRequest*) override { ++completed; }
    void requestFailed(LKHTTPRequest*) override { ++failed; }
    int completed = 0;
    int failed = 0;
};

// One scheduler step of 1/60 s. The delegate learns that requests have ended only through these
// steps.
void frame()
{
    LKDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
}

// Starts count requests, at most inFlight at a time, and steps frames until all have ended.
double getMany(const std::string& url, int count, int inFlight, CountingDelegate& delegate)
{
    // In flight is started minus the ended ones. Example: count 1000 and inFlight 100 start 100
    // requests; once 30 have ended, the next pass starts 30 more. The time includes the 1 ms
    // sleeps, so each request's figure is at least one pause long.
    return measure([&] {
        int started = 0;
        while (delegate.completed + delegate.failed < count) {
            while (started < count && started - delegate.completed - delegate.failed < inFlight) {
                LKHTTPRequest::createWithUrl(&delegate, url.c_str(), kLKHTTPRequestMethodGET)->start();
                ++started;
            }
            frame();
            // Clears the current autorelease pool every pass, so objects autoreleased during 1,000
            // requests do not pile up until the end.
            LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
            // Frames every millisecond: events reach the main thread one frame after they happen.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

// Decimal megabytes. Example: 67,108,864 bytes in 0.5 s prints 134.2 MB/s (500.0 ms).
void reportRate(const char* what, double bytes, double seconds)
{
    printf("%-52s %9.1f MB/s (%.1f ms)\n", what, bytes / seconds / 1e6, seconds * 1e3);
}

// A package of count stored (or deflated) entries adding up to about total bytes.
void writePackage(const std::string& path, int count, size_t total, bool deflate)
{
    // Each entry holds total / count bytes. For 64 MiB over 1,000 entries that is 67,108 bytes, so
    // the package carries 67,108,000 bytes of data. The fixed-seed generator gives the same bytes
    // on every run. Deflated packages use only 'a' to 'd', so they compress; stored ones take the
    // generator's full byte.
    zipFile zip = zipOpen64(path.c_str(), 0);
    std::string data(total / static_cast<size_t>(count), '\0');
    unsigned seed = 12345;
    for (char& c : data) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(deflate ? 'a' + (seed >> 16) % 4 : seed >> 16);
    }
    // A directory entry with no data comes before the files.
    zipOpenNewFileInZip64(zip, "files/", nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
    zipCloseFileInZip(zip);
    for (int i = 0; i < count; ++i) {
        const std::string name = "files/" + std::to_string(i) + ".bin";
        // Method 0 with level 0 stores an entry; Z_DEFLATED with level 1 deflates it. Every entry
        // gets the same data.
        zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, deflate ? Z_DEFLATED : 0,
            deflate ? 1 : 0, 0);
        zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// The folder name carries the process id, so runs at the same time do not share files. One key
// pair serves both packages, and sign and verify are given the same "1.0\n" text.
void packageFigures()
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("lark-bench-net-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string key = tools::UpdateSigner::generatePrivateKey();
    const std::string publicKey = tools::UpdateSigner::publicKeyOf(key);
    for (bool deflate : { false, true }) {
        const std::string package = (folder / "package.zip").string();
        writePackage(package, 1000, kLargeBody, deflate);
        const double size = static_cast<double>(std::filesystem::file_size(package));
        const std::string signature = tools::UpdateSigner::sign(key, "1.0\n", package);
        bool verified = false;
        const double check = best(3, [&] { verified = net::UpdateSignature::verifyPackage(publicKey, "1.0\n", package, signature); });
        // Storage is removed and remade inside each timed run, so every unpack starts empty and
        // the removal counts toward its time. The unpack rate divides kLargeBody rather than the
        // package size, so stored and deflated packages are compared by data written. The flags
        // keep only the last run's result, and "(FAILED)" appears if either flag is false.
        const std::string storage = (folder / "storage").string() + "/";
        bool unpacked = false;
        const double unpack = best(3, [&] {
            std::filesystem::remove_all(storage);
            std::filesystem::create_directories(storage);
            unpacked = net::PackageUnpacker::unpack(package, storage, { 1ull << 30, 1ull << 32 })
                == net::PackageUnpacker::Result::kDone;
        });
        printf("package of 1,000 files, %s, %.1f MB%s\n", deflate ? "deflated" : "stored", size / 1e6,
            verified && unpacked ? "" : " (FAILED)");
        reportRate("  signature check (SHA-256 and Ed25519)", size, check);
        reportRate("  unpacking (MB of files written)", static_cast<double>(kLargeBody), unpack);
    }
    std::filesystem::remove_all(folder);
}

// 16 MiB of input whose bytes follow i * 7 + 3 modulo 256. Every rate divides by the input size.
// The key literal holds 33 bytes with its terminator: AES gets 32 of them and XXTEA 16.
void cryptoFigures()
{
    std::vector<unsigned char> input(16u << 20);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<unsigned char>(i * 7 + 3);
    std::vector<unsigned char> output(input.size() + 32);
    unsigned char key[] = "0123456789abcdef0123456789abcdef";
    const double bytes = static_cast<double>(input.size());
    const int length = static_cast<int>(input.size());
    int cipher = 0;
    reportRate("AES-256-ECB encrypt", bytes, best(3, [&] {
        // The ciphertext length returned here is the input length for the decrypt run.
        cipher = LKCrypto::cryptAES256(false, input.data(), length, output.data(), static_cast<int>(output.size()), key, 32);
    }));
    std::vector<unsigned char> plain(output.size() + 32);
    reportRate("AES-256-ECB decrypt", bytes, best(3, [&] {
        LKCrypto::cryptAES256(true, output.data(), cipher, plain.data(), static_cast<int>(plain.size()), key, 32);
    }));
    unsigned char digest[16];
    reportRate("MD5", bytes, best(3, [&] { LKCrypto::digestMD5(input.data(), input.size(), digest); }));
    std::vector<char> encoded(static_cast<size_t>(Base64encode_len(length)));
    reportRate("Base64 encode (input MB)", bytes, best(3, [&] {
        Base64encode(encoded.data(), reinterpret_cast<const char*>(input.data()), length);
    }));
    // Sized from the encoded text, so it needs the encode runs above to have filled encoded.
    std::vector<char> decoded(static_cast<size_t>(Base64decode_len(encoded.data())));
    reportRate("Base64 decode (output MB)", bytes, best(3, [&] { Base64decode(decoded.data(), encoded.data()); }));
    xxtea_long cipherLength = 0;
    unsigned char* xxteaCipher = nullptr;
    // Each run frees the previous run's ciphertext before replacing it, so only the last one is
    // left. Decrypt reads that one, and it is freed at the end.
    reportRate("XXTEA encrypt", bytes, best(3, [&] {
        delete[] xxteaCipher;
        xxteaCipher = xxtea_encrypt(input.data(), static_cast<xxtea_long>(input.size()), key, 16, &cipherLength);
    }));
    reportRate("XXTEA decrypt", bytes, best(3, [&] {
        xxtea_long plainLength = 0;
        delete[] xxtea_decrypt(xxteaCipher, cipherLength, key, 16, &plainLength);
    }));
    delete[] xxteaCipher;
}

} // namespace

int main()
{
    setenv("no_proxy", "127.0.0.1", 1);
    // Creates the director first, so frame() has a scheduler to step.
    LKDirector::sharedDirector();
    {
        // The responder lives only in this block. Its socket closes after the HTTP figures and the
        // ten closing frames.
        LoopbackResponder responder;
        CountingDelegate one;
        const double sequential = getMany(responder.url("/small"), 1000, 1, one);
        printf("frames every millisecond; times until the last \"completed\"\n");
        // Seconds for 1,000 requests equal milliseconds per request. Example: 2.5 s prints 2500.0
        // ms (2.500 ms each).
        printf("%-52s %9.1f ms (%.3f ms each, %d failed)\n", "1,000 small GETs, one at a time",
            sequential * 1e3, sequential, one.failed);
        CountingDelegate many;
        const double parallel = getMany(responder.url("/small"), 1000, 100, many);
        printf("%-52s %9.1f ms (%d failed)\n", "1,000 small GETs, 100 at a time", parallel * 1e3, many.failed);
        CountingDelegate large;
        const double body = getMany(responder.url("/large"), 1, 1, large);
        reportRate("64 MiB body", static_cast<double>(kLargeBody), body);
        // The requests let themselves go a frame after their end.
        for (int i = 0; i < 10; ++i)
            frame();
    }
    packageFigures();
    cryptoFigures();
    return 0;
}
