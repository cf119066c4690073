#pragma once
// Gathers the chunks in which the library hands over received frames into whole messages, and
// refuses a message that grows past a cap.

#include <cstddef>
#include <vector>

namespace lark::extension {

class WebSocketReceiver {
public:
    enum Result { kPending, kComplete, kTooLarge };

    explicit WebSocketReceiver(size_t maxMessageBytes);

    // One chunk: its bytes, the payload of its frame still to come, whether its frame is the last of
    // the message, and whether the message is binary (taken from its first chunk). kComplete once
    // the last frame's last chunk is in; kTooLarge, dropping what was gathered, past the cap.
    Result add(const char* bytes, size_t length, size_t remainingInFrame, bool finalFrame, bool binary);

    // After kComplete: the message's bytes, followed by one zero byte when it is text; the holder
    // frees them with delete[]. The receiver starts the next message empty.
    char* take(size_t* length, bool* binary);

private:
    size_t m_maxMessageBytes;
    std::vector<char> m_pending;
    bool m_binary = false;
    bool m_started = false;
};

} // namespace lark::extension
