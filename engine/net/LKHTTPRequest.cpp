/*
 * An asynchronous HTTP request. Setters record the URL, headers, body, form parts and options
 * until start, which configures the libcurl handle, retains the request and runs onRequest on a
 * worker thread. The worker performs the transfer, fills the results, then sets m_resultsReady and
 * m_workerFlag (1 running, 2 done). m_state moves from idle through in progress to completed,
 * failed or cancelled only by compare-and-swap, so a cancel is never overwritten. update sends
 * 'inprogress' events each frame, then the final delegate call and Lua event once. checkCURLState
 * joins the finished worker and releases start's retain.
 */
#include "net/LKHTTPRequest.h"

#include "net/CurlSetup.h"
#include "net/LKHTTPRequestDelegate.h"
#include "platform/LKRunEnd.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "script/LKLuaValue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <lua.h>

namespace lark::extra {

namespace {

// Seconds, used for both the connect and the total time-out until setTimeout changes them.
constexpr long kDefaultTimeout = 10;

CURL* easy(void* handle)
{
    return static_cast<CURL*>(handle);
}

// Null when the current script engine is not the Lua engine; callers then send no Lua event.
LKLuaStack* luaStack()
{
    LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine();
    auto* luaEngine = dynamic_cast<LKLuaEngine*>(engine);
    return luaEngine ? luaEngine->getLuaStack() : nullptr;
}

LKScheduler* scheduler()
{
    return LKDirector::sharedDirector()->getScheduler();
}

} // namespace

// The body is read without a cap. An m_acceptEncoding of -1 leaves Accept-Encoding unset, and an
// m_workerFlag of 0 means no worker was started.
LKHTTPRequest::LKHTTPRequest()
    : m_delegate(nullptr)
    , m_listener(0)
    , m_workerFlag(0)
    , m_curl(nullptr)
    , m_form(nullptr)
    , m_headerList(nullptr)
    , m_state(kLKHTTPRequestStateIdle)
    , m_resultsReady(false)
    , m_errorCode(0)
    , m_hasRawPostBody(false)
    , m_method(kLKHTTPRequestMethodGET)
    , m_connectTimeout(kDefaultTimeout)
    , m_totalTimeout(kDefaultTimeout)
    , m_acceptEncoding(-1)
    , m_hasCookie(false)
    , m_finalEventSent(false)
    , m_responseCode(0)
    , m_responseBody(net::CappedAppender::kUnlimited)
    , m_dltotal(0)
    , m_dlnow(0)
    , m_ultotal(0)
    , m_ulnow(0)
    , m_runEndToken(0)
    , m_silenced(false)
{
}

LKHTTPRequest* LKHTTPRequest::createWithUrl(LKHTTPRequestDelegate* delegate, const char* url, int method)
{
    return lkCreateAutoreleased<LKHTTPRequest>([&](LKHTTPRequest* request) {
        request->m_delegate = delegate;
        return request->initWithUrl(url, method);
    });
}

LKHTTPRequest* LKHTTPRequest::createWithUrlLua(int listener, const char* url, int method)
{
    LKHTTPRequest* request = lkCreateAutoreleased<LKHTTPRequest>(
        [&](LKHTTPRequest* made) { return made->initWithUrl(url, method); });
    // When init fails, the listener handle goes back to the script engine at once, since no
    // request owns it. Otherwise the destructor gives it back.
    if (request)
        request->m_listener = listener;
    else if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(listener);
    return request;
}

LKHTTPRequest::~LKHTTPRequest()
{
    // Taken off the run's end first, so its silence and join callbacks cannot reach a request
    // being destroyed.
    if (m_runEndToken)
        LKRunEnd::remove(m_runEndToken);
    // The worker has told its end (the request is let go only then): only its thread's end is left.
    m_worker.join();
    // Runs after the join, because cleanup skips everything while m_workerFlag is still 1.
    cleanup();
    if (m_listener) {
        if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(m_listener);
    }
}

bool LKHTTPRequest::initWithUrl(const char* url, int method)
{
    // libcurl starts here, on the main thread, before any worker of a request exists.
    if (!net::CurlSetup::start())
        return false;
    m_curl = curl_easy_init();
    if (!m_curl)
        return false;
    // Any method other than POST counts as GET.
    m_method = method == kLKHTTPRequestMethodPOST ? kLKHTTPRequestMethodPOST : kLKHTTPRequestMethodGET;
    setRequestUrl(url);
    return true;
}

void LKHTTPRequest::refuse(const char* what)
{
    // Only the first reason is kept. onRequest then fails with CURLE_BAD_FUNCTION_ARGUMENT, adds
    // the reason to the error message, and makes no transfer.
    if (m_refusal.empty())
        m_refusal = what;
}

void LKHTTPRequest::setRequestUrl(const char* url)
{
    if (isStarted())
        return;
    // A null URL does not fail here: the request still starts and then fails in onRequest with 'no
    // URL'.
    if (!url) {
        refuse("no URL");
        m_url.clear();
        return;
    }
    m_url = url;
}

std::string LKHTTPRequest::getRequestUrl()
{
    return m_url;
}

void LKHTTPRequest::addRequestHeader(const char* header)
{
    if (isStarted())
        return;
    if (!header) {
        refuse("a header that is not a text");
        return;
    }
    m_requestHeaders.emplace_back(header);
}

void LKHTTPRequest::addPOSTValue(const char* key, const char* value)
{
    if (isStarted())
        return;
    if (!key) {
        refuse("a POST field without a name");
        return;
    }
    // A second value under the same name replaces the first; a null value is sent as empty.
    m_postFields[key] = value ? value : "";
}

void LKHTTPRequest::setPOSTData(const char* data, unsigned long length)
{
    if (isStarted())
        return;
    // Raw data drops the fields set so far, because configureTransfer sends fields in preference
    // to raw data. Fields added afterwards still win.
    m_postFields.clear();
    if (!data) {
        refuse("POST data that is not a text");
        return;
    }
    // A length of 0 means a zero-terminated text. An empty text leaves no raw body, so only a POST
    // method then sends a body, and that body is empty.
    if (length == 0)
        length = std::strlen(data);
    if (length == 0)
        return;
    m_rawPostBody.assign(data, data + length);
    m_hasRawPostBody = true;
}

void LKHTTPRequest::addFormFile(const char* name, const char* filePath, const char* contentType)
{
    if (isStarted())
        return;
    if (!name || !filePath) {
        refuse("a form file without a name or a path");
        return;
    }
    // The path is only handed to libcurl in configureTransfer; the default content type is used
    // when none is given.
    m_formParts.push_back({ name, filePath, contentType ? contentType : "application/octet-stream", true });
}

void LKHTTPRequest::addFormContents(const char* name, const char* value)
{
    if (isStarted())
        return;
    if (!name || !value) {
        refuse("a form part without a name or a value");
        return;
    }
    m_formParts.push_back({ name, value, std::string(), false });
}

void LKHTTPRequest::setCookieString(const char* cookie)
{
    if (isStarted())
        return;
    m_hasCookie = true;
    m_cookieToSend = cookie ? cookie : "";
}

void LKHTTPRequest::setAcceptEncoding(int acceptEncoding)
{
    if (isStarted())
        return;
    m_acceptEncoding = acceptEncoding;
}

void LKHTTPRequest::setTimeout(int timeout)
{
    // Negative values are ignored; one value sets both the connect and the total time-out.
    if (isStarted() || timeout < 0)
        return;
    m_connectTimeout = timeout;
    m_totalTimeout = timeout;
}

// Runs on the main thread inside start, before the worker exists. Each pointer handed to libcurl
// (the URL, cookie, bodies and security record) points into a member, so it stays valid while the
// worker transfers.
void LKHTTPRequest::configureTransfer()
{
    CURL* curl = easy(m_curl);
    // Made again on each start and kept as a member, because applyTo needs the record to outlive
    // the transfer.
    m_security = std::make_unique<net::TransferSecurity>(net::TransferSecurity::fromSettings());
    net::CurlSetup::applyTo(curl, m_security.get());
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_connectTimeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, m_totalTimeout);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    // Any value other than the gzip and deflate constants asks for identity.
    if (m_acceptEncoding >= 0) {
        const char* encoding = m_acceptEncoding == kLKHTTPRequestAcceptEncodingGzip ? "gzip"
            : m_acceptEncoding == kLKHTTPRequestAcceptEncodingDeflate              ? "deflate"
                                                                                    : "identity";
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encoding);
    }
    if (m_hasCookie)
        curl_easy_setopt(curl, CURLOPT_COOKIE, m_cookieToSend.c_str());
    // An empty cookie file switches the cookie engine on without reading a file.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    // Running out of memory fails the transfer rather than losing bytes.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, net::CappedAppender::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_responseBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    // These replace the stop check that applyTo installed, so onProgress checks transfersStopped
    // itself.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

    // Fields win over raw data, which wins over a bare POST. Each pair is URL-escaped and joined
    // as name=value&; for example, field a with value 'x y' gives 'a=x%20y&', trailing ampersand
    // included.
    if (!m_postFields.empty()) {
        m_fieldsBody.clear();
        for (const auto& field : m_postFields) {
            char* name = curl_easy_escape(curl, field.first.data(), static_cast<int>(field.first.size()));
            char* value = curl_easy_escape(curl, field.second.data(), static_cast<int>(field.second.size()));
            // A pair whose escaping fails is left out without a refusal.
            if (name && value)
                m_fieldsBody.append(name).append("=").append(value).append("&");
            curl_free(name);
            curl_free(value);
        }
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_fieldsBody.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_fieldsBody.data());
    } else if (m_hasRawPostBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_rawPostBody.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, m_rawPostBody.data());
    } else if (m_method == kLKHTTPRequestMethodPOST) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    }

    curl_slist* headers = nullptr;
    for (const std::string& line : m_requestHeaders)
        headers = curl_slist_append(headers, line.c_str());
    // Kept so that onRequest can free the list once the transfer is over.
    m_headerList = headers;
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    if (!m_formParts.empty()) {
        curl_mime* form = curl_mime_init(curl);
        m_form = form;
        for (const FormPart& part : m_formParts) {
            curl_mimepart* field = curl_mime_addpart(form);
            CURLcode result = curl_mime_name(field, part.name.c_str());
            if (result == CURLE_OK && part.isFile) {
                result = curl_mime_filedata(field, part.value.c_str());
                if (result == CURLE_OK)
                    result = curl_mime_type(field, part.contentType.c_str());
            } else if (result == CURLE_OK) {
                result = curl_mime_data(field, part.value.data(), part.value.size());
            }
            // A failed part does not stop the other parts. The refusal makes onRequest fail before
            // any transfer.
            if (result != CURLE_OK)
                refuse("a form part that cannot be read");
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    }
}

