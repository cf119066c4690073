// Prints figures of the account channel layer: building one request body (JSON, DES, Base64, MD5),
// a login check against a loopback TLS responder of its own (also after one refused address), and
// gathering the device record.
#include "BenchTiming.h"
#include "LoopbackSocket.h"
#include "lark.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace lark;
using namespace lark::account;

namespace {

using namespace bench;

// A self-signed certificate for 127.0.0.1 and its key, made for this run.
struct Identity {
    // Owned by the Identity and freed in its destructor; the certificate below is built around it
    // and signed with it.
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;

    // Makes a P-256 key, then a certificate for it whose issuer is its own subject, so it is
    // self-signed. X509_sign runs last because the signature covers every field and extension set
    // before it.
    Identity()
    {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // X509_gmtime_adj offsets are seconds from now, so the certificate is valid from an hour
        // before the run to an hour after it.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("bench"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        // Both the issuer and the subject certificate of the extension context are this
        // certificate, as fits a self-signed one.
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        for (const auto& [nid, value] : { std::pair<int, const char*> { NID_subject_alt_name, "IP:127.0.0.1" },
                 { NID_basic_constraints, "critical,CA:TRUE" } }) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(certificate, extension, -1);
            // X509_add_ext stores a copy, so each pass frees its own extension.
            X509_EXTENSION_free(extension);
        }
        X509_sign(certificate, key, EVP_sha256());
    }
    // main declares the Identity before the TlsResponder, so this runs only after the responder
    // has shut down.
    ~Identity()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

// Answers every request with a confirming login reply over TLS; one connection at a time.
class TlsResponder {
public:
    // Loads the identity into a server context and binds a loopback socket listening with a
    // backlog of 16. The thread starts last, so serve() finds the context and the socket already
    // set.
    explicit TlsResponder(const Identity& identity)
    {
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, identity.certificate);
        SSL_CTX_use_PrivateKey(m_context, identity.key);
        m_socket = bench::bindLoopback(16, m_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Sets the stop flag before shutting the socket down. The shutdown makes the blocked accept
    // fail, the loop then sees m_stop and ends, and join returns. The context is freed only after
    // the join, because serve() makes an SSL from it for each connection.
    ~TlsResponder()
    {
        m_stop = true;
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        m_thread.join();
        SSL_CTX_free(m_context);
    }
    int port() const { return m_port; }

private:
    // For each connection it runs the TLS handshake and reads until the headers and Content-Length
    // bytes of body are in, or the peer stops. It then writes the same fixed reply whatever was
    // asked, and closes the connection.
    void serve()
    {
        const std::string body = R"({"result":true,"data":{"uid":"u-1","user_name":"bench","user_token":"t"}})";
        // Built once, outside the loop. The exact Content-Length together with Connection: close
        // marks where the reply ends.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
        while (!m_stop) {
            int client = accept(m_socket, nullptr, nullptr);
            // A failed accept, including the one woken by the destructor's shutdown, returns to
            // the loop test.
            if (client < 0)
                continue;
            SSL* ssl = SSL_new(m_context);
            SSL_set_fd(ssl, client);
            if (SSL_accept(ssl) == 1) {
                std::string request;
                char buffer[4096];
                size_t headerEnd = std::string::npos;
                size_t length = 0;
                for (;;) {
                    int n = SSL_read(ssl, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    request.append(buffer, static_cast<size_t>(n));
                    // The header end is searched for only until it is found. Content-Length is
                    // then parsed once, from the text after its 16-character name; with no such
                    // header the body length is 0.
                    if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
                        size_t at = request.find("Content-Length: ");
                        // stoul reads the leading digits and stops at the CR, so "Content-Length:
                        // 120\r\n" gives 120.
                        length = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
                    }
                    // Headers, the four-byte blank line and the body must all be in. For example,
                    // headerEnd 200 and length 120 need at least 324 bytes.
                    if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + length)
                        break;
                }
                // Written also when reading ended early because the peer closed or a read failed.
                SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
                SSL_shutdown(ssl);
            }
            // Runs whether or not the handshake succeeded, so each accepted socket is closed
            // before the next accept.
            SSL_free(ssl);
            close(client);
        }
    }

