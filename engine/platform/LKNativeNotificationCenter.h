#pragma once
// The platform's default notification centre: named notifications with a user-info dictionary,
// delivered to native observers synchronously on the posting thread. Any thread may post, add or
// remove. The scripts' centre (base/LKNotificationCenter) is a different thing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace lark {

using LKUserInfoValue = std::variant<long long, double, bool, std::string>;
using LKUserInfo = std::map<std::string, LKUserInfoValue>;

class LKNativeNotification {
public:
    LKNativeNotification(const std::string& name, const LKUserInfo& userInfo)
        : m_name(name), m_userInfo(userInfo)
    {
    }

    const std::string& name() const { return m_name; }
    const LKUserInfo& userInfo() const { return m_userInfo; }

    // The value under the key when it has that type, else the fallback.
    long long integerValue(const std::string& key, long long fallback = 0) const;
    std::string stringValue(const std::string& key, const std::string& fallback = std::string()) const;

private:
    const std::string& m_name;
    const LKUserInfo& m_userInfo;
};

class LKNativeNotificationCenter {
public:
    using Observer = std::function<void(const LKNativeNotification&)>;
    using ObserverId = uint64_t;

    // Lives for the whole process, so observers may still leave it while statics are destroyed.
    static LKNativeNotificationCenter* defaultCenter();

    LKNativeNotificationCenter();
    ~LKNativeNotificationCenter();

    // The owner only groups observers for removeObservers; it is never dereferenced. Ids start at 1.
    ObserverId addObserver(const std::string& name, const void* owner, Observer observer);
    // Once these return, the observers are not called again and none of them is still running on
    // another thread (an observer may remove itself while it runs).
    void removeObserver(ObserverId id);
    void removeObservers(const void* owner);
    void removeObservers(const void* owner, const std::string& name);

    // Calls every observer of the name, in the order they were added. Observers added during the
    // post are not called by it; observers removed during it are not called after their removal.
    void postNotification(const std::string& name, const LKUserInfo& userInfo = LKUserInfo());

    size_t observerCount(const std::string& name) const;

    LKNativeNotificationCenter(const LKNativeNotificationCenter&) = delete;
    LKNativeNotificationCenter& operator=(const LKNativeNotificationCenter&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// What the application posts on the default centre when it leaves the foreground, comes back and
// ends.
extern const char* const kLKApplicationWillResignActiveNotification;
extern const char* const kLKApplicationDidBecomeActiveNotification;
extern const char* const kLKApplicationWillTerminateNotification;

} // namespace lark
