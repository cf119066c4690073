#include "client/SocketClient.h"

#include "base/LKArray.h"
#include "client/LinkInterfaces.h"
#include "client/SerBuffer.h"
#include "client/SocketFrameReader.h"
#include "client/SocketRequest.h"
#include "client/SocketResponse.h"
#include "platform/LKCommon.h"
#include "platform/LKRunEnd.h"
#include "platform/LKWorkerThread.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <new>
#include <sys/socket.h>
#include <sys/time.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lark {

namespace {

// A counting semaphore of this process only: a named one would be shared with every process of
// the user and outlive a crash.
class Semaphore {
public:
    void post()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            ++m_count;
        }
        m_ready.notify_one();
    }

    void wait()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_ready.wait(hold, [this] { return m_count > 0; });
        --m_count;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    unsigned long m_count = 0;
};

// What outlives every client: the server address and the settings. Never destroyed, so that a
// thread still ending at process exit finds them.
struct ProcessState {
    std::mutex lock;
    std::string address;
    int port = 0;
    float addressWait = 1.0f;
    float connectPause = 1.0f;
    std::string macInterface;

    // The send threads not yet joined, under their own lock; the newest last.
    std::mutex sendersLock;
    std::vector<std::unique_ptr<LKWorkerThread>> senders;
};

ProcessState& processState()
{
    static ProcessState* state = new ProcessState();
    return *state;
}

// Main thread only.
SocketClient* s_instance = nullptr;
int s_dispatchHandler = 0;
int s_statusHandler = 0;

void releaseHandler(int& slot, int replacement)
{
    if (slot != 0 && slot != replacement)
        LKLuaEngine::defaultEngine()->removeScriptHandler(slot);
    slot = replacement;
}

} // namespace

// One send thread and the receive thread it starts: the socket and the send thread's wake-ups.
struct SocketLink {
    Semaphore wake;
    std::mutex socketLock;
    int socket = -1;

    ~SocketLink() { closeSocket(); }

    void setSocket(int fd)
    {
        std::lock_guard<std::mutex> hold(socketLock);
        socket = fd;
    }

    // Wakes both threads out of their socket calls; the descriptor stays until closeSocket, so no
    // other thread can meet a number reused by another file.
    void shutdownSocket()
    {
        std::lock_guard<std::mutex> hold(socketLock);
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
    }

    void closeSocket()
    {
        std::lock_guard<std::mutex> hold(socketLock);
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
};

// The state a client shares with its threads, which hold it as long as they run, so a client can
// go while a thread is still blocked in a lookup or a connect.
struct SocketShared {
    std::mutex requestLock;
    std::deque<std::vector<char>> requests;
    std::shared_ptr<SocketLink> link; // set while a send thread lives

    std::mutex sendLock; // held while one request is written

    std::mutex responseLock;
    std::condition_variable responseReady;
    // Received frames and, as null entries, connection ends, in the order they happened: a frame of a
    // new connection never overtakes the report of the previous one's end.
    std::deque<SocketResponse*> responses;
    // The frames among them; the receive thread waits for room under the bound.
    SocketClient::Waiting waiting;
    std::condition_variable roomReady;

    std::atomic<bool> isConnect { false };
    std::atomic<bool> needQuit { false };

    std::mutex pauseLock;
    std::condition_variable pauseWake;

    ~SocketShared() { dropResponses(); }

    // False when the client is being destroyed.
    bool pause(float seconds)
    {
        std::unique_lock<std::mutex> hold(pauseLock);
        pauseWake.wait_for(hold, std::chrono::duration<float>(seconds), [this] { return needQuit.load(); });
        return !needQuit;
    }

    void wakePauses()
    {
        std::lock_guard<std::mutex> hold(pauseLock);
        pauseWake.notify_all();
    }

    // A receive thread waiting for room sees the flags again.
    void wakeReceiver()
    {
        {
            std::lock_guard<std::mutex> hold(responseLock);
        }
        roomReady.notify_all();
    }

