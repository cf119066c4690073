#pragma once
// Gathers the chunks in which the library hands over received frames into whole messages, and
// refuses a message that grows past a cap or a text message that is not UTF-8.

#include <cstddef>
#include <vector>

namespace lark::extension {

class WebSocketReceiver {
public:
    enum Result { kPending, kComplete, kTooLarge, kBadText };

    explicit WebSocketReceiver(size_t maxMessageBytes);

    // One chunk: its bytes, the payload of its frame still to come, whether its frame is the last of
    // the message, and whether the message is binary (taken from its first chunk). kComplete once
    // the last frame's last chunk is in; kTooLarge past the cap, and kBadText as soon as a text message
    // cannot be UTF-8 (also when it ends within a character), each dropping what was gathered.
    Result add(const char* bytes, size_t length, size_t remainingInFrame, bool finalFrame, bool binary);

    // After kComplete: the message's bytes, followed by one zero byte when it is text; the holder
    // frees them with delete[]. The receiver starts the next message empty.
    char* take(size_t* length, bool* binary);

    // Checks UTF-8 piece by piece, as RFC 3629 has it: no overlong forms, surrogates or code points
    // past U+10FFFF.
    class Utf8Check {
    public:
        // False once the bytes so far cannot begin a valid text.
        bool add(const char* bytes, size_t length);
        // Whether the text so far ends on a character's end.
        bool atBoundary() const { return m_needed == 0; }

    private:
        unsigned m_needed = 0; // continuation bytes still to come
        unsigned char m_low = 0x80; // the range of the next one
        unsigned char m_high = 0xBF;
    };

    static bool isUtf8(const char* bytes, size_t length);

private:
    Result drop(Result why);

    size_t m_maxMessageBytes;
    std::vector<char> m_pending;
    bool m_binary = false;
    bool m_started = false;
    Utf8Check m_text;
};

} // namespace lark::extension
