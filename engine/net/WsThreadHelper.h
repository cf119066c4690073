#pragma once
// What a web socket's two threads share: the queue of messages for the network thread (sends), the
// queue of events for the main thread, the network thread itself and its quit flag. A per-frame
// callback on the director's scheduler hands the oldest event to the web socket, one a frame. The
// received messages that wait for the main thread are bounded (kMaxWaitingMessages,
// kMaxWaitingBytes): past the bound the network thread reads nothing more until some are taken, so
// a peer that sends faster than the game takes is slowed by TCP instead of filling memory.

#include "base/LKObject.h"
#include "base/LKWaitingBound.h"
#include "platform/LKWorkerThread.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>

namespace lark::extension {

class WebSocket;

// Kinds: 0 send text, 1 send binary (to the network thread); 2 opened, 3 message, 4 error,
// 5 closed (to the main thread). The payload is a WebSocket::Data for kinds 0, 1 and 3.
struct WsMessage {
    enum Kind { kSendText = 0, kSendBinary = 1, kOpened = 2, kMessage = 3, kError = 4, kClosed = 5 };

    WsMessage(int what, void* payload)
        : what(what)
        , obj(payload)
    {
    }
    // Frees the payload of the kinds that carry one.
    ~WsMessage();
    WsMessage(const WsMessage&) = delete;
    WsMessage& operator=(const WsMessage&) = delete;

    int what;
    void* obj;
};

class WsThreadHelper : public LKObject {
public:
    // At most this many received messages, of at most this many bytes in all, wait for the main
    // thread; a single message larger than the byte bound waits alone.
    static constexpr size_t kMaxWaitingMessages = LKWaitingBound::kMaxCount;
    static constexpr size_t kMaxWaitingBytes = LKWaitingBound::kMaxBytes;
    // The received messages waiting, now and at most so far (for tests).
    using Waiting = LKWaitingBound;

    // Schedules update on the director's scheduler every frame (priority 0, not paused).
    WsThreadHelper();
    // Unschedules, waits for the network thread and frees what is still queued.
    ~WsThreadHelper() override;

    // Starts the network thread for the web socket; false when it could not start.
    bool createThread(WebSocket& ws);
    // Waits for the network thread to end (nothing when there is none).
    void joinThread();
    // Waits for it until the deadline; true when it has ended.
    bool joinThreadUntil(std::chrono::steady_clock::time_point deadline);
    // Unschedules the per-frame callback; no event is delivered afterwards.
    void stopDelivery();
    // Forgets the web socket, which is going away (the scheduler may hold the helper a while yet).
    void detach() { m_ws = nullptr; }

    void update(float dt) override;

    // Network thread to main thread.
    void sendMessageToUIThread(WsMessage* message);
    // Network thread to main thread: a received message (kind 3), queued only when the bound leaves
    // room for it; false, keeping nothing, when it must wait.
    bool offerReceivedToUIThread(WsMessage* message);
    Waiting waiting();
    // Main thread to network thread.
    void sendMessageToSubThread(WsMessage* message);

    // The network thread's queue and its mutex: the writeable callback works through it under the
    // lock.
    std::mutex& subThreadMutex() { return m_subThreadMutex; }
    std::deque<WsMessage*>& subThreadQueue() { return m_subThreadQueue; }
    bool hasQueuedSends();

    std::atomic<bool> quit { false };

private:
    std::mutex m_uiMutex;
    std::deque<WsMessage*> m_uiQueue;
    Waiting m_waiting; // of the received messages in m_uiQueue
    std::mutex m_subThreadMutex;
    std::deque<WsMessage*> m_subThreadQueue;
    LKWorkerThread m_thread;
    WebSocket* m_ws = nullptr;
    bool m_delivering = true;
};

} // namespace lark::extension
