#pragma once
// A native listener of an HTTP request, told once on the main thread how the request ended.

namespace lark::extra {

class LKHTTPRequest;

class LKHTTPRequestDelegate {
public:
    // The transfer ended without a transport error, whatever the HTTP status.
    virtual void requestFinished(LKHTTPRequest* request) = 0;
    // The transfer failed or was stopped by the engine (a cancel clears the delegate first).
    virtual void requestFailed(LKHTTPRequest* request) = 0;

protected:
    ~LKHTTPRequestDelegate() = default;
};

} // namespace lark::extra
