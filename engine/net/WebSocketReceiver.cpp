#include "net/WebSocketReceiver.h"

#include <cstring>

namespace lark::extension {

WebSocketReceiver::WebSocketReceiver(size_t maxMessageBytes)
    : m_maxMessageBytes(maxMessageBytes)
{
}

WebSocketReceiver::Result WebSocketReceiver::add(const char* bytes, size_t length, size_t remainingInFrame,
                                                 bool finalFrame, bool binary)
{
    if (!m_started) {
        m_started = true;
        m_binary = binary;
    }
    if (length > m_maxMessageBytes - m_pending.size()) {
        m_pending.clear();
        m_pending.shrink_to_fit();
        m_started = false;
        return kTooLarge;
    }
    if (length)
        m_pending.insert(m_pending.end(), bytes, bytes + length);
    return remainingInFrame == 0 && finalFrame ? kComplete : kPending;
}

char* WebSocketReceiver::take(size_t* length, bool* binary)
{
    *length = m_pending.size();
    *binary = m_binary;
    char* bytes = new char[m_pending.size() + (m_binary ? 0 : 1)];
    if (!m_pending.empty())
        std::memcpy(bytes, m_pending.data(), m_pending.size());
    if (!m_binary)
        bytes[m_pending.size()] = '\0';
    m_pending.clear();
    m_started = false;
    return bytes;
}

} // namespace lark::extension
