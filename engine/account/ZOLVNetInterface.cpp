/*
 * Performs one HTTP exchange with libcurl and turns the response body into a dictionary.
 * addSyncHttpRequest does this inline. addHttpRequest does it on a ZOLVDispatch worker and posts
 * the reply back to the main thread. Both call exchange, which differs between them only in the
 * time-out passed in: the 6-second constant for the blocking call and the 60-second platform value
 * for the queued one.
 */
#include "account/ZOLVNetInterface.h"

#include "account/ZOLVDispatch.h"
#include "account/ZOLVExtensions.h"
#include "net/CappedAppender.h"
#include "net/CurlSetup.h"
#include "platform/LKSystemLog.h"
#include "platform/PlistValue.h"

#include <curl/curl.h>

namespace lark::account {

namespace {

// What the platform allows a request without a time-out of its own.
constexpr long kPlatformTimeoutSeconds = 60;

// One exchange; *failure gets why the transfer failed ("" when it ended but the body is no JSON
// object).
std::unique_ptr<PlistValue> exchange(const std::string& url, const std::string& param,
    const std::string& method, const net::TransferSecurity& security, long seconds, std::string* failure)
{
    CURL* curl = curl_easy_init();
    if (!curl) {
        *failure = "no transfer can be made";
        return nullptr;
    }
    net::CurlSetup::applyTo(curl, &security);
    std::string target = url;
    struct curl_slist* headers = nullptr;
    if (method == "POST") {
        LKSystemLog("%s", url.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS, so param must outlive curl_easy_perform. It does, as a
        // reference held by the caller for the whole call.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, param.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(param.size()));
        headers = curl_slist_append(headers, ("Content-Length: " + std::to_string(param.size())).c_str());
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    } else {
        LKSystemLog("发起GET请求:%s", url.c_str());
        // "?" is appended even when param is empty.
        target = url + "?" + param;
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    net::CappedAppender reply(ZOLVNetInterface::kMaxReplyBytes);
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, net::CappedAppender::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    CURLcode result = curl_easy_perform(curl);
    // The header list is freed only after cleanup, because the handle points at it until then.
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    // The cap is tested before the curl result, so an over-long body is reported by its size
    // instead of by curl's code for the aborted transfer.
    if (reply.passedCap()) {
        *failure = "the reply is longer than " + std::to_string(ZOLVNetInterface::kMaxReplyBytes) + " bytes";
        return nullptr;
    }
    if (result != CURLE_OK) {
        *failure = curl_easy_strerror(result);
        return nullptr;
    }
    auto dictionary = std::make_unique<PlistValue>();
    // A body that is not a JSON object leaves failure empty; addHttpRequest relies on this to skip
    // its log line.
    if (!dictionaryFromJsonData(reply.text(), *dictionary)) {
        LKSystemLog("json解析错误：NSJSONSerialization #ANALYZE# fail");
        return nullptr;
    }
    return dictionary;
}

} // namespace

std::unique_ptr<PlistValue> ZOLVNetInterface::addSyncHttpRequest(const std::string& url,
    const std::string& param, const std::string& method, const net::TransferSecurity& security)
{
    // failure is discarded; the blocking caller sees only null.
    std::string failure;
    return exchange(url, param, method, security, kTimeoutSeconds, &failure);
}

void ZOLVNetInterface::addHttpRequest(const std::string& url, const std::string& param,
    const std::string& method, const net::TransferSecurity& security, Completion completion)
{
    // The settings are copied into a shared object that the lambda's copies share, because the
    // caller's object may be gone before the worker runs.
    auto transfer = std::make_shared<net::TransferSecurity>(security);
    ZOLVDispatch::runInBackground([url, param, method, transfer, completion]() {
        std::string failure;
        // The unique_ptr becomes a shared_ptr so the completion lambda stays copyable, as
        // std::function requires.
        std::shared_ptr<PlistValue> reply
            = exchange(url, param, method, *transfer, kPlatformTimeoutSeconds, &failure);
        if (!failure.empty())
            LKSystemLog("反馈出错:%s", failure.c_str());
        ZOLVDispatch::postToMain([reply, completion]() {
            // A null completion is allowed; the reply is then dropped on the main thread.
            if (completion)
                completion(reply.get());
        });
    });
}

} // namespace lark::account