bool LKHTTPRequest::start()
{
    // Only an idle request that still has a handle starts; a cancelled or cleared one stays
    // unstarted.
    if (m_state.load() != kLKHTTPRequestStateIdle || isStarted() || !m_curl)
        return false;
    m_state = kLKHTTPRequestStateInProgress;
    m_workerFlag = 1;
    // Keeps the request alive for the worker; checkCURLState releases it once the worker has been
    // joined.
    retain();
    // Configured before the thread starts, so the worker reads only settled state.
    configureTransfer();
    if (m_worker.start([this] { onRequest(); })) {
        // At the run's end the request is first silenced, then its worker is waited for until the
        // deadline.
        m_runEndToken = LKRunEnd::add({ [this] { silence(); },
            [this](LKRunEnd::Clock::time_point deadline) { return m_worker.joinUntil(deadline); } });
    } else {
        // No thread: the request fails on the next frame as a transfer would.
        curl_easy_cleanup(easy(m_curl));
        m_curl = nullptr;
        m_errorCode = CURLE_FAILED_INIT;
        m_errorMessage = curl_easy_strerror(CURLE_FAILED_INIT);
        m_resultsReady.store(true, std::memory_order_release);
        int running = kLKHTTPRequestStateInProgress;
        m_state.compare_exchange_strong(running, kLKHTTPRequestStateFailed);
        m_workerFlag = 2;
    }
    // Scheduled in both cases, so the final event arrives through update even when no thread
    // started.
    scheduler()->scheduleUpdateForTarget(this, 0, false);
    return true;
}

