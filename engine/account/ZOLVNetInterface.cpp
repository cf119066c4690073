#include "account/ZOLVNetInterface.h"

#include "account/ZOLVExtensions.h"
#include "net/CurlSetup.h"
#include "platform/LKSystemLog.h"
#include "platform/PlistValue.h"

#include <curl/curl.h>

namespace lark::account {

namespace {

struct ReplyBuffer {
    std::string bytes;
    bool overflow = false;
};

size_t collectReply(char* data, size_t size, size_t count, void* userData)
{
    auto* reply = static_cast<ReplyBuffer*>(userData);
    size_t length = size * count;
    if (reply->bytes.size() + length > ZOLVNetInterface::kMaxReplyBytes) {
        reply->overflow = true;
        return 0;
    }
    reply->bytes.append(data, length);
    return length;
}

} // namespace

std::unique_ptr<PlistValue> ZOLVNetInterface::addSyncHttpRequest(
    const std::string& url, const std::string& param, const std::string& method, const net::TransferSecurity& security)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return nullptr;
    net::CurlSetup::applyTo(curl, &security);
    std::string target = url;
    struct curl_slist* headers = nullptr;
    if (method == "POST") {
        LKSystemLog("%s", url.c_str());
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, param.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(param.size()));
        headers = curl_slist_append(headers, ("Content-Length: " + std::to_string(param.size())).c_str());
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    } else {
        LKSystemLog("发起GET请求:%s", url.c_str());
        target = url + "?" + param;
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    ReplyBuffer reply;
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    if (result != CURLE_OK || reply.overflow)
        return nullptr;
    auto dictionary = std::make_unique<PlistValue>();
    if (!dictionaryFromJsonData(reply.bytes, *dictionary)) {
        LKSystemLog("json解析错误：NSJSONSerialization #ANALYZE# fail");
        return nullptr;
    }
    return dictionary;
}

} // namespace lark::account
