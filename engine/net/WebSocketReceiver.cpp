/*
 * Gathers a message's chunks in m_pending, starting fresh state (kind and UTF-8 check) on the
 * first chunk after a take or a drop. Text is checked as each chunk arrives, so bad bytes end the
 * message at once rather than after it is all buffered. The cap is tested before anything is
 * appended. take then hands the gathered bytes out in a new[] buffer and readies the receiver for
 * the next message.
 */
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
        m_text = Utf8Check();
    }
    // Written as a subtraction so the test cannot overflow; m_pending never passes the cap because
    // every chunk is tested first. With a cap of 10 and 8 gathered, a 3-byte chunk gives 3 > 2 and
    // kTooLarge.
    if (length > m_maxMessageBytes - m_pending.size())
        return drop(kTooLarge);
    // The message ends only when this frame's payload is all in and the frame is final.
    const bool complete = remainingInFrame == 0 && finalFrame;
    // At the end a text must stop on a character's end: a message ending in a lone 0xC3 leaves one
    // byte needed and gives kBadText.
    if (!m_binary && (!m_text.add(bytes, length) || (complete && !m_text.atBoundary())))
        return drop(kBadText);
    // An empty piece adds nothing but can still complete the message.
    if (length)
        m_pending.insert(m_pending.end(), bytes, bytes + length);
    return complete ? kComplete : kPending;
}

WebSocketReceiver::Result WebSocketReceiver::drop(Result why)
{
    m_pending.clear();
    // Also releases the memory of a message dropped for size.
    m_pending.shrink_to_fit();
    // The next chunk opens a new message with its own kind and a fresh check.
    m_started = false;
    return why;
}

bool WebSocketReceiver::Utf8Check::add(const char* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (m_needed) {
            // After the first continuation byte the range widens back to 0x80–0xBF: for E0 A0 80,
            // E0 sets the low bound to 0xA0, A0 passes, and 80 passes the reset range.
            if (c < m_low || c > m_high)
                return false;
            --m_needed;
            m_low = 0x80;
            m_high = 0xBF;
            continue;
        }
        if (c < 0x80)
            continue;
        // 0xC0 and 0xC1 are left out because they only start overlong two-byte forms.
        if (c >= 0xC2 && c <= 0xDF)
            m_needed = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            m_needed = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            m_needed = 3;
        else
            return false; // a continuation byte, an overlong lead or past U+10FFFF
        // The second byte rules out overlong forms, surrogates and code points past U+10FFFF.
        if (c == 0xE0)
            m_low = 0xA0;
        else if (c == 0xED)
            m_high = 0x9F;
        else if (c == 0xF0)
            m_low = 0x90;
        else if (c == 0xF4)
            m_high = 0x8F;
    }
    return true;
}

bool WebSocketReceiver::isUtf8(const char* bytes, size_t length)
{
    Utf8Check check;
    return check.add(bytes, length) && check.atBoundary();
}

char* WebSocketReceiver::take(size_t* length, bool* binary)
{
    *length = m_pending.size();
    *binary = m_binary;
    // One extra byte for text's terminating zero; an empty binary message still gets a buffer to
    // delete[].
    char* bytes = new char[m_pending.size() + (m_binary ? 0 : 1)];
    if (!m_pending.empty())
        std::memcpy(bytes, m_pending.data(), m_pending.size());
    if (!m_binary)
        bytes[m_pending.size()] = '\0';
    // clear keeps the vector's capacity for the next message, unlike drop.
    m_pending.clear();
    m_started = false;
    return bytes;
}

} // namespace lark::extension