    SSL_CTX* m_context = nullptr;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
    // Atomic because the destructor writes it on the main thread while serve() reads it on its own
    // thread.
    std::atomic<bool> m_stop { false };
};

// Seconds of one login check, from the request to its completion on this (main) thread.
double loginCheck()
{
    // Stays false both when the callback never runs and when it runs with a null reply.
    bool done = false;
    double seconds = measure([&] {
        // The request starts inside the timed body, so the figure covers connecting, the handshake
        // and the reply.
        ZOLVNetInterfaceManager::sharedInstance()->loginCheckInterfaceWithInfo(
            { { "uid", std::string() }, { "user_name", std::string() }, { "token", std::string("tok") } },
            [&](const PlistValue* reply) { done = reply != nullptr; });
        // Runs main-thread work one item at a time for as long as waitForMainWork, given no
        // deadline, answers Waiting. The callback that sets done runs on this thread.
        while (ZOLVDispatch::waitForMainWork(std::chrono::steady_clock::time_point::max())
            == ZOLVDispatch::MainWork::Waiting)
            ZOLVDispatch::runOneOnMain();
    });
    // A missing answer is only reported. Its time is still returned and can become the minimum.
    if (!done)
        std::printf("  (the login check got no answer)\n");
    return seconds;
}

} // namespace

int main()
{
    // The folder is named with the process id, so separate runs don't share documents or identity
    // files. It is removed at the end.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("lark-bench-account-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "documents");
    LKFileUtilsLinux::setDocumentsPath((folder / "documents").string());
    IdentityStore::setFolder((folder / "identity").string());

    // Integers, strings, a bool and a double, so the JSON step writes every value kind. The
    // 64-character token makes the body longer.
    JsonFields fields = { { "channel_code", 36LL }, { "platform", 1LL }, { "device_id", IdentityStore::makeUUID() },
        { "session_id", md5String("bench") }, { "sdk_v", std::string("1.0.5") }, { "debug", true },
        { "screen_height", 640.0 }, { "time", 1700000000000LL }, { "uid", std::string("u-1") },
        { "user_name", std::string("bench") }, { "token", std::string(64, 't') } };
    // best keeps the fastest of five batches of 20,000. Dividing by kBodies and scaling by 1e6
    // gives microseconds a body; for example, 0.1 s becomes 5.00 us.
    const int kBodies = 20000;
    double bodySeconds = best(5, [&] {
        for (int i = 0; i < kBodies; ++i)
            ZOLVNetInterfaceManager::requestBody(fields, "01234567890123456789012345678901", "12345678");
    });
    std::printf("request body (JSON, DES, Base64, MD5): %.2f us\n", bodySeconds / kBodies * 1e6);

    // Each run builds and destroys one record, so the figure is for a single construction.
    double recordSeconds = best(5, [] { ZOLVTsdkDevice record { DeviceFacts() }; });
    std::printf("device record (keychain file read, interfaces, settings): %.1f us\n", recordSeconds * 1e6);

    Identity identity;
    std::string caFile = (folder / "ca.pem").string();
    // The certificate is written as PEM and registered under the extra-CA key before any request,
    // so the client can accept the responder's self-signed certificate.
    FILE* pem = std::fopen(caFile.c_str(), "w");
    PEM_write_X509(pem, identity.certificate);
    std::fclose(pem);
    LKUserDefault::sharedUserDefault()->setStringForKey(net::NetSettings::kExtraCAFileKey, caFile);
    TlsResponder responder(identity);
    std::string base = "https://127.0.0.1:" + std::to_string(responder.port());

    // A bound port that never listens stands for a server that is down.
    int refusingPort = 0;
    // A backlog of 0 binds the socket without listening, so connections to this port are refused.
    int refusing = bench::bindLoopback(0, refusingPort);
    std::string down = "https://127.0.0.1:" + std::to_string(refusingPort);

    ZOLVNetInterfaceManager* client = ZOLVNetInterfaceManager::sharedInstance();
    client->setServerUrls({ base });
    // One untimed check runs first. Its time enters neither minimum.
    loginCheck();
    double direct = 1e30;
    double afterRefused = 1e30;
    // Twenty alternations of the two address lists, each figure keeping its fastest run. The
    // second list puts the refusing address first, so its time includes that refused attempt.
    for (int i = 0; i < 20; ++i) {
        client->setServerUrls({ base });
        direct = std::min(direct, loginCheck());
        client->setServerUrls({ down, base });
        afterRefused = std::min(afterRefused, loginCheck());
    }
    std::printf("login check over loopback TLS: %.2f ms\n", direct * 1e3);
    std::printf("login check after one refused address: %.2f ms\n", afterRefused * 1e3);

    // Closed only after every check, so the port stays bound and refusing throughout.
    close(refusing);
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
