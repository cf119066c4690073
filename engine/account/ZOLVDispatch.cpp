/*
 * Runs blocking work on up to three worker threads, started only when needed, and hands
 * completions back to the main thread through one mutex-guarded pair of queues. runInBackground
 * starts another worker when running plus queued jobs outnumber the started workers; the first
 * successful start registers stopWorkers and joinWorkers with the run's end. Workers take jobs,
 * run them outside the lock and signal changed. Completions wait in main until runOneOnMain takes
 * one, driven each frame by the ticker or by a caller of waitForMainWork. Once quit is set, new
 * work and completions are dropped.
 */
#include "account/ZOLVDispatch.h"

#include "base/LKObject.h"
#include "platform/LKRunEnd.h"
#include "platform/LKWorkerThread.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace lark::account {

namespace {

constexpr int kWorkers = 3;

struct Queues {
    std::mutex mutex;
    std::condition_variable workReady;
    // Signalled when a worker finishes a job, a completion is queued or the run ends;
    // waitForMainWork sleeps on it.
    std::condition_variable changed;
    std::deque<std::function<void()>> background;
    std::deque<std::function<void()>> main;
    int workersStarted = 0;
    // Counts jobs taken off background that are still running. It feeds both the decision to start
    // a worker and waitForMainWork's idle test.
    int busy = 0;
    // The run has ended: the workers leave, queued work is dropped and no completion runs.
    bool quit = false;
    // Joined at the run's end; the list only grows, up to kWorkers.
    std::vector<std::unique_ptr<LKWorkerThread>> workers;
};

// Never destroyed: the workers may still be in an exchange when the process ends.
Queues& queues()
{
    static Queues* s_queues = new Queues();
    return *s_queues;
}

void workerLoop()
{
    Queues& q = queues();
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(q.mutex);
            // quit is tested first, so a woken worker leaves even if background still held jobs.
            q.workReady.wait(lock, [&] { return q.quit || !q.background.empty(); });
            if (q.quit)
                return;
            work = std::move(q.background.front());
            q.background.pop_front();
            ++q.busy;
        }
        // The job runs without the lock, so other workers and posting threads are not held up; the
        // job may itself call postToMain.
        work();
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            --q.busy;
        }
        q.changed.notify_all();
    }
}

// The run's end: the exchanges stop with the other transfers; the workers leave once theirs has.
void stopWorkers()
{
    Queues& q = queues();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.quit = true;
        // The jobs are swapped out under the lock, so they and their captures are destroyed when
        // this function returns, after the lock is released.
        dropped.swap(q.background);
        q.main.clear();
    }
    q.workReady.notify_all();
    // This wakes any waitForMainWork caller so it re-tests its condition against the emptied
    // queues.
    q.changed.notify_all();
}

bool joinWorkers(LKRunEnd::Clock::time_point deadline)
{
    Queues& q = queues();
    std::vector<std::unique_ptr<LKWorkerThread>> workers;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // The threads are taken out under the lock and joined without it, so a worker finishing
        // its job can still lock to decrement busy.
        workers.swap(q.workers);
    }
    return LKWorkerThread::joinAllUntil(workers, deadline);
}

class MainQueueTicker : public LKObject {
public:
    void update(float) override { ZOLVDispatch::runOneOnMain(); }
};

} // namespace

void ZOLVDispatch::runInBackground(std::function<void()> work)
{
    Queues& q = queues();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.quit)
            return;
        q.background.push_back(std::move(work));
        // With one worker started and busy, a new job gives 1 busy + 1 queued = 2 > 1, so a second
        // worker starts. A job queued while the only worker is idle gives 0 + 1 = 1, which is not
        // more than 1, so none starts.
        if (q.workersStarted < kWorkers && q.busy + static_cast<int>(q.background.size()) > q.workersStarted) {
            auto worker = std::make_unique<LKWorkerThread>();
            // If the thread fails to start, the job stays queued for an existing or later worker.
            if (worker->start(workerLoop)) {
                // workersStarted is never reset, so the stop and join pair is registered once per
                // process.
                if (q.workersStarted == 0)
                    LKRunEnd::add({ stopWorkers, joinWorkers });
                ++q.workersStarted;
                q.workers.push_back(std::move(worker));
            }
        }
    }
    q.workReady.notify_one();
}

void ZOLVDispatch::postToMain(std::function<void()> completion)
{
    Queues& q = queues();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.quit)
            return;
        q.main.push_back(std::move(completion));
    }
    q.changed.notify_all();
}

bool ZOLVDispatch::runOneOnMain()
{
    Queues& q = queues();
    std::function<void()> completion;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (q.main.empty())
            return false;
        completion = std::move(q.main.front());
        q.main.pop_front();
    }
    completion();
    return true;
}

void ZOLVDispatch::attachToScheduler()
{
    // The static pointer turns repeat calls into no-ops; the ticker is never freed.
    static MainQueueTicker* s_ticker = nullptr;
    if (s_ticker)
        return;
    s_ticker = new MainQueueTicker();
    LKDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(s_ticker, 0, false);
}

ZOLVDispatch::MainWork ZOLVDispatch::waitForMainWork(std::chrono::steady_clock::time_point deadline)
{
    Queues& q = queues();
    std::unique_lock<std::mutex> lock(q.mutex);
    // The wait settles when a completion waits, or when nothing is queued or running. A worker
    // still running a job that will post keeps the caller waiting.
    const auto settled = [&] { return !q.main.empty() || (q.background.empty() && q.busy == 0); };
    // The greatest time point takes the unbounded wait instead of wait_until.
    if (deadline == std::chrono::steady_clock::time_point::max())
        q.changed.wait(lock, settled);
    else if (!q.changed.wait_until(lock, deadline, settled))
        return MainWork::TimedOut;
    // A queued completion gives Waiting even while workers are still busy; Idle needs both queues
    // empty and no running job.
    return q.main.empty() ? MainWork::Idle : MainWork::Waiting;
}

} // namespace lark::account
