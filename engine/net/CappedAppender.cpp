/*
 * Keeps a libcurl body in one growing malloc'd block. write turns libcurl's size × count into one
 * length and answers the whole piece or 0 from append. append checks the cap before any growth and
 * keeps a zero byte after the bytes. clear frees the block and resets the length and the cap mark,
 * so the appender can be filled again under the same cap.
 */
#include "net/CappedAppender.h"

#include <cstdlib>
#include <cstring>

namespace lark::net {

namespace {

constexpr size_t kStep = 32768;

} // namespace

CappedAppender::CappedAppender(size_t cap)
    : m_bytes(nullptr)
    , m_capacity(0)
    , m_length(0)
    , m_cap(cap)
    , m_passedCap(false)
{
}

CappedAppender::~CappedAppender()
{
    std::free(m_bytes);
}

size_t CappedAppender::write(char* data, size_t size, size_t count, void* appender)
{
    const size_t length = size * count;
    return static_cast<CappedAppender*>(appender)->append(data, length) ? length : 0;
}

bool CappedAppender::append(const char* data, size_t length)
{
    // Written as m_cap - m_length so the sum cannot wrap. With a cap of 10 and 8 bytes held, a
    // 3-byte piece is refused and marked.
    if (length > m_cap - m_length) {
        m_passedCap = true;
        return false;
    }
    // The zero byte after the end needs room too; the cap leaves it some.
    const size_t needed = m_length + length + 1;
    // Catches m_length + length + 1 wrapping past SIZE_MAX, which only an unlimited cap lets
    // through the check above.
    if (needed < m_length + 1)
        return false;
    if (needed > m_capacity) {
        size_t capacity = m_capacity + m_capacity / 2;
        if (capacity < needed)
            capacity = needed;
        // Example: a 32768-byte block needing 40001 bytes grows to 49152, which rounds up to
        // 65536. Near SIZE_MAX the rounding is skipped so it cannot wrap.
        capacity = capacity > SIZE_MAX - kStep ? capacity : (capacity + kStep - 1) / kStep * kStep;
        // A small cap needs no whole step.
        if (m_cap < SIZE_MAX && capacity > m_cap + 1)
            capacity = m_cap + 1;
        void* grown = std::realloc(m_bytes, capacity);
        if (!grown)
            return false;
        m_bytes = static_cast<char*>(grown);
        m_capacity = capacity;
    }
    if (length)
        std::memcpy(m_bytes + m_length, data, length);
    m_length += length;
    m_bytes[m_length] = '\0';
    return true;
}

void CappedAppender::clear()
{
    std::free(m_bytes);
    m_bytes = nullptr;
    m_capacity = 0;
    m_length = 0;
    m_passedCap = false;
}

} // namespace lark::net
