/*
 * Turns the engine clock's microsecond count into a seconds-and-microseconds record, and measures
 * the distance between two records in milliseconds.
 */
#include "platform/LKTime.h"

#include "platform/LKClock.h"

namespace lark {

int LKTime::gettimeofdayLark(struct lk_timeval* tp, void* tzp)
{
    (void)tzp;
    if (tp) {
        int64_t now = LKClock::current()->now();
        int64_t seconds = now / 1000000;
        int64_t microseconds = now % 1000000;
        // Division truncates toward zero, so -1500000 gives -1 s and -500000 µs, which becomes -2
        // s and 500000 µs.
        if (microseconds < 0) {
            microseconds += 1000000;
            seconds -= 1;
        }
        tp->tv_sec = static_cast<time_t>(seconds);
        tp->tv_usec = static_cast<suseconds_t>(microseconds);
    }
    return 0;
}

double LKTime::timersubLark(struct lk_timeval* start, struct lk_timeval* end)
{
    if (!start || !end)
        return 0;
    return (static_cast<double>(end->tv_sec) * 1000.0 + static_cast<double>(end->tv_usec) / 1000.0)
        - (static_cast<double>(start->tv_sec) * 1000.0 + static_cast<double>(start->tv_usec) / 1000.0);
}

} // namespace lark