void LKHTTPRequest::cancel()
{
    // Drops the delegate at once. A request that has not started, or is still running, becomes
    // cancelled; a finished one keeps its state.
    m_delegate = nullptr;
    int expected = kLKHTTPRequestStateIdle;
    if (!m_state.compare_exchange_strong(expected, kLKHTTPRequestStateCancelled)) {
        expected = kLKHTTPRequestStateInProgress;
        m_state.compare_exchange_strong(expected, kLKHTTPRequestStateCancelled);
    }
}

void LKHTTPRequest::onRequest()
{
    // Runs on the worker thread and frees the easy handle, the form and the header list itself, so
    // no libcurl object outlives the transfer.
    CURL* curl = easy(m_curl);
    CURLcode result;
    if (!m_refusal.empty()) {
        result = CURLE_BAD_FUNCTION_ARGUMENT;
    } else {
        result = curl_easy_perform(curl);
        // The status code and cookies are read after a failed transfer too; the status is then
        // whatever libcurl reports.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &m_responseCode);
        curl_slist* cookies = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
            for (curl_slist* line = cookies; line; line = line->next)
                m_cookies.append(line->data).append("\n");
            curl_slist_free_all(cookies);
        }
    }
    curl_easy_cleanup(curl);
    m_curl = nullptr;
    curl_mime_free(static_cast<curl_mime*>(m_form));
    m_form = nullptr;
    curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
    m_headerList = nullptr;

    m_errorCode = result;
    m_errorMessage = result == CURLE_OK ? std::string()
        : !m_refusal.empty()             ? std::string(curl_easy_strerror(result)) + ": " + m_refusal
                                         : std::string(curl_easy_strerror(result));
    // Stored with release ordering before the state changes, so the main thread finds the results
    // once it sees them flagged ready.
    m_resultsReady.store(true, std::memory_order_release);
    // A cancel wins over the worker's own ending.
    int running = kLKHTTPRequestStateInProgress;
    m_state.compare_exchange_strong(running, result == CURLE_OK ? kLKHTTPRequestStateCompleted
                                                                : kLKHTTPRequestStateFailed);
    // The last touch of the request: the main thread may let it go from here on.
    m_workerFlag = 2;
}

