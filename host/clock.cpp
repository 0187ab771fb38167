#include "host/clock.h"

#include <time.h>

#include "host/safe_points.h"

namespace host {

std::uint64_t timeval2us(const struct timeval* tv) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(tv->tv_sec)) * 1000000u +
           static_cast<std::uint64_t>(static_cast<std::int64_t>(tv->tv_usec));
}

namespace {

bool reached(const struct timeval& now, const struct timeval& deadline) {
    auto now_s = static_cast<std::uint32_t>(now.tv_sec);
    auto dl_s = static_cast<std::uint32_t>(deadline.tv_sec);
    return now_s > dl_s || (now_s == dl_s && now.tv_usec >= deadline.tv_usec);
}

}  // namespace

int select(int, void*, void*, void*, struct timeval* timeout) {
    struct timeval deadline;
    gettimeofday(&deadline, nullptr);
    deadline.tv_sec += timeout->tv_sec;
    deadline.tv_usec += timeout->tv_usec;
    if (deadline.tv_usec > 999999) {
        deadline.tv_sec += deadline.tv_usec / 1000000;
        deadline.tv_usec %= 1000000;
    }
    for (;;) {
        struct timeval now;
        gettimeofday(&now, nullptr);
        if (reached(now, deadline)) return 0;
        // Sleep for the remaining time (at most a second at a time, so that a
        // clock that is set forward is noticed), then look at the clock again.
        std::int64_t left = (static_cast<std::int64_t>(deadline.tv_sec) - now.tv_sec) * 1000000 +
                            (deadline.tv_usec - now.tv_usec);
        if (left > 1000000) left = 1000000;
        if (left < 1) left = 1;
        struct timespec nap = {static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
        // A signal to be thrown ends the wait early.
        if (!wait_unless_signalled(-1, &nap)) return -1;
    }
}

}  // namespace host
