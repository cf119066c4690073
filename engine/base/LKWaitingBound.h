#pragma once
// The bound on what a network thread has received and the main thread has not taken yet: at most
// kMaxCount items of kMaxBytes in all. Past it the network thread reads nothing more until some are
// taken, so a peer that sends faster than the game takes is slowed by TCP instead of filling memory.
// The owner guards it with the lock of its queue.

#include <algorithm>
#include <cstddef>

namespace lark {

struct LKWaitingBound {
    static constexpr size_t kMaxCount = 1000;
    static constexpr size_t kMaxBytes = 16 * 1024 * 1024;

    // What waits now, and the most that has (for tests).
    size_t count = 0;
    size_t bytes = 0;
    size_t peakCount = 0;
    size_t peakBytes = 0;
    // The network thread holds an item back and reads nothing until there is room for it.
    bool readerWaits = false;

    // An item larger than the byte bound waits alone rather than never.
    bool hasRoomFor(size_t more) const { return count < kMaxCount && (count == 0 || bytes + more <= kMaxBytes); }
    void add(size_t more)
    {
        ++count;
        bytes += more;
        peakCount = std::max(peakCount, count);
        peakBytes = std::max(peakBytes, bytes);
    }
    void remove(size_t less)
    {
        --count;
        bytes -= less;
    }
};

} // namespace lark
