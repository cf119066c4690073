// HTTP requests against the scripted loopback peer: what goes out, what comes back, how a request
// ends and when it lets itself go.

#include "HttpPeer.h"
#include "NetTestSupport.h"

#include "net/LKHTTPRequest.h"
#include "net/LKHTTPRequestDelegate.h"
#include "net/NetSettings.h"
#include "platform/LKUserDefault.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace lark;
using namespace lark::extra;
using lark::testing::HttpPeer;

namespace {

// Records every callback in the order it arrives, with the request it names, so a test can check
// that exactly one final event came and that it was for the right request.
class RecordingDelegate : public LKHTTPRequestDelegate {
public:
    void requestFinished(LKHTTPRequest* request) override { events.push_back({ "finished", request }); }
    void requestFailed(LKHTTPRequest* request) override { events.push_back({ "failed", request }); }
    std::vector<std::pair<std::string, LKHTTPRequest*>> events;
};

// Dependable ids of the Lua listener; the recording engine notes when a request gives its id back,
// which is when the request is destroyed.
constexpr int kListener = 4242;

// Counts the requests made through make() so TearDown can wait for each to give its listener id
// back, and keeps the ones finish() retained in held until releaseHeld() drops them.
class HTTPRequestTest : public lark::testing::NetTest {
protected:
    // The wait runs before the base TearDown because released() reads the recording engine's list
    // of removed handlers.
    void TearDown() override
    {
        // Every request must have let itself go by now, the started ones once their worker ended.
        LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
        // A request from createWithUrl with a delegate has no listener id and is not counted here;
        // only requests from make() must have shown their destruction.
        EXPECT_TRUE(frameUntil([&] { return released(); }));
        NetTest::TearDown();
    }

    // A request with a listener id, so its destruction shows; the test holds one reference.
    LKHTTPRequest* make(const std::string& url, int method = kLKHTTPRequestMethodGET)
    {
        // Each call gets its own id at or above kListener, so each destruction is counted once:
        // the first make() uses 4242, the third 4244.
        LKHTTPRequest* request = LKHTTPRequest::createWithUrlLua(kListener + made, url.c_str(), method);
        ++made;
        return request;
    }

    // True once as many ids at or above kListener have been removed as make() has handed out;
    // after two make() calls, both 4242 and 4243 must have come back.
    bool released() const
    {
        return std::count_if(engine->removedHandlers.begin(), engine->removedHandlers.end(),
                   [](int id) { return id >= kListener; })
            == made;
    }

    // Starts the request and steps frames until its final event has gone out and the worker ended.
    void finish(LKHTTPRequest* request)
    {
        // The test's own reference keeps the request readable after it ends; once the pool is
        // cleared and the worker has let go, a count of 1 means only this reference is left.
        request->retain();
        ASSERT_TRUE(request->start());
        // Clearing the pool here, after start(), leaves only the test's reference and whatever the
        // running request holds on itself.
        LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
        // Kept so releaseHeld() can drop the reference after the test has read the results.
        held.push_back(request);
        // Bounded by frameUntil, so a request that never ends fails the test with this message
        // rather than hanging it.
        ASSERT_TRUE(frameUntil([&] { return request->retainCount() == 1; })) << "never ended";
    }

    // Call only after the results are read: dropping the last reference may destroy the request.
    void releaseHeld()
    {
        for (LKHTTPRequest* r : held)
            r->release();
        held.clear();
    }

    int made = 0;
    std::vector<LKHTTPRequest*> held;
};

TEST_F(HTTPRequestTest, GetCompletesWithBodyHeadersAndStatus)
{
    // The /zeros body is given as hex so it can hold zero bytes; its six bytes are checked against
    // the saved file below.
    HttpPeer peer(R"({"/hello": {"body": "hello", "headers": [["X-Answer", "42"]]},
                      "/zeros": {"body_hex": "610062000063"}})");
    ASSERT_TRUE(peer.started());
    RecordingDelegate delegate;
    // Method 0 goes out as GET, as the peer's record shows below.
    LKHTTPRequest* request = LKHTTPRequest::createWithUrl(&delegate, peer.url("/hello?x=1").c_str(), 0);
    EXPECT_EQ(request->getState(), kLKHTTPRequestStateIdle);
    finish(request);
    ASSERT_EQ(delegate.events.size(), 1u);
    EXPECT_EQ(delegate.events[0].first, "finished");
    EXPECT_EQ(delegate.events[0].second, request);
    EXPECT_EQ(request->getState(), kLKHTTPRequestStateCompleted);
    EXPECT_EQ(request->getResponseStatusCode(), 200);
    EXPECT_EQ(request->getErrorCode(), 0);
    EXPECT_EQ(request->getErrorMessage(), "");
    EXPECT_EQ(request->getResponseString(), "hello");
    const std::string headers = request->getResponseHeadersString();
    // 17 is the length of the status line with its CRLF; the header text begins with the raw
    // status line.
    EXPECT_EQ(headers.compare(0, 17, "HTTP/1.1 200 OK\r\n"), 0) << headers;
    EXPECT_NE(headers.find("X-Answer: 42\r\n"), std::string::npos) << headers;
    // The header text keeps the blank line that ends the header block.
    EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
    releaseHeld();

