/*
 * Runs one piece of work on a std::thread and records, under the mutex, when it has returned,
 * signalling the condition variable. joinUntil waits on that signal up to a deadline and calls
 * join only afterwards, when join just waits for the thread to exit. joinAllUntil abandons threads
 * that miss the deadline.
 */
#include "platform/LKWorkerThread.h"

#include <system_error>

namespace lark {

LKWorkerThread::~LKWorkerThread()
{
    join();
}

bool LKWorkerThread::start(std::function<void()> work)
{
    // A thread whose work has returned must still be joined before it can be started again.
    if (m_thread.joinable())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Reset before the thread exists, so finished() cannot report the new work as done.
        m_finished = false;
    }
    try {
        m_thread = std::thread([this, work = std::move(work)]() mutable {
            work();
            // What the work holds goes before its end is told.
            work = nullptr;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
            m_ended.notify_all();
        });
    } catch (const std::system_error&) {
        // No thread was made, so no work is running.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
        return false;
    }
    return true;
}

bool LKWorkerThread::finished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

bool LKWorkerThread::joinUntil(std::chrono::steady_clock::time_point deadline)
{
    if (!m_thread.joinable())
        return true;
    // A worker waiting for itself gets false instead of the error that join raises.
    if (m_thread.get_id() == std::this_thread::get_id())
        return false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ended.wait_until(lock, deadline, [this] { return m_finished; }))
            return false;
    }
    // Only the thread's own ending is left.
    m_thread.join();
    return true;
}

void LKWorkerThread::join()
{
    // Called from the worker itself, for example by the destructor, this does nothing rather than
    // raise.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool LKWorkerThread::joinAllUntil(std::vector<std::unique_ptr<LKWorkerThread>>& threads,
    std::chrono::steady_clock::time_point deadline)
{
    bool allEnded = true;
    for (auto& thread : threads) {
        if (!thread->joinUntil(deadline)) {
            allEnded = false;
            // Its destructor would wait for it.
            [[maybe_unused]] LKWorkerThread* left = thread.release();
        }
    }
    threads.clear();
    return allEnded;
}

} // namespace lark
