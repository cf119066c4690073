/*
 * Holds the process-wide stop flag that each transfer's progress callback reads. Starts libcurl
 * once behind a once_flag and registers stopTransfers with the run's end. Sets the shared options
 * on each easy handle. The extra CA file is loaded into the TLS context's store by libcurl's SSL
 * context callback, which gets the TransferSecurity record as its data; that is why the record
 * must stay alive for the whole transfer.
 */
#include "net/CurlSetup.h"

#include "net/NetSettings.h"
#include "platform/LKRunEnd.h"

#include <atomic>
#include <curl/curl.h>
#include <mutex>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <strings.h>

namespace lark::net {

namespace {

// Set once and never cleared; it is read from transfer threads, so it is atomic.
std::atomic<bool> s_transfersStopped { false };

int abortOnceStopped(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero answer makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
    return CurlSetup::transfersStopped() ? 1 : 0;
}

// Adds the extra CA file to the store that the system's CAs are already in.
CURLcode addExtraCA(CURL*, void* sslContext, void* data)
{
    const auto* security = static_cast<const TransferSecurity*>(data);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    // A missing store or an unreadable file makes libcurl fail the transfer rather than go on with
    // the system CAs alone.
    if (!store || X509_STORE_load_file(store, security->extraCAFile.c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

} // namespace

TransferSecurity TransferSecurity::fromSettings(bool httpsOnly)
{
    TransferSecurity security;
    security.httpsOnly = httpsOnly;
    security.extraCAFile = NetSettings::extraCAFile();
    return security;
}

bool CurlSetup::start()
{
    static std::once_flag once;
    static bool started = false;
    // The lambda runs once even when threads race. The run's end gets stopTransfers even when
    // curl_global_init failed, and every later call answers the stored result.
    std::call_once(once, [] {
        started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        // The transfers' threads are waited for by their owners.
        LKRunEnd::add({ [] { stopTransfers(); }, nullptr });
    });
    return started;
}

void CurlSetup::applyTo(void* easyHandle, const TransferSecurity* security)
{
    CURL* curl = static_cast<CURL*>(easyHandle);
    // With no security record, plain http stays allowed. Redirects are held to the same protocols,
    // so a redirect cannot leave https when httpsOnly is set.
    const char* protocols = security && security->httpsOnly ? "https" : "http,https";
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortOnceStopped);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (security && !security->extraCAFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addExtraCA);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<TransferSecurity*>(security));
    } else {
        // Clearing the callback leaves no CA hook from an earlier set-up of the same handle.
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, static_cast<curl_ssl_ctx_callback>(nullptr));
    }
}

void CurlSetup::stopTransfers()
{
    s_transfersStopped = true;
}

bool CurlSetup::transfersStopped()
{
    return s_transfersStopped.load();
}

bool CurlSetup::hasScheme(const std::string& url, const char* scheme)
{
    const std::string prefix = std::string(scheme) + "://";
    return url.size() >= prefix.size() && strncasecmp(url.c_str(), prefix.c_str(), prefix.size()) == 0;
}

} // namespace lark::net
