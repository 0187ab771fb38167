#include "host/safe_points.h"

#include <poll.h>

#include <cerrno>

#include "host/signals.h"

namespace host {

volatile sig_atomic_t in_host_call = 0;
volatile sig_atomic_t pending_signals = 0;

bool wait_unless_signalled(int fd, const struct timespec* timeout) {
    sigset_t deferred = deferred_signals(), open;
    sigprocmask(SIG_BLOCK, &deferred, &open);
    bool woken = !throw_pending();
    if (woken) {
        struct pollfd p = {fd, POLLIN, 0};
        // ppoll lets the held-back signals in only while it waits, and is never
        // restarted after a handler: a signal noted now ends the wait.
        int n = ::ppoll(&p, fd < 0 ? 0 : 1, timeout, &open);
        woken = !(n < 0 && errno == EINTR && throw_pending());
    }
    sigprocmask(SIG_SETMASK, &open, nullptr);
    return woken && !throw_pending();
}

}  // namespace host