    // The peer's record is read after the request is released; it holds exactly what went out.
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/hello?x=1");
    EXPECT_EQ(requests[0].header("User-Agent"), "libcurl");
    // Empty: without a chosen encoding no Accept-Encoding value is sent.
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "");

    // Zero bytes: the length and the data cover them all, the string stops at the first.
    LKHTTPRequest* zeros = make(peer.url("/zeros"));
    finish(zeros);
    EXPECT_EQ(zeros->getResponseDataLength(), 6);
    // The string form stops at the first zero byte, so only the leading byte shows, while the
    // length counts all six.
    EXPECT_EQ(zeros->getResponseString(), "a");
    TemporaryFolder folder;
    // The return value is the number of bytes written; all six reach the file.
    EXPECT_EQ(zeros->saveResponseData((folder / "body.bin").c_str()), 6);
    std::ifstream saved(folder / "body.bin", std::ios::binary);
    // The expected string is built with an explicit length of 6 so the zero bytes are compared
    // too.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), std::string("a\0b\0\0c", 6));
    // A path that cannot be opened, or none, writes nothing.
    EXPECT_EQ(zeros->saveResponseData((folder / "missing/body.bin").c_str()), 0);
    EXPECT_EQ(zeros->saveResponseData(nullptr), 0);
    releaseHeld();
}

TEST_F(HTTPRequestTest, ErrorStatusesCompleteAndTransportErrorsFail)
{
    // /found redirects once to /target, /loop redirects to itself without end, and /file redirects
    // to a file URL.
    HttpPeer peer(R"({"/found": {"status": 302, "headers": [["Location", "/target"]]},
                      "/target": {"body": "arrived"},
                      "/loop": {"status": 302, "headers": [["Location", "/loop"]]},
                      "/file": {"status": 302, "headers": [["Location", "file:///etc/passwd"]]}})");
    ASSERT_TRUE(peer.started());
    // Bound but not listening, so a connection to it is refused.
    lark::testing::RefusingPort refusing;
    // An HTTP error status such as 404 still completes; only transport errors fail. A failed
    // redirect chain keeps the last status, 302.
    const struct {
        std::string url;
        int state;
        int status;
        int error;
        const char* body;
    } cases[] = {
        { peer.url("/nothing"), kLKHTTPRequestStateCompleted, 404, 0, "" },
        { peer.url("/found"), kLKHTTPRequestStateCompleted, 200, 0, "arrived" },
        { refusing.url("/"), kLKHTTPRequestStateFailed, 0, 7, "" },       // couldn't connect
        { peer.url("/loop"), kLKHTTPRequestStateFailed, 302, 47, "" },    // more than 30 redirects
        { peer.url("/file"), kLKHTTPRequestStateFailed, 302, 1, "" },     // only http and https
        { "ftp://127.0.0.1:" + std::to_string(peer.port()) + "/", kLKHTTPRequestStateFailed, 0, 1, "" },
        { "file:///etc/passwd", kLKHTTPRequestStateFailed, 0, 1, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        RecordingDelegate delegate;
        LKHTTPRequest* request = LKHTTPRequest::createWithUrl(&delegate, c.url.c_str(), 0);
        finish(request);
        ASSERT_EQ(delegate.events.size(), 1u);
        // The delegate hears finished for a completed request and failed for a failed one, never
        // both.
        EXPECT_EQ(delegate.events[0].first, c.state == kLKHTTPRequestStateCompleted ? "finished" : "failed");
        EXPECT_EQ(request->getState(), c.state);
        EXPECT_EQ(request->getResponseStatusCode(), c.status);
        EXPECT_EQ(request->getErrorCode(), c.error);
        // A message is present exactly when the error code is nonzero.
        EXPECT_EQ(request->getErrorMessage().empty(), c.error == 0) << request->getErrorMessage();
        EXPECT_EQ(request->getResponseString(), c.body);
        releaseHeld();
    }
    // 31 requests for the loop: the first and 30 redirects.
    const auto requests = peer.requests();
    // The loop case is the only one that asks for /loop, so all 31 recorded requests come from it.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/loop"; }), 31);
}