    void dropResponses()
    {
        std::deque<SocketResponse*> dropped;
        {
            std::lock_guard<std::mutex> hold(responseLock);
            dropped.swap(responses);
            waiting.count = waiting.bytes = 0;
        }
        roomReady.notify_all();
        // Queued responses never reached Lua, so releasing them here touches no script state.
        for (SocketResponse* response : dropped)
            if (response)
                response->release();
    }
};

namespace {

bool resolve(const std::string& host, int port, sockaddr_in& address)
{
    if (port < 1 || port > 65535)
        return false;
    std::memset(&address, 0, sizeof(address));
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found && found->ai_addrlen >= sizeof(address)) {
        std::memcpy(&address, found->ai_addr, sizeof(address));
    } else if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        if (found)
            freeaddrinfo(found);
        return false;
    }
    if (found)
        freeaddrinfo(found);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

bool sendAll(int fd, const std::vector<char>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a closed peer gives an error here instead of ending the process.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void runReceiver(std::shared_ptr<SocketShared> shared, std::shared_ptr<SocketLink> link, int fd)
{
    SocketFrameReader reader;
    while (shared->isConnect && !shared->needQuit) {
        ssize_t n = ::recv(fd, reader.space(), reader.wanted(), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue; // the receive time-out: look at the flags again
        if (n <= 0)
            break;
        SocketFrameReader::Step step = reader.took(static_cast<size_t>(n));
        if (step == SocketFrameReader::kBadLength)
            break; // a length below 2 leaves no way to find the next frame
        if (step != SocketFrameReader::kFrame)
            continue;
        const std::vector<char>& payload = reader.payload();
        LKLog("proto %d", SocketFrameReader::protocolId(payload));
        auto* response = new SocketResponse();
        response->setResponseData(payload.data(), static_cast<unsigned int>(payload.size()));
        const size_t bytes = response->getResponseData()->GetLength();
        bool queued = false;
        {
            std::unique_lock<std::mutex> hold(shared->responseLock);
            // Enough frames wait for the main thread: nothing more is read, so TCP slows the server.
            SocketClient::Waiting& waiting = shared->waiting;
            waiting.readerWaits = !waiting.hasRoomFor(bytes);
            shared->roomReady.wait(
                hold, [&] { return waiting.hasRoomFor(bytes) || !shared->isConnect || shared->needQuit; });
            waiting.readerWaits = false;
            if (waiting.hasRoomFor(bytes)) {
                shared->responses.push_back(response);
                waiting.add(bytes);
                queued = true;
            }
        }
        if (!queued) {
            // The connection ended while the frame waited for room; it goes as the unread bytes do.
            response->release();
            break;
        }
        shared->responseReady.notify_all();
    }
    shared->isConnect = false;
    link->shutdownSocket();
    link->wake.post();
}

void runSender(std::shared_ptr<SocketShared> shared, std::shared_ptr<SocketLink> link, float addressWait,
    float connectPause)
{
    std::string host;
    int port = 0;
    bool connected = false;
    std::thread receiver;
    for (;;) {
        if (shared->needQuit)
            break;
        {
            ProcessState& process = processState();
            std::lock_guard<std::mutex> hold(process.lock);
            host = process.address;
            port = process.port;
        }
        if (!host.empty() || !shared->pause(addressWait))
            break;
    }

    sockaddr_in address;
    if (!shared->needQuit && resolve(host, port, address) && !shared->needQuit) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            link->setSocket(fd);
            timeval timeout { 1, 0 };
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            // A quit that came before the socket was set found nothing to shut down: it is seen here,
            // and one that comes later shuts the connect down.
            connected = !shared->needQuit
                && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
                && !shared->needQuit;
            if (connected) {
                shared->isConnect = true;
                try {
                    receiver = std::thread(runReceiver, shared, link, fd);
                } catch (const std::system_error&) {
                    shared->isConnect = false;
                }
                shared->pause(connectPause);
                while (shared->isConnect && !shared->needQuit) {
                    link->wake.wait();
                    if (!shared->isConnect || shared->needQuit)
                        break;
                    std::vector<char> bytes;
                    {
                        std::lock_guard<std::mutex> hold(shared->requestLock);
                        if (shared->requests.empty())
                            continue;
                        bytes.swap(shared->requests.front());
                        shared->requests.pop_front();
                    }
                    std::lock_guard<std::mutex> hold(shared->sendLock);
                    if (!sendAll(fd, bytes))
                        break; // the rest of the frame is lost and the stream is out of step: end it
                }
                // After a failed send the receiver still reads what had arrived, up to the shutdown's end
                // of the stream; in every other case it is ending already.
                link->shutdownSocket();
                if (receiver.joinable())
                    receiver.join();
                shared->isConnect = false;
            }
        }
    }

    link->closeSocket();
    // Frames received before the end stay queued and reach the scripts before the report. The report is
    // queued in the same step that lets a new send thread start, so it comes after these frames and
    // before any of the next connection, and a Send made by the status handler starts that thread.
    const bool quitting = shared->needQuit;
    {
        std::lock_guard<std::mutex> hold(shared->requestLock);
        shared->requests.clear();
        if (shared->link == link)
            shared->link.reset();
        if (!quitting) {
            std::lock_guard<std::mutex> responses(shared->responseLock);
            shared->responses.push_back(nullptr);
        }
    }
    if (quitting)
        shared->dropResponses();
    else
        shared->responseReady.notify_all();
}

// The run's end: every send thread (and the receive thread it joins) ends in time, or is left.
bool joinSenders(LKRunEnd::Clock::time_point deadline)
{
    ProcessState& process = processState();
    std::vector<std::unique_ptr<LKWorkerThread>> senders;
    {
        std::lock_guard<std::mutex> hold(process.sendersLock);
        senders.swap(process.senders);
    }
    return LKWorkerThread::joinAllUntil(senders, deadline);
}

// Starts a send thread unless one lives; the request lock is held.
bool startSender(const std::shared_ptr<SocketShared>& shared)
{
    if (shared->link)
        return true;
    auto link = std::make_shared<SocketLink>();
    float addressWait, connectPause;
    ProcessState& process = processState();
    {
        std::lock_guard<std::mutex> settings(process.lock);
        addressWait = process.addressWait;
        connectPause = process.connectPause;
    }
    {
        std::lock_guard<std::mutex> hold(process.sendersLock);
        // Threads that have ended are joined as new ones start.
        auto& senders = process.senders;
        for (auto it = senders.begin(); it != senders.end();) {
            if ((*it)->finished()) {
                (*it)->join();
                it = senders.erase(it);
            } else {
                ++it;
            }
        }
        auto sender = std::make_unique<LKWorkerThread>();
        if (!sender->start([shared, link, addressWait, connectPause]() mutable {
                runSender(std::move(shared), std::move(link), addressWait, connectPause);
            }))
            return false;
        senders.push_back(std::move(sender));
    }
    static bool registered = false;
    if (!registered) {
        registered = true;
        LKRunEnd::add({ &SocketClient::destroyInstance, &joinSenders });
    }
    shared->link = link;
    return true;
}

} // namespace

