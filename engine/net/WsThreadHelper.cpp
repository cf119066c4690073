/*
 * Links a web socket's main thread and network thread. The network thread's loop calls the socket
 * until quit is set or onSubThreadLoop returns true. Events travel to the main thread under
 * m_uiMutex, and update takes one per frame and hands it over outside that lock. Received messages
 * are counted in m_waiting when queued and credited back when taken, which is what holds the
 * network thread back.
 */
#include "net/WsThreadHelper.h"

#include "net/WebSocket.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"

#include <memory>

namespace lark::extension {

WsMessage::~WsMessage()
{
    // Only these kinds carry a WebSocket::Data.
    if (what == kSendText || what == kSendBinary || what == kMessage)
        delete static_cast<WebSocket::Data*>(obj);
}

WsThreadHelper::WsThreadHelper()
{
    LKDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
}

WsThreadHelper::~WsThreadHelper()
{
    LKDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    joinThread();
    for (WsMessage* message : m_uiQueue)
        delete message;
    for (WsMessage* message : m_subThreadQueue)
        delete message;
}

bool WsThreadHelper::createThread(WebSocket& ws)
{
    // One thread per helper; a second call while it runs returns false.
    if (m_thread.joinable())
        return false;
    m_ws = &ws;
    WebSocket* socket = &ws;
    return m_thread.start([this, socket] {
        socket->onSubThreadStarted();
        // onSubThreadEnded runs whichever way the loop stops.
        while (!quit.load() && !socket->onSubThreadLoop()) {
        }
        socket->onSubThreadEnded();
    });
}

void WsThreadHelper::joinThread()
{
    m_thread.join();
}

bool WsThreadHelper::joinThreadUntil(std::chrono::steady_clock::time_point deadline)
{
    return m_thread.joinUntil(deadline);
}

void WsThreadHelper::stopDelivery()
{
    m_delivering = false;
    LKDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
}

void WsThreadHelper::update(float)
{
    // After stopDelivery or detach queued events stay put and the destructor frees them.
    if (!m_delivering || !m_ws)
        return;
    WsMessage* message = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_uiMutex);
        if (m_uiQueue.empty())
            return;
        message = m_uiQueue.front();
        m_uiQueue.pop_front();
        if (message->what == WsMessage::kMessage) {
            // Credited back under the same lock, so the network thread's next offer sees the room
            // at once.
            m_waiting.remove(static_cast<size_t>(static_cast<WebSocket::Data*>(message->obj)->len));
        }
    }
    // The delegate may close or destroy the socket; the message is ours either way.
    std::unique_ptr<WsMessage> owned(message);
    // Called without m_uiMutex held, so the network thread can keep queuing while the delegate
    // runs.
    m_ws->onUIThreadReceiveMessage(message);
}

void WsThreadHelper::sendMessageToUIThread(WsMessage* message)
{
    std::lock_guard<std::mutex> lock(m_uiMutex);
    m_uiQueue.push_back(message);
}

bool WsThreadHelper::offerReceivedToUIThread(WsMessage* message)
{
    const size_t bytes = static_cast<size_t>(static_cast<WebSocket::Data*>(message->obj)->len);
    std::lock_guard<std::mutex> lock(m_uiMutex);
    // Stored so waiting() shows whether the network thread is being held back.
    m_waiting.readerWaits = !m_waiting.hasRoomFor(bytes);
    if (m_waiting.readerWaits)
        return false;
    m_uiQueue.push_back(message);
    // Counted only once actually queued; a refused message counts nothing.
    m_waiting.add(bytes);
    return true;
}

WsThreadHelper::Waiting WsThreadHelper::waiting()
{
    std::lock_guard<std::mutex> lock(m_uiMutex);
    return m_waiting;
}

void WsThreadHelper::sendMessageToSubThread(WsMessage* message)
{
    std::lock_guard<std::mutex> lock(m_subThreadMutex);
    m_subThreadQueue.push_back(message);
}

bool WsThreadHelper::hasQueuedSends()
{
    std::lock_guard<std::mutex> lock(m_subThreadMutex);
    return !m_subThreadQueue.empty();
}

} // namespace lark::extension
