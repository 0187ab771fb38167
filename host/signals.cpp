#include "host/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "host/division_fault.h"
#include "host/services.h"
#include "host/strsig.h"
#include "startup/boot.h"
#include "startup/options.h"
#include "startup/stacks.h"

namespace host {

vm::Cell rows = 25, cols = 80;
volatile vm::Cell signal_detail = 0;

namespace {

// SIGBUS is a bad address too: a cell access that wraps past the top of the
// address space raises it instead of SIGSEGV.
constexpr int sigs_to_throw[] = {SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGBUS, SIGALRM, SIGPIPE, SIGPROF, SIGTRAP, SIGUSR1, SIGUSR2};
constexpr int sigs_to_quit[] = {SIGQUIT, SIGHUP, SIGABRT, SIGTERM};

void install(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(sig, &action, nullptr);
}

// SIGSEGV and SIGBUS come with the faulting address, which tells a fault in a
// stack's guard page (an overflow or underflow of that stack) from any other
// invalid address.
void segv_throw(int, siginfo_t* info, void*) {
    signal_detail = info->si_code;
    siglongjmp(startup::throw_jmp_buf, startup::fault_throw_code(info->si_addr));
}

// SIGFPE comes from integer division only (float traps are masked); its code
// says which fault it was.
void fpe_throw(int sig, siginfo_t* info, void* context) {
    signal_detail = division_fault_code(info, context);
    signal_throw_with_detail(sig);
}

void install_with_info(int sig, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(sig, &action, nullptr);
}

// write(2) of a NUL-terminated string; no stdio inside a handler.
void write_stderr(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    while (n > 0) {
        ssize_t done = write(STDERR_FILENO, s, n);
        if (done <= 0) return;
        s += done;
        n -= static_cast<std::size_t>(done);
    }
}

vm::Cell size_from_env(const char* name, vm::Cell current, vm::Cell fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr) return current;
    int n = std::atoi(value);
    return n != 0 ? n : fallback;
}

}  // namespace

void get_winsize() {
    rows = size_from_env("LINES", rows, 25);
    cols = size_from_env("COLUMNS", cols, 80);
}

void signal_throw(int sig) {
    signal_detail = 0;
    signal_throw_with_detail(sig);
}

void signal_throw_with_detail(int sig) {
    int code;
    switch (sig) {
    case SIGINT: code = -28; break;
    case SIGFPE: code = -55; break;
    case SIGSEGV:
    case SIGBUS: code = -9; break;
    default: code = -256 - sig; break;
    }
    // A throw out of a keyboard wait must not leave the terminal without echo.
    restore_terminal();
    siglongjmp(startup::throw_jmp_buf, code);
}

void graceful_exit(int sig) {
    write_stderr("\n\n");
    write_stderr(host::strsignal(sig));
    write_stderr(".\n");
    restore_terminal();
    _exit(sig | 128);
}

void install_signal_handlers() {
    void (*throw_handler)(int) = startup::die_on_signal ? graceful_exit : signal_throw;
    for (int sig : sigs_to_throw) install(sig, throw_handler);
    if (!startup::die_on_signal) {
        install_with_info(SIGSEGV, segv_throw);
        install_with_info(SIGBUS, segv_throw);
        install_with_info(SIGFPE, fpe_throw);
    }
    for (int sig : sigs_to_quit) install(sig, graceful_exit);
}

void end_throws() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : sigs_to_throw) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    for (int sig : sigs_to_throw) install(sig, sig == SIGPIPE ? SIG_IGN : graceful_exit);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace host
