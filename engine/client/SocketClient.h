#pragma once
// The game-server connection: one TCP socket with a send thread and a receive thread. Requests are
// queued by Send; received frames are handed to the Lua dispatch handler one per frame on the main
// thread; the end of a connection reaches the Lua status handler as false. The client never
// reconnects by itself: the next Send after the end connects again. At most 1,000 received frames
// of 16 MiB in all wait for the main thread: past that the receive thread reads nothing more until
// some have been delivered, so a server that sends faster than the game takes is slowed by TCP.

#include "base/LKObject.h"
#include "base/LKWaitingBound.h"

#include <cstddef>
#include <memory>
#include <string>

namespace lark {

class LKArray;
class LKScheduler;
class SocketRequest;
struct SocketShared;

class SocketClient : public LKObject {
public:
    // The bound on the received frames that wait for the main thread: their number, and their bytes
    // as the scripts see them (length field and payload).
    static constexpr size_t kMaxWaitingResponses = LKWaitingBound::kMaxCount;
    static constexpr size_t kMaxWaitingResponseBytes = LKWaitingBound::kMaxBytes;
    // The received frames waiting, now and at most so far (for tests).
    using Waiting = LKWaitingBound;

    // The singleton, made on first use and scheduled on the director's scheduler every frame.
    static SocketClient* getInstance();
    // Stops both threads without calling any handler and drops what is queued; handler ids, server
    // address and port stay. Safe while a thread is blocked in lookup, connect or receive.
    static void destroyInstance();
    static bool isAlive();

    // Taken by the send thread when it connects; changes apply to the next connection. Null sets "".
    void setServerIP(const char* address);
    std::string getServerIP();
    void setServerPort(int port);
    int getServerPort();

    // Handler ids of the engine's Lua state; a replaced id is released.
    void registerMessageDispatch(int handler);
    void registerHeartBitConnect(int handler);

    // Queues a copy of the request's bytes, starting a send thread (which connects first) when none
    // runs. A null request only starts the thread; a request over 65,535 bytes is refused.
    void Send(SocketRequest* request);
    // 1 when the send thread runs or has been started, 0 when it could not be.
    int lazyInitThreadSemphore();

    bool getConnect();
    // False ends the connection now: the status handler hears of it in a later frame.
    void setConnect(bool connect);

    void canAutoConnect(int value) { m_autoConnect = value; }
    int getCanAutoConnect() const { return m_autoConnect; }
    void setAutoConnection(bool) { }
    bool getAutoConnection() const { return false; }
    void clearResponseObjects();

    // The device's link-level address as 12 lower-case hexadecimal digits, in a new char[32] the
    // caller deletes; null (with a message on standard output) when the interface has none. Any thread.
    static char* getMacAddress();

    // Main thread, once per frame: hands one received frame to the dispatch handler, or else reports
    // a connection end to the status handler.
    void dispatchResponseCallbacks(float dt);

    // Settings. The waits are in seconds (default 1): between looks for a server address, and after
    // connecting before the first send. The interface of getMacAddress: "" (default) means the first
    // one that is up, not a loopback and has a link-level address (see chooseLinkInterface).
    static void setAddressWait(float seconds);
    static void setConnectPause(float seconds);
    static void setMacInterface(const std::string& name);

    // Blocks until count deliveries (frames and connection ends) wait for the main thread, or the time
    // runs out; for hosts and tests that drive frames themselves. True when they wait; no more frames
    // than the bound ever do.
    bool waitForDelivery(int timeoutMilliseconds, size_t count = 1);
    Waiting waitingResponses();

private:
    SocketClient();
    ~SocketClient() override;

    int m_autoConnect;
    LKArray* m_responseObjects;
    LKScheduler* m_scheduler;
    std::shared_ptr<SocketShared> m_shared;
};

} // namespace lark
