/*
 * Keeps observers as shared entries in a mutex-guarded list and calls them on the posting thread
 * without holding the lock. postNotification takes a snapshot of the matching entries; for each
 * one it marks the entry running under the lock, calls it, then unmarks it and signals a condition
 * variable. Removal takes entries out of the list, flags them removed so snapshots skip them, and
 * waits until calls on other threads end. A thread-local stack of the entries this thread is
 * inside lets an observer remove itself, or an outer observer, without waiting on its own call.
 */
#include "platform/LKNativeNotificationCenter.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace lark {

const char* const kLKApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kLKApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kLKApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

long long LKNativeNotification::integerValue(const std::string& key, long long fallback) const
{
    auto found = m_userInfo.find(key);
    if (found == m_userInfo.end())
        return fallback;
    // A value of another type, such as a double, gives the fallback; nothing is converted.
    if (const long long* value = std::get_if<long long>(&found->second))
        return *value;
    return fallback;
}

std::string LKNativeNotification::stringValue(const std::string& key, const std::string& fallback) const
{
    auto found = m_userInfo.find(key);
    if (found == m_userInfo.end())
        return fallback;
    if (const std::string* value = std::get_if<std::string>(&found->second))
        return *value;
    return fallback;
}

namespace {

struct Entry {
    LKNativeNotificationCenter::ObserverId id;
    std::string name;
    const void* owner;
    LKNativeNotificationCenter::Observer observer;
    // Guarded by the centre's mutex.
    bool removed = false;
    // Calls of this observer in progress, counted across all threads.
    int running = 0;
};

// The observers this thread is inside of, so that removing one from its own call does not wait for
// itself.
thread_local std::vector<const Entry*> t_running;

int runningHere(const Entry* entry)
{
    // A count rather than a yes or no, because nested posts may enter the same entry more than
    // once on one thread.
    return static_cast<int>(std::count(t_running.begin(), t_running.end(), entry));
}

} // namespace

struct LKNativeNotificationCenter::State {
    mutable std::mutex mutex;
    std::condition_variable finished;
    std::vector<std::shared_ptr<Entry>> entries;
    ObserverId nextId = 1;

    // Takes the matching entries out under the lock, then waits until no other thread runs them.
    template <class Match> void remove(Match match)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Holding shared_ptrs keeps the removed entries alive until the waits below end.
        std::vector<std::shared_ptr<Entry>> gone;
        for (auto it = entries.begin(); it != entries.end();) {
            if (match(**it)) {
                (*it)->removed = true;
                gone.push_back(*it);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        for (const std::shared_ptr<Entry>& entry : gone) {
            const int own = runningHere(entry.get());
            // Waits until only this thread's own calls remain; an observer removing itself sees
            // running 1 and own 1, so it does not wait.
            finished.wait(lock, [&] { return entry->running <= own; });
        }
    }
};

LKNativeNotificationCenter* LKNativeNotificationCenter::defaultCenter()
{
    static LKNativeNotificationCenter* center = new LKNativeNotificationCenter();
    return center;
}

LKNativeNotificationCenter::LKNativeNotificationCenter()
    : m_state(std::make_unique<State>())
{
}

LKNativeNotificationCenter::~LKNativeNotificationCenter() = default;

LKNativeNotificationCenter::ObserverId LKNativeNotificationCenter::addObserver(
    const std::string& name, const void* owner, Observer observer)
{
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->owner = owner;
    entry->observer = std::move(observer);
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Ids are assigned under the lock, starting from 1, so concurrent adds never share one.
    entry->id = m_state->nextId++;
    m_state->entries.push_back(entry);
    return entry->id;
}

void LKNativeNotificationCenter::removeObserver(ObserverId id)
{
    m_state->remove([id](const Entry& entry) { return entry.id == id; });
}

void LKNativeNotificationCenter::removeObservers(const void* owner)
{
    m_state->remove([owner](const Entry& entry) { return entry.owner == owner; });
}

void LKNativeNotificationCenter::removeObservers(const void* owner, const std::string& name)
{
    m_state->remove([&](const Entry& entry) { return entry.owner == owner && entry.name == name; });
}

void LKNativeNotificationCenter::postNotification(const std::string& name, const LKUserInfo& userInfo)
{
    // The snapshot leaves out observers added during the post and lets callbacks run without the
    // lock.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (const std::shared_ptr<Entry>& entry : m_state->entries) {
            if (entry->name == name)
                matching.push_back(entry);
        }
    }
    // The notification refers to the caller's name and dictionary, which outlive this loop.
    const LKNativeNotification notification(name, userInfo);
    for (const std::shared_ptr<Entry>& entry : matching) {
        t_running.push_back(entry.get());
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            // The flag is read under the same lock that remove sets it under, so a post cannot
            // start an entry once its removal has begun.
            if (entry->removed) {
                t_running.pop_back();
                continue;
            }
            ++entry->running;
        }
        // Leaves the running count right even when the observer throws.
        struct Running {
            State* state;
            Entry* entry;
            ~Running()
            {
                t_running.pop_back();
                {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    --entry->running;
                }
                // Wakes every waiting remover so each one rechecks its own entry's count.
                state->finished.notify_all();
            }
        } running { m_state.get(), entry.get() };
        // Called without the lock, so the observer may post, add or remove.
        entry->observer(notification);
    }
}

size_t LKNativeNotificationCenter::observerCount(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Counts only entries still in the list.
    return static_cast<size_t>(std::count_if(m_state->entries.begin(), m_state->entries.end(),
        [&](const std::shared_ptr<Entry>& entry) { return entry->name == name; }));
}

} // namespace lark