SocketClient::SocketClient()
    : m_autoConnect(0)
    , m_responseObjects(new LKArray())
    , m_scheduler(nullptr)
    , m_shared(std::make_shared<SocketShared>())
{
    m_responseObjects->initWithCapacity(1);
}

SocketClient::~SocketClient()
{
    m_responseObjects->release();
    if (m_scheduler)
        m_scheduler->release();
}

SocketClient* SocketClient::getInstance()
{
    if (!s_instance) {
        s_instance = new SocketClient();
        s_instance->m_scheduler = LKDirector::sharedDirector()->getScheduler();
        if (s_instance->m_scheduler) {
            s_instance->m_scheduler->retain();
            s_instance->m_scheduler->scheduleSelector(
                schedule_selector(SocketClient::dispatchResponseCallbacks), s_instance, 0, false);
        }
    }
    return s_instance;
}

void SocketClient::destroyInstance()
{
    if (!s_instance)
        return;
    SocketClient* client = s_instance;
    s_instance = nullptr;
    SocketShared& shared = *client->m_shared;
    shared.needQuit = true;
    shared.isConnect = false;
    std::shared_ptr<SocketLink> link;
    {
        std::lock_guard<std::mutex> hold(shared.requestLock);
        link = shared.link;
        shared.requests.clear();
    }
    if (link) {
        link->shutdownSocket();
        link->wake.post();
    }
    shared.wakePauses();
    shared.wakeReceiver();
    shared.dropResponses();
    if (client->m_scheduler)
        client->m_scheduler->unscheduleSelector(schedule_selector(SocketClient::dispatchResponseCallbacks), client);
    client->release();
}

bool SocketClient::isAlive()
{
    return s_instance != nullptr;
}

void SocketClient::setServerIP(const char* address)
{
    ProcessState& process = processState();
    std::lock_guard<std::mutex> hold(process.lock);
    process.address = address ? address : "";
}

std::string SocketClient::getServerIP()
{
    ProcessState& process = processState();
    std::lock_guard<std::mutex> hold(process.lock);
    return process.address;
}

void SocketClient::setServerPort(int port)
{
    ProcessState& process = processState();
    std::lock_guard<std::mutex> hold(process.lock);
    process.port = port;
}

int SocketClient::getServerPort()
{
    ProcessState& process = processState();
    std::lock_guard<std::mutex> hold(process.lock);
    return process.port;
}

void SocketClient::registerMessageDispatch(int handler)
{
    releaseHandler(s_dispatchHandler, handler);
}

void SocketClient::registerHeartBitConnect(int handler)
{
    releaseHandler(s_statusHandler, handler);
}

int SocketClient::lazyInitThreadSemphore()
{
    std::lock_guard<std::mutex> hold(m_shared->requestLock);
    return startSender(m_shared) ? 1 : 0;
}

