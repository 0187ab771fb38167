// Host signals turned into Forth exceptions or an orderly exit, and the terminal
// size read from the environment.
#pragma once

#include <setjmp.h>
#include <signal.h>

#include "vm/types.h"

namespace host {

// Terminal size read by TERMINAL-SIZE; set at boot by get_winsize.
extern vm::Cell rows, cols;

// The host's detail of the signal that was thrown last (si_code of an SIGFPE,
// so that the image can tell an integer division by zero from other arithmetic
// faults), 0 when the host gave none. The throw entry finds it in the cell
// below the throw code.
extern volatile vm::Cell signal_detail;

// The re-entry point of the throw handlers: the code that runs the image sets it
// with sigsetjmp (saving the signal mask) before it installs them, and they jump
// there with the non-zero throw code.
extern sigjmp_buf throw_jmp_buf;

// What the handlers need to know from the code that runs the image.
struct SignalSetup {
    // End the process on the signals of the throw set too (--die-on-signal).
    bool die_on_signal;
    // The throw code for a bad memory access at addr: the code that knows the
    // memory layout tells a stack's guard page from any other address. Called
    // from a signal handler, so it must be safe there.
    vm::Cell (*fault_throw_code)(const void* addr);
    // The prefix of the message that ends a fault storm.
    const char* program_name;
};

// How often the process was continued (SIGCONT) and the terminal resized
// (SIGWINCH): CONSOLE-KEY tells the line editor when either changed.
extern volatile sig_atomic_t times_continued, times_resized;

// Sets rows and cols from LINES and COLUMNS (0 or unreadable: 25 and 80); one
// that is not set comes from the terminal when the standard output is one,
// and follows its resizing (install_signal_handlers).
void get_winsize();
// Installs the handlers of the throw set (SIGINT, SIGILL, SIGFPE, SIGSEGV,
// SIGBUS, SIGALRM, SIGPIPE, SIGPROF, SIGTRAP, SIGUSR1, SIGUSR2) and the quit set
// (SIGQUIT, SIGHUP, SIGABRT, SIGTERM). Needs throw_jmp_buf set first.
void install_signal_handlers(const SignalSetup& setup);
// Once the image has halted there is no throw entry to go to any more: SIGPIPE
// is ignored from then on, so that writing the last output to a closed pipe
// fails with EPIPE, and the other signals of the throw set end the process
// like those of the quit set. The handlers stay in place and see a flag.
void end_throws();
// Handler of the asynchronous signals of the throw set: jumps to the re-entry
// point with the throw code, or, inside host code, notes the code for the
// engine to raise when the host call is back (host/safe_points.h).
void signal_throw(int sig);
// The signals that signal_throw may defer: the throw set without the faults
// and SIGPIPE.
sigset_t deferred_signals();

// The return stack the image runs on, set at boot. A return-stack pointer set
// into it (a THROW that reached its CATCH frame, QUIT) ends a run of faults at
// the throw entry; the same fault repeated many times with no such reset ends
// the process.
extern vm::Cell* return_stack_low;
extern vm::Cell* return_stack_high;
extern volatile sig_atomic_t same_faults_in_a_row;
inline void note_return_stack_set(const vm::Cell* rp) {
    if (rp >= return_stack_low && rp <= return_stack_high) same_faults_in_a_row = 0;
}
// Handler of the quit set (and of every signal with --die-on-signal): prints the
// signal's description and ends the process with status sig | 128.
[[noreturn]] void graceful_exit(int sig);

}  // namespace host