size_t LKHTTPRequest::onHeader(char* data, size_t size, size_t count, void* request)
{
    auto* self = static_cast<LKHTTPRequest*>(request);
    self->m_responseHeaders.emplace_back(data, size * count);
    return size * count;
}

int LKHTTPRequest::onProgress(void* request, long long dltotal, long long dlnow, long long ultotal, long long ulnow)
{
    auto* self = static_cast<LKHTTPRequest*>(request);
    self->m_dltotal = static_cast<double>(dltotal);
    self->m_dlnow = static_cast<double>(dlnow);
    self->m_ultotal = static_cast<double>(ultotal);
    self->m_ulnow = static_cast<double>(ulnow);
    // Aborts on a cancel or at the run's end; libcurl then fails the transfer as aborted by the
    // callback.
    return self->m_state.load() == kLKHTTPRequestStateCancelled || net::CurlSetup::transfersStopped() ? 1 : 0;
}

void LKHTTPRequest::silence()
{
    // Called by the run's end: from here on neither the delegate nor the Lua listener hears
    // anything. The zeroed token keeps the request from removing an entry the run's end has used.
    m_runEndToken = 0;
    m_silenced = true;
    m_delegate = nullptr;
}

void LKHTTPRequest::callListener(const char* name, bool withProgress)
{
    // Sends nothing when the request is silenced, has no listener, or the engine is not Lua.
    LKLuaStack* stack = m_listener && !m_silenced ? luaStack() : nullptr;
    if (!stack)
        return;
    LKLuaValueDict event;
    event["name"] = LKLuaValue::stringValue(name);
    if (withProgress) {
        event["dltotal"] = LKLuaValue::floatValue(static_cast<float>(m_dltotal.load()));
        event["dlnow"] = LKLuaValue::floatValue(static_cast<float>(m_dlnow.load()));
        event["ultotal"] = LKLuaValue::floatValue(static_cast<float>(m_ultotal.load()));
        event["ulnow"] = LKLuaValue::floatValue(static_cast<float>(m_ulnow.load()));
    }
    event["request"] = LKLuaValue::lkobjectValue(this, "LKHTTPRequest");
    // Cleaned before and after, so the event table is the handler's one argument and nothing is
    // left on the stack.
    stack->clean();
    stack->pushLKLuaValueDict(event);
    stack->executeFunctionByHandler(m_listener, 1);
    stack->clean();
}