void SocketClient::Send(SocketRequest* request)
{
    std::vector<char> bytes;
    if (request) {
        const SerBuffer* buffer = request->getRequestData();
        if (buffer->GetLength() > SerBuffer::kMaxBlock) {
            LKLog("SocketClient: a request of %u bytes is not sent; a frame holds at most %u bytes",
                buffer->GetLength(), SerBuffer::kMaxBlock);
            return;
        }
        // A copy: the script may go on writing into the buffer while the send thread works.
        if (buffer->GetLength() > 0)
            bytes.assign(buffer->GetData(), buffer->GetData() + buffer->GetLength());
    }
    // Starting and queueing under one lock: a send thread that ends meanwhile cannot strand the request.
    std::lock_guard<std::mutex> hold(m_shared->requestLock);
    if (!startSender(m_shared) || !request)
        return;
    m_shared->requests.push_back(std::move(bytes));
    m_shared->link->wake.post();
}

bool SocketClient::getConnect()
{
    return m_shared->isConnect;
}

void SocketClient::setConnect(bool connect)
{
    SocketShared& shared = *m_shared;
    shared.isConnect = connect;
    if (connect)
        return;
    std::shared_ptr<SocketLink> link;
    {
        std::lock_guard<std::mutex> hold(shared.requestLock);
        link = shared.link;
    }
    if (link) {
        link->shutdownSocket();
        link->wake.post();
    }
    shared.wakeReceiver();
}

void SocketClient::clearResponseObjects()
{
    m_responseObjects->removeAllObjects();
}

void SocketClient::dispatchResponseCallbacks(float)
{
    std::shared_ptr<SocketShared> shared = m_shared;
    SocketResponse* response = nullptr;
    bool ended = false;
    {
        std::lock_guard<std::mutex> hold(shared->responseLock);
        if (!shared->responses.empty()) {
            response = shared->responses.front();
            shared->responses.pop_front();
            ended = !response;
            if (response)
                shared->waiting.remove(response->getResponseData()->GetLength());
        }
    }
    if (response)
        shared->roomReady.notify_all();
    if (!response && !ended)
        return;
    const int handler = response ? s_dispatchHandler : s_statusHandler;
    if (handler != 0) {
        // The handler may destroy the client; it stays until this call ends.
        retain();
        LKLuaStack* stack = LKLuaEngine::defaultEngine()->getLuaStack();
        lua_State* L = stack->getLuaState();
        const int top = lua_gettop(L);
        if (response)
            stack->pushLKObject(response->getResponseData(), "SerBuffer");
        else
            stack->pushBoolean(false);
        stack->executeFunctionByHandler(handler, 1);
        lua_settop(L, top);
        release();
    }
    if (response)
        response->release();
}

bool SocketClient::waitForDelivery(int timeoutMilliseconds, size_t count)
{
    SocketShared& shared = *m_shared;
    std::unique_lock<std::mutex> hold(shared.responseLock);
    return shared.responseReady.wait_for(hold, std::chrono::milliseconds(timeoutMilliseconds),
        [&shared, count] { return shared.responses.size() >= count; });
}

SocketClient::Waiting SocketClient::waitingResponses()
{
    std::lock_guard<std::mutex> hold(m_shared->responseLock);
    return m_shared->waiting;
}

void SocketClient::setAddressWait(float seconds)
{
    ProcessState& process = processState();
    std::lock_guard<std::mutex> hold(process.lock);
    process.addressWait = seconds;
}

void SocketClient::setConnectPause(float seconds)
{
    ProcessState& process = processState();
    std::lock_guard<std::mutex> hold(process.lock);
    process.connectPause = seconds;
}

void SocketClient::setMacInterface(const std::string& name)
{
    ProcessState& process = processState();
    std::lock_guard<std::mutex> hold(process.lock);
    process.macInterface = name;
}

char* SocketClient::getMacAddress()
{
    std::string wanted;
    {
        ProcessState& process = processState();
        std::lock_guard<std::mutex> hold(process.lock);
        wanted = process.macInterface;
    }
    // The texts are the device's own; "/n" is two characters, not a line break.
    if (!wanted.empty() && if_nametoindex(wanted.c_str()) == 0) {
        std::fputs("Error: if_nametoindex error/n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    std::vector<LinkInterface> interfaces;
    if (!listLinkInterfaces(interfaces)) {
        std::fputs("Error: sysctl, take 1/n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    const LinkInterface* chosen = chooseLinkInterface(interfaces, wanted);
    if (!chosen) {
        std::fputs("Error: if_nametoindex error/n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    const unsigned char* mac = chosen->address;
    char* text = new (std::nothrow) char[32];
    if (!text) {
        std::fputs("Could not allocate memory. error!/n", stdout);
        std::fflush(stdout);
        return nullptr;
    }
    std::snprintf(text, 32, "%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

} // namespace lark
