#pragma once
// A worker thread whose end can be waited for with a deadline: the run's end gives each worker a
// few seconds, and a thread still blocked then (in a host lookup, say) is left rather than waited out.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lark {

class LKWorkerThread {
public:
    LKWorkerThread() = default;
    // Waits for the thread, as join does.
    ~LKWorkerThread();
    LKWorkerThread(const LKWorkerThread&) = delete;
    LKWorkerThread& operator=(const LKWorkerThread&) = delete;

    // Runs the work on a new thread; false when a thread is still there or none could be made.
    bool start(std::function<void()> work);
    // Whether a thread was started and has not been joined.
    bool joinable() const { return m_thread.joinable(); }
    // Whether the work has returned (true when there is no thread).
    bool finished();
    // Waits until the work has returned or the deadline has passed, and joins the thread once it
    // has; true when no thread is left.
    bool joinUntil(std::chrono::steady_clock::time_point deadline);
    void join();

    // Joins each thread of the list by the deadline and empties the list; a thread still blocked then
    // (a host lookup) is left to the process's end rather than waited for. True when all ended.
    static bool joinAllUntil(std::vector<std::unique_ptr<LKWorkerThread>>& threads,
        std::chrono::steady_clock::time_point deadline);

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_finished = true;
};

} // namespace lark