TEST_F(HTTPRequestTest, PostBodiesFromFieldsDataAndForms)
{
    HttpPeer peer(R"({"/post": {"body": "ok"}})");
    ASSERT_TRUE(peer.started());
    TemporaryFolder folder;
    // The uploaded file holds a zero byte, so the multipart part must carry all five bytes.
    const std::string file = folder.write("upload.bin", std::string("F\0ILE", 5));
    const std::string url = peer.url("/post");
    const struct {
        const char* name;
        int method;
        std::function<void(LKHTTPRequest*)> set;
        const char* sentMethod;
        std::string body;
    } cases[] = {
        { "fields in name order", 0,
            [](LKHTTPRequest* r) {
                // b is added before a, yet the body lists a first; each field is URL-encoded and
                // followed by an ampersand.
                r->addPOSTValue("b", "2");
                r->addPOSTValue("a", "x y");
            },
            "POST", "a=x%20y&b=2&" },
        { "a field set again", 0,
            [](LKHTTPRequest* r) {
                r->addPOSTValue("k", "1");
                // The second value replaces the first; tilde, dot, dash and underscore stay as
                // they are while the slash becomes %2F.
                r->addPOSTValue("k", "~.-_/");
                // A null value is sent as an empty one.
                r->addPOSTValue("n", nullptr);
            },
            "POST", "k=~.-_%2F&n=&" },
        { "data with zero bytes", 0, [](LKHTTPRequest* r) { r->setPOSTData("a\0b", 3); }, "POST", std::string("a\0b", 3) },
        { "text measured", 0, [](LKHTTPRequest* r) { r->setPOSTData("text\0more", 0); }, "POST", "text" },
        { "empty text only drops the fields", 0,
            [](LKHTTPRequest* r) {
                r->addPOSTValue("a", "1");
                // Empty text with length 0 clears the fields and leaves no body, so the request
                // goes out as GET.
                r->setPOSTData("", 0);
            },
            "GET", "" },
        { "fields replace data", 0,
            [](LKHTTPRequest* r) {
                r->setPOSTData("raw", 3);
                // Fields added after raw data take its place.
                r->addPOSTValue("f", "v");
            },
            "POST", "f=v&" },
        { "method POST alone", kLKHTTPRequestMethodPOST, [](LKHTTPRequest*) {}, "POST", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // make() is used so TearDown also waits for these requests to be destroyed.
        LKHTTPRequest* request = make(url, c.method);
        c.set(request);
        finish(request);
        EXPECT_EQ(request->getState(), kLKHTTPRequestStateCompleted);
        releaseHeld();
        // The peer's last request is the one this case sent.
        const auto requests = peer.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().method, c.sentMethod);
        EXPECT_EQ(requests.back().body, c.body);
    }

    LKHTTPRequest* form = make(url);
    form->addFormContents("title", "hello");
    form->addFormFile("upload", file.c_str());
    // A given content type replaces the application/octet-stream that an untyped file part gets.
    form->addFormFile("typed", file.c_str(), "image/png");
    finish(form);
    EXPECT_EQ(form->getState(), kLKHTTPRequestStateCompleted);
    releaseHeld();
    const auto sent = peer.requests().back();
    EXPECT_EQ(sent.method, "POST");
    // 30 is the length of the prefix, including the space and the equals sign.
    EXPECT_EQ(sent.header("Content-Type").compare(0, 30, "multipart/form-data; boundary="), 0);
    const size_t title = sent.body.find("name=\"title\"\r\n\r\nhello\r\n");
    const size_t upload = sent.body.find("name=\"upload\"; filename=\"upload.bin\"\r\n"
                                         "Content-Type: application/octet-stream\r\n\r\n"
        + std::string("F\0ILE", 5));
    const size_t typed = sent.body.find("name=\"typed\"; filename=\"upload.bin\"\r\nContent-Type: image/png\r\n");
    EXPECT_NE(title, std::string::npos) << sent.body;
    EXPECT_NE(upload, std::string::npos) << sent.body;
    EXPECT_NE(typed, std::string::npos) << sent.body;
    // The parts appear in the body in the order they were added.
    EXPECT_LT(title, upload);
    EXPECT_LT(upload, typed);
}

