#pragma once
// What a libcurl transfer writes, kept in memory up to a cap. Every body the engine reads into
// memory goes through it, so none grows without bound: a piece that would pass the cap ends the
// transfer (libcurl's write error), is kept nowhere and marks the appender. The bytes grow in whole
// steps of 32 KiB, at least half again each time, so a large body is not copied over and over;
// one zero byte always follows them, so they read as text. Running out of memory ends the transfer
// too.

#include <cstddef>
#include <cstdint>
#include <string>

namespace lark::net {

class CappedAppender {
public:
    static constexpr size_t kUnlimited = SIZE_MAX;

    explicit CappedAppender(size_t cap);
    ~CappedAppender();
    CappedAppender(const CappedAppender&) = delete;
    CappedAppender& operator=(const CappedAppender&) = delete;

    // libcurl's write callback (CURLOPT_WRITEFUNCTION) with the appender as its data.
    static size_t write(char* data, size_t size, size_t count, void* appender);

    // False, keeping nothing of the piece, when it would pass the cap or memory runs out.
    bool append(const char* data, size_t length);
    // Null until a byte has arrived.
    const char* data() const { return m_bytes; }
    size_t size() const { return m_length; }
    std::string text() const { return std::string(m_bytes ? m_bytes : "", m_length); }
    // Whether a piece was refused for the cap.
    bool passedCap() const { return m_passedCap; }
    // Frees the bytes; the cap stays.
    void clear();

private:
    char* m_bytes;
    size_t m_capacity;
    size_t m_length;
    size_t m_cap;
    bool m_passedCap;
};

} // namespace lark::net
