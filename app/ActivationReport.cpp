#include "ActivationReport.h"

#include "net/CurlSetup.h"
#include "platform/LKRunEnd.h"
#include "platform/LKUserDefault.h"

#include <curl/curl.h>

namespace lark::host {

namespace {

const char* const kSentKey = "issendIdFa";

size_t discardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void performRequest(std::string url)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return;
    // The engine's shared set-up; the report itself goes over plain http.
    lark::net::CurlSetup::applyTo(curl, nullptr);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
    // Nothing observes the outcome.
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
}

} // namespace

std::string ActivationReport::reportURL(const std::string& host, const std::string& advertisingId)
{
    return "http://" + host + ":" + std::to_string(kPort)
        + "/active?mac=0&idfa=" + (advertisingId.empty() ? std::string("1") : advertisingId);
}

ActivationReport::~ActivationReport()
{
    if (m_runEndToken)
        LKRunEnd::remove(m_runEndToken);
    m_request.join();
}

bool ActivationReport::sendOnce(const std::string& host, const std::string& advertisingId)
{
    LKUserDefault* settings = LKUserDefault::sharedUserDefault();
    if (settings->getBoolForKey(kSentKey) || m_request.joinable())
        return false;
    bool started = false;
    if (!host.empty()) {
        if (lark::net::CurlSetup::start()
            && m_request.start([url = reportURL(host, advertisingId)] { performRequest(url); })) {
            started = true;
            // The transfer stops with the others; only the thread is waited for here.
            m_runEndToken = LKRunEnd::add({ [this] { m_runEndToken = 0; },
                [this](LKRunEnd::Clock::time_point deadline) { return m_request.joinUntil(deadline); } });
        }
    }
    // At most one attempt per installation, whatever happens to it.
    settings->setBoolForKey(kSentKey, true);
    settings->flush();
    return started;
}

} // namespace lark::host