void LKHTTPRequest::update(float)
{
    const int state = m_state.load();
    // While the transfer runs, each frame only reports the latest byte counts.
    if (state == kLKHTTPRequestStateInProgress) {
        callListener("inprogress", true);
        return;
    }
    // The final event goes out once; frames after it do nothing here.
    if (m_finalEventSent)
        return;
    m_finalEventSent = true;
    // Alive until the frame after both this event and the worker's end.
    retain();
    scheduler()->unscheduleAllForTarget(this);
    // After start the flag is 1 or 2, so checkCURLState is scheduled. It releases start's retain
    // once the worker is done, and at once when no thread started.
    if (m_workerFlag.load() != 0)
        scheduler()->scheduleSelector(schedule_selector(LKHTTPRequest::checkCURLState), this, 0, false);
    if (m_delegate) {
        if (state == kLKHTTPRequestStateCompleted)
            m_delegate->requestFinished(this);
        else
            m_delegate->requestFailed(this);
    }
    const char* name = state == kLKHTTPRequestStateCompleted ? "completed"
        : state == kLKHTTPRequestStateCancelled              ? "cancelled"
        : state == kLKHTTPRequestStateFailed                 ? "failed"
                                                             : "unknown";
    callListener(name, false);
    // Balances the retain above, so a delegate or listener that lets the request go cannot free it
    // in the middle of update.
    release();
}

void LKHTTPRequest::checkCURLState(float)
{
    // The worker is still running; try again on the next frame.
    if (m_workerFlag.load() == 1)
        return;
    if (m_runEndToken) {
        LKRunEnd::remove(m_runEndToken);
        m_runEndToken = 0;
    }
    // The flag is 2, so the worker no longer touches the request; join only waits for its thread
    // to exit.
    m_worker.join();
    scheduler()->unscheduleAllForTarget(this);
    release();
}

int LKHTTPRequest::getState()
{
    return m_state.load();
}

int LKHTTPRequest::getResponseStatusCode()
{
    // The result getters answer zero or empty until the worker has published its results.
    return resultsReady() ? static_cast<int>(m_responseCode) : 0;
}

std::string LKHTTPRequest::getResponseHeadersString()
{
    std::string all;
    if (resultsReady()) {
        for (const std::string& line : m_responseHeaders)
            all += line;
    }
    return all;
}

std::string LKHTTPRequest::getResponseString()
{
    if (!resultsReady() || !m_responseBody.data())
        return std::string();
    // Stops at the first zero byte, so a binary body is cut short; getResponseDataLua gives the
    // full length.
    return std::string(m_responseBody.data());
}

int LKHTTPRequest::getResponseDataLua()
{
    LKLuaStack* stack = luaStack();
    if (!stack)
        stack = LKLuaEngine::defaultEngine()->getLuaStack();
    return getResponseDataLua(stack->getLuaState());
}

int LKHTTPRequest::getResponseDataLua(lua_State* L)
{
    // Empties the Lua stack so the body is its one result.
    lua_settop(L, 0);
    if (resultsReady() && m_responseBody.data())
        lua_pushlstring(L, m_responseBody.data(), m_responseBody.size());
    else
        lua_pushlstring(L, "", 0);
    return 1;
}

int LKHTTPRequest::getResponseDataLength()
{
    return resultsReady() ? static_cast<int>(m_responseBody.size()) : 0;
}

int LKHTTPRequest::saveResponseData(const char* filename)
{
    // Writes nothing for an empty body. It answers the byte count fwrite reports, which is less
    // than the body's size when writing fails part way.
    if (!filename || !resultsReady() || m_responseBody.size() == 0)
        return 0;
    FILE* file = std::fopen(filename, "wb");
    if (!file)
        return 0;
    const size_t written = std::fwrite(m_responseBody.data(), 1, m_responseBody.size(), file);
    std::fclose(file);
    return static_cast<int>(written);
}

std::string LKHTTPRequest::getCookieString()
{
    return resultsReady() ? m_cookies : std::string();
}

int LKHTTPRequest::getErrorCode()
{
    return resultsReady() ? m_errorCode : 0;
}

std::string LKHTTPRequest::getErrorMessage()
{
    return resultsReady() ? m_errorMessage : std::string();
}

void LKHTTPRequest::cleanup()
{
    // Skipped while the worker runs, since the worker still uses the handle and the body.
    if (m_workerFlag.load() == 1)
        return;
    m_responseBody.clear();
    m_rawPostBody.clear();
    m_hasRawPostBody = false;
    if (m_curl) {
        curl_easy_cleanup(easy(m_curl));
        m_curl = nullptr;
    }
    // A cleared request can never start again, because start needs the idle state.
    m_state = kLKHTTPRequestStateCleared;
}

} // namespace lark::extra