TEST_F(HTTPRequestTest, HeadersCookiesAndEncodings)
{
    // /cookies sets two cookies; /packed repeats its body 20 times and is compressed by the peer.
    HttpPeer peer(R"({"/cookies": {"headers": [["Set-Cookie", "a=1; Path=/"], ["Set-Cookie", "b=2; Path=/"]]},
                      "/packed": {"body": "unpacked text", "repeat": 20, "gzip": true}})");
    ASSERT_TRUE(peer.started());
    LKHTTPRequest* cookies = make(peer.url("/cookies"));
    cookies->addRequestHeader("X-One: 1");
    cookies->addRequestHeader("X-Two: 2");
    // Goes out as the Cookie header, checked below.
    cookies->setCookieString("session=abc");
    finish(cookies);
    // The jar comes back as one line per cookie, each ending in a newline, with tab-separated
    // fields closing on name and value.
    std::istringstream lines(cookies->getCookieString());
    std::vector<std::string> jar;
    for (std::string line; std::getline(lines, line);)
        jar.push_back(line);
    ASSERT_EQ(jar.size(), 2u) << cookies->getCookieString();
    EXPECT_EQ(cookies->getCookieString().back(), '\n');
    EXPECT_NE(jar[0].find("\ta\t1"), std::string::npos) << jar[0];
    EXPECT_NE(jar[1].find("\tb\t2"), std::string::npos) << jar[1];
    releaseHeld();
    auto sent = peer.requests().back();
    EXPECT_EQ(sent.header("X-One"), "1");
    EXPECT_EQ(sent.header("X-Two"), "2");
    EXPECT_EQ(sent.header("Cookie"), "session=abc");

    const struct {
        int encoding;
        const char* header;
    } encodings[] = { { kLKHTTPRequestAcceptEncodingGzip, "gzip" }, { kLKHTTPRequestAcceptEncodingDeflate, "deflate" },
        { kLKHTTPRequestAcceptEncodingIdentity, "identity" }, { 7, "identity" } };
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "unpacked text";
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.header);
        LKHTTPRequest* request = make(peer.url("/packed"));
        request->setAcceptEncoding(e.encoding);
        finish(request);
        // A compressed answer arrives decoded.
        EXPECT_EQ(request->getResponseString(), expected);
        releaseHeld();
        // The header sent matches the chosen encoding.
        EXPECT_EQ(peer.requests().back().header("Accept-Encoding"), e.header);
    }
}

TEST_F(HTTPRequestTest, CancelDuringADownloadReportsCancelledOnly)
{
    // About 10 MB in small pieces: the download is still running when it is cancelled.
    HttpPeer peer(R"({"/slow": {"body": "x", "repeat": 10000000, "trickle": [1000, 5]}})");
    ASSERT_TRUE(peer.started());
    RecordingDelegate delegate;
    LKHTTPRequest* request = LKHTTPRequest::createWithUrl(&delegate, peer.url("/slow").c_str(), 0);
    // Retained by hand instead of through finish(), because the test must act while the download
    // is still running.
    request->retain();
    ASSERT_TRUE(request->start());
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    // The request has reached the peer; one more frame lets the worker go on before the checks.
    ASSERT_TRUE(frameUntil([&] { return !peer.requests().empty(); }));
    frame();
    // Results read as empty while the worker still writes them.
    EXPECT_EQ(request->getResponseDataLength(), 0);
    EXPECT_EQ(request->getResponseString(), "");
    // The state turns to cancelled at once, before the worker has stopped.
    request->cancel();
    EXPECT_EQ(request->getState(), kLKHTTPRequestStateCancelled);
    // The request lives until the worker has stopped; the delegate, cleared by cancel, hears nothing.
    ASSERT_TRUE(frameUntil([&] { return request->retainCount() == 1; }));
    EXPECT_TRUE(delegate.events.empty());
    EXPECT_EQ(request->getState(), kLKHTTPRequestStateCancelled);
    EXPECT_EQ(request->getErrorCode(), 42); // aborted by the progress callback
    request->release();

    // Cancelled before it starts: it never starts.
    LKHTTPRequest* idle = make(peer.url("/slow"));
    idle->cancel();
    EXPECT_EQ(idle->getState(), kLKHTTPRequestStateCancelled);
    // A cancelled request refuses to start.
    EXPECT_FALSE(idle->start());
}

TEST_F(HTTPRequestTest, DroppedRequestsRunToTheirEndAndGo)
{
    HttpPeer peer(R"({"/a": {"body": "a"}})");
    ASSERT_TRUE(peer.started());
    // No listener of either kind, and nothing holds the requests but themselves.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(make(peer.url("/a"))->start());
    // With the pool cleared, each running request holds only itself, and it lets go once its
    // transfer is done.
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    EXPECT_TRUE(frameUntil([&] { return released(); }));
    // All three transfers ran even though nothing outside held the requests.
    EXPECT_EQ(peer.requests().size(), 3u);
}

