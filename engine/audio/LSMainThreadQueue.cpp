/*
 * Keeps one process-wide list of pending callbacks behind a mutex. post appends to it from any
 * thread, drain runs a batch on the main thread, and attachToMainRunLoop makes a display link call
 * drain at every refresh.
 */
#include "audio/LSMainThreadQueue.h"

#include "platform/LKRunLoop.h"

#include <deque>
#include <mutex>

namespace lark {

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
    bool attached = false;
};

Queue& queue()
{
    // Never destroyed: feeders may still post while statics are destroyed.
    static Queue* q = new Queue();
    return *q;
}

} // namespace

void LSMainThreadQueue::post(std::function<void()> work)
{
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.work.push_back(std::move(work));
}

void LSMainThreadQueue::drain()
{
    Queue& q = queue();
    std::deque<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // The whole list is taken out before any of it runs, so work can post more work without
        // deadlocking; that new work waits for the next drain.
        due.swap(q.work);
    }
    for (std::function<void()>& work : due)
        work();
}

void LSMainThreadQueue::attachToMainRunLoop()
{
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.attached)
            return;
        q.attached = true;
    }
    LKDisplayLink::displayLinkWithTarget([] { drain(); })->addToRunLoop(LKRunLoop::mainRunLoop());
}

} // namespace lark
