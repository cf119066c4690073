#pragma once
// Wall-clock time as the director measures frames: read from the engine's clock.

#include <sys/types.h>
#include <time.h>

namespace lark {

struct lk_timeval {
    time_t tv_sec;
    suseconds_t tv_usec;
};

class LKTime {
public:
    // Fills the time when the record is not null; the second argument is ignored. Always 0.
    static int gettimeofdayLark(struct lk_timeval* tp, void* tzp);
    // Milliseconds from start to end; 0 when either is null.
    static double timersubLark(struct lk_timeval* start, struct lk_timeval* end);
};

} // namespace lark
