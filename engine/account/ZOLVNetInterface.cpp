#include "account/ZOLVNetInterface.h"

#include "account/ZOLVExtensions.h"
#include "net/CappedAppender.h"
#include "net/CurlSetup.h"
#include "platform/LKSystemLog.h"
#include "platform/PlistValue.h"

#include <curl/curl.h>

namespace lark::account {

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
    net::CappedAppender reply(kMaxReplyBytes);
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, net::CappedAppender::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    if (result != CURLE_OK || reply.passedCap())
        return nullptr;
    auto dictionary = std::make_unique<PlistValue>();
    if (!dictionaryFromJsonData(reply.text(), *dictionary)) {
        LKSystemLog("json解析错误：NSJSONSerialization #ANALYZE# fail");
        return nullptr;
    }
    return dictionary;
}

} // namespace lark::account
