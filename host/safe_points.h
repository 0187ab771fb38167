// Safe points for asynchronous signals.
//
// Host code (the C library, the host services, foreign code) is not reentrant: a
// jump out of malloc or fwrite leaves the heap or a stream's buffer half updated.
// So the engine marks every call into host code (enter_host_call and
// leave_host_call, through the engine's HOST macro). An asynchronous signal
// (an interrupt, a timer, SIGUSR1/2) that arrives inside such a call is
// only noted; leave_host_call raises it as the Forth exception as soon as the
// call is back. In Forth code there is nothing to protect and the signal jumps
// out at once, so the inner interpreter checks nothing between primitives.
// Faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP) are never deferred: the
// faulting instruction cannot go on; nor is SIGPIPE, which the failing write
// raises itself.
#pragma once

#include <signal.h>
#include <time.h>

#include <atomic>

namespace host {

// 1 while host code runs on behalf of a primitive.
extern volatile sig_atomic_t in_host_call;
// The asynchronous signals noted inside host code and not thrown yet, one bit
// per signal number; 0 when none. Signals of different kinds are all kept: one
// is thrown at a time, the others at the next safe points.
extern volatile sig_atomic_t pending_signals;

// Throws the lowest noted signal's code to the re-entry point.
[[noreturn]] void raise_pending_throw();

inline void enter_host_call() {
    in_host_call = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// A signal that lands after in_host_call is cleared jumps out by itself; one
// that landed before is raised here.
inline void leave_host_call() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    in_host_call = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (pending_signals != 0) raise_pending_throw();
}

// For host code that waits: true once a signal is waiting to be raised, which
// ends the wait.
inline bool throw_pending() { return pending_signals != 0; }

// Waits until fd is readable (fd < 0: no descriptor), the timeout has passed
// (null: no timeout) or a signal is noted; false in the last case. The signals
// are held back between the look at pending_throw and the wait, so one that
// comes in just then still ends the wait.
bool wait_unless_signalled(int fd, const struct timespec* timeout);

}  // namespace host