TEST_F(HTTPRequestTest, StartOnceAndSettingsOnlyBeforeIt)
{
    HttpPeer peer(R"({"/a": {"body": "a"}, "/b": {"body": "b"}})");
    ASSERT_TRUE(peer.started());
    LKHTTPRequest* request = make(peer.url("/a"));
    request->retain();
    ASSERT_TRUE(request->start());
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    // A request starts at most once; a second start() while it runs is refused.
    EXPECT_FALSE(request->start());
    // Changes after start() are ignored: the URL stays /a, the header is never sent and the
    // timeout has no effect.
    request->setRequestUrl(peer.url("/b").c_str());
    request->addRequestHeader("X-Late: 1");
    request->setTimeout(1);
    EXPECT_EQ(request->getRequestUrl(), peer.url("/a"));
    ASSERT_TRUE(frameUntil([&] { return request->retainCount() == 1; }));
    EXPECT_EQ(request->getResponseString(), "a");
    // Refused after the end too, so a finished request cannot be run again.
    EXPECT_FALSE(request->start());
    request->release();
    ASSERT_EQ(peer.requests().size(), 1u);
    // Empty: the late header never went out.
    EXPECT_EQ(peer.requests()[0].header("X-Late"), "");
}

TEST_F(HTTPRequestTest, MissingTextsFailTheRequest)
{
    HttpPeer peer(R"({"/a": {"body": "a"}})");
    ASSERT_TRUE(peer.started());
    const std::string url = peer.url("/a");
    const struct {
        const char* name;
        std::function<void(LKHTTPRequest*)> set;
    } cases[] = {
        { "url", [](LKHTTPRequest* r) { r->setRequestUrl(nullptr); } },
        { "header", [](LKHTTPRequest* r) { r->addRequestHeader(nullptr); } },
        { "field name", [](LKHTTPRequest* r) { r->addPOSTValue(nullptr, "v"); } },
        { "form value", [](LKHTTPRequest* r) { r->addFormContents("n", nullptr); } },
        { "form file", [](LKHTTPRequest* r) { r->addFormFile("n", nullptr, "text/plain"); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        LKHTTPRequest* request = LKHTTPRequest::createWithUrl(&delegate, url.c_str(), 0);
        c.set(request);
        finish(request);
        EXPECT_EQ(request->getState(), kLKHTTPRequestStateFailed);
        // Each missing text fails with the same code 43 and the failed event, without contacting
        // the peer, as the empty record below shows.
        EXPECT_EQ(request->getErrorCode(), 43);
        ASSERT_EQ(delegate.events.size(), 1u);
        EXPECT_EQ(delegate.events[0].first, "failed");
        releaseHeld();
    }
    EXPECT_TRUE(peer.requests().empty());
    // A missing URL from the start fails the same way.
    LKHTTPRequest* noURL = LKHTTPRequest::createWithUrl(nullptr, nullptr, 0);
    ASSERT_NE(noURL, nullptr);
    finish(noURL);
    EXPECT_EQ(noURL->getState(), kLKHTTPRequestStateFailed);
    releaseHeld();
}

TEST_F(HTTPRequestTest, HttpsTrustsTheSystemAndTheExtraCAOnly)
{
    // trusted serves a certificate of the test CA; stranger serves one from a different CA.
    HttpPeer trusted(R"({"/a": {"body": "secure"}})", HttpPeer::kTLS);
    HttpPeer stranger(R"({"/a": {"body": "stranger"}})", HttpPeer::kTLSFromAnotherCA);
    ASSERT_TRUE(trusted.started());
    ASSERT_TRUE(stranger.started());
    const std::string ca = lark::testing::TestCertificates::get().caFile;
    const struct {
        const char* name;
        std::string extraCA;
        std::string url;
        int error;
    } cases[] = {
        { "unknown CA", "", trusted.url("/a"), 60 },
        { "extra CA", ca, trusted.url("/a"), 0 },
        { "another CA", ca, stranger.url("/a"), 60 },
        { "unreadable CA file", "/nonexistent/ca.pem", trusted.url("/a"), 77 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The extra CA file is taken from the user default settings; an empty value leaves only
        // the system's CAs, under which the test CA is unknown.
        LKUserDefault::sharedUserDefault()->setStringForKey(net::NetSettings::kExtraCAFileKey, c.extraCA);
        LKHTTPRequest* request = make(c.url);
        finish(request);
        EXPECT_EQ(request->getErrorCode(), c.error) << request->getErrorMessage();
        // A body is expected only when the TLS check passed.
        EXPECT_EQ(request->getResponseString(), c.error ? "" : "secure");
        releaseHeld();
    }
}

} // namespace
