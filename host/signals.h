// Host signals turned into Forth exceptions or an orderly exit, and the terminal
// size read from the environment.
#pragma once

#include "vm/types.h"

namespace host {

// Terminal size read by TERMINAL-SIZE; set once at boot by get_winsize.
extern vm::Cell rows, cols;

// Sets rows and cols from LINES and COLUMNS (0 or unreadable: 25 and 80).
void get_winsize();
// Installs the handlers of the throw set (SIGINT, SIGILL, SIGFPE, SIGSEGV,
// SIGALRM, SIGPIPE, SIGPROF, SIGTRAP, SIGUSR1, SIGUSR2) and the quit set
// (SIGQUIT, SIGHUP, SIGABRT, SIGTERM). Needs startup::throw_jmp_buf set first.
void install_signal_handlers();
// Handler of the throw set: jumps to the re-entry point with the throw code.
[[noreturn]] void signal_throw(int sig);
// Handler of the quit set (and of every signal with --die-on-signal): prints the
// signal's description and ends the process with status sig | 128.
[[noreturn]] void graceful_exit(int sig);

}  // namespace host
