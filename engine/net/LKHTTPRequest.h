#pragma once
// One HTTP or HTTPS request, run with libcurl on a worker thread of its own. While it runs, its Lua
// listener receives {name = "inprogress", dltotal, dlnow, ultotal, ulnow, request} every frame; when
// it ends, once, {name = "completed" | "failed" | "cancelled", request}. A started request keeps
// itself alive until its worker has ended and its last event has gone out. The run's end stops the
// transfer and waits for the worker; from then on the request calls no listener or delegate.

#include "base/LKObject.h"
#include "net/CappedAppender.h"
#include "platform/LKWorkerThread.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace lark::net {
struct TransferSecurity;
}

namespace lark::extra {

class LKHTTPRequestDelegate;

enum {
    kLKHTTPRequestMethodGET = 0,
    kLKHTTPRequestMethodPOST = 1,
};

enum {
    kLKHTTPRequestAcceptEncodingIdentity = 0,
    kLKHTTPRequestAcceptEncodingGzip = 1,
    kLKHTTPRequestAcceptEncodingDeflate = 2,
};

enum {
    kLKHTTPRequestStateIdle = 0,
    kLKHTTPRequestStateCleared = 1,
    kLKHTTPRequestStateInProgress = 2,
    kLKHTTPRequestStateCompleted = 3,
    kLKHTTPRequestStateCancelled = 4,
    kLKHTTPRequestStateFailed = 5,
};

class LKHTTPRequest : public LKObject {
public:
    // Use the creation functions: they run the init and autorelease.
    LKHTTPRequest();

    // Autoreleased requests in state 0. Method 1 is a POST with an empty body, anything else a GET.
    static LKHTTPRequest* createWithUrl(LKHTTPRequestDelegate* delegate, const char* url, int method);
    static LKHTTPRequest* createWithUrlLua(int listener, const char* url, int method);

    ~LKHTTPRequest() override;

    // Connect and total time-out 10 s, user agent "libcurl", redirects followed. A null URL makes the
    // request fail when it starts.
    bool initWithUrl(const char* url, int method);

    // Settings take effect only before start(); afterwards they change nothing. A null where a
    // text is needed (URL, header, field name, form part) makes the request fail when it starts.
    void setRequestUrl(const char* url);
    std::string getRequestUrl();
    void addRequestHeader(const char* header);
    // A field set again takes the new value; a null value counts as "". Fields are sent in the byte
    // order of their names, URL-escaped, each followed by "&", and replace a body of setPOSTData.
    void addPOSTValue(const char* key, const char* value);
    // Removes every field; a length of 0 takes the text's own. A non-empty body makes the request a
    // POST of exactly those bytes.
    void setPOSTData(const char* data, unsigned long length = 0);
    void addFormFile(const char* name, const char* filePath, const char* contentType = "application/octet-stream");
    void addFormContents(const char* name, const char* value);
    // The Cookie header value to send; null counts as "".
    void setCookieString(const char* cookie);
    // 1 "gzip", 2 "deflate", anything else "identity".
    void setAcceptEncoding(int acceptEncoding);
    // Both the connect and the total time-out, in seconds; a negative value is ignored.
    void setTimeout(int timeout);

    // State 2, a worker thread and a per-frame callback; false, doing nothing, unless in state 0.
    bool start();
    // Clears the native listener; a request in state 0 or 2 goes to state 4 (a running transfer
    // stops at its next progress report and the listener hears "cancelled").
    void cancel();

    int getState();
    // The results below read as empty until the worker has stored them.
    int getResponseStatusCode();
    std::string getResponseHeadersString();
    // The body up to its first zero byte.
    std::string getResponseString();
    // Clears the Lua stack and pushes the whole body as one string; returns 1.
    int getResponseDataLua();
    int getResponseDataLua(lua_State* L);
    int getResponseDataLength();
    // Writes the body to the file and answers the bytes written; 0 for an empty body, a null path or
    // a file that cannot be opened.
    int saveResponseData(const char* filename);
    // The cookies held after the transfer, one line each, each ended by "\n".
    std::string getCookieString();
    int getErrorCode();
    std::string getErrorMessage();

    // Frees the body and the transfer and sets state 1; nothing while the worker runs.
    void cleanup();

    // The per-frame callback: progress while the transfer runs, then the final event.
    void update(float dt) override;
    // After the final event: once the worker has ended, unschedules and lets the request go.
    void checkCURLState(float dt);

private:
    struct FormPart {
        std::string name;
        std::string value;
        std::string contentType;
        bool isFile;
    };

    bool isStarted() const { return m_workerFlag.load() != 0; }
    bool resultsReady() const { return m_resultsReady.load(std::memory_order_acquire); }
    void refuse(const char* what);
    void configureTransfer();
    void onRequest();
    void callListener(const char* name, bool withProgress);
    // The run is ending: the transfer stops (see CurlSetup::stopTransfers) and nothing more is heard.
    void silence();

    static size_t onHeader(char* data, size_t size, size_t count, void* request);
    static int onProgress(void* request, long long dltotal, long long dlnow, long long ultotal, long long ulnow);

    std::string m_url;
    LKHTTPRequestDelegate* m_delegate;
    int m_listener;
    std::atomic<int> m_workerFlag;
    void* m_curl;
    void* m_form;
    void* m_headerList;
    std::atomic<int> m_state;
    std::atomic<bool> m_resultsReady;
    int m_errorCode;
    std::string m_errorMessage;
    std::map<std::string, std::string> m_postFields;
    std::vector<std::string> m_requestHeaders;
    std::vector<char> m_rawPostBody;
    bool m_hasRawPostBody;
    std::string m_fieldsBody;
    std::vector<FormPart> m_formParts;
    int m_method;
    long m_connectTimeout;
    long m_totalTimeout;
    int m_acceptEncoding;
    bool m_hasCookie;
    std::string m_cookieToSend;
    // Why the request must fail when it starts; empty when nothing is wrong.
    std::string m_refusal;
    std::unique_ptr<net::TransferSecurity> m_security;
    bool m_finalEventSent;

    long m_responseCode;
    std::vector<std::string> m_responseHeaders;
    // The whole body, as the scripts read it: no cap.
    net::CappedAppender m_responseBody;
    std::string m_cookies;
    std::atomic<double> m_dltotal;
    std::atomic<double> m_dlnow;
    std::atomic<double> m_ultotal;
    std::atomic<double> m_ulnow;

    LKWorkerThread m_worker;
    // The run's end knows the running worker by this; 0 when it does not.
    unsigned long m_runEndToken;
    bool m_silenced;
};

} // namespace lark::extra
