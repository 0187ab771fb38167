#include "host/signals.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "host/division_fault.h"
#include "host/safe_points.h"
#include "host/services.h"
#include "host/strsig.h"

namespace host {

vm::Cell rows = 25, cols = 80;
volatile vm::Cell signal_detail = 0;
volatile sig_atomic_t times_continued = 0, times_resized = 0;
vm::Cell* return_stack_low = nullptr;
vm::Cell* return_stack_high = nullptr;
volatile sig_atomic_t same_faults_in_a_row = 0;
sigjmp_buf throw_jmp_buf;

namespace {

// Set before the handlers are installed, read by them.
SignalSetup signal_setup{false, nullptr, ""};

// SIGBUS is a bad address too: a cell access that wraps past the top of the
// address space raises it instead of SIGSEGV.
constexpr int sigs_to_throw[] = {SIGINT, SIGILL, SIGFPE, SIGSEGV, SIGBUS, SIGALRM, SIGPIPE, SIGPROF, SIGTRAP, SIGUSR1, SIGUSR2};
constexpr int sigs_to_quit[] = {SIGQUIT, SIGHUP, SIGABRT, SIGTERM};
// The signals raised by the instruction that runs: the program cannot go on
// past it, so they are thrown at once, also out of host code.
constexpr int faults[] = {SIGILL, SIGFPE, SIGSEGV, SIGBUS, SIGTRAP};

// The same fault this many times in a row at the throw entry, with no throw
// reaching a CATCH frame in between, means the code that handles faults is
// itself broken (a program overwrote the system): the process ends.
constexpr int fault_storm_limit = 1000;

bool is_fault(int sig) {
    for (int f : faults)
        if (f == sig) return true;
    return false;
}

// SIGPIPE is raised by the write to a pipe nobody reads, inside the write call
// itself, where the stream's buffer is still whole: it is thrown at once, as
// before the host library could see the failed write and drop the buffer.
bool thrown_at_once(int sig) { return is_fault(sig) || sig == SIGPIPE; }

// The action of a plain handler, with held_back (or no signal) held back while
// it runs.
struct sigaction action_of(void (*handler)(int), int flags, const sigset_t* held_back) {
    struct sigaction action {};
    action.sa_handler = handler;
    if (held_back != nullptr) action.sa_mask = *held_back;
    else sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    return action;
}

void install(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction action = action_of(handler, flags, nullptr);
    sigaction(sig, &action, nullptr);
}

// The first installation. Signals the parent left ignored (nohup, a background
// job of a shell without job control) stay ignored: the action is set and the
// one it replaces learnt in the same call, and an ignored signal gets SIG_IGN
// back. Faults are the exception: an ignored fault kills the process anyway,
// and the stack guards rely on catching them. The caller holds the signals back
// meanwhile, and one that came in is dropped with the SIG_IGN, as if the action
// had never changed.
void install_first(int sig, void (*handler)(int), int flags = 0, const sigset_t* held_back = nullptr) {
    struct sigaction action = action_of(handler, flags, held_back), old {};
    if (sigaction(sig, &action, &old) != 0) return;
    if (old.sa_handler != SIG_IGN || is_fault(sig)) return;
    sigaction(sig, &old, nullptr);
}

void install_with_info(int sig, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(sig, &action, nullptr);
}

// 1 once the image has halted (end_throws): the handlers of the throw set no
// longer throw. A flag rather than new actions: changing them costs a system
// call per signal on every exit.
volatile sig_atomic_t throws_ended = 0;

// After the halt a signal of the throw set ends the process (SIGPIPE, which
// is then ignored, has handlers of its own that never come here).
void after_halt(int sig) {
    if (throws_ended) graceful_exit(sig);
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

vm::Cell throw_code(int sig) {
    switch (sig) {
    case SIGINT: return -28;
    case SIGFPE: return -55;
    case SIGSEGV:
    case SIGBUS: return -9;
    default: return -256 - sig;
    }
}

// Every throw leaves through here: whatever host call was running is abandoned
// with it. Signals still noted are thrown at the next safe points.
[[noreturn]] void throw_to_forth(vm::Cell code, vm::Cell detail = 0) {
    in_host_call = 0;
    signal_detail = detail;
    // A throw out of a keyboard wait must not leave the terminal without echo.
    restore_terminal();
    siglongjmp(throw_jmp_buf, static_cast<int>(code));
}

// An ending must not be cut short by another signal's throw, nor say itself
// twice.
void hold_back_all_signals() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
}

// Ends a fault storm: one line and the signal's status.
[[noreturn]] void give_up(int sig) {
    hold_back_all_signals();
    restore_terminal();
    write_stderr(signal_setup.program_name);
    write_stderr(": no recovery from ");
    write_stderr(host::strsignal(sig));
    write_stderr(": the same fault again and again at the throw entry\n");
    _exit(sig | 128);
}

// Counts a fault that repeats the previous one exactly (signal, address and
// faulting instruction); any other fault starts a new count.
void count_fault(int sig, const siginfo_t* info, const void* context) {
    static int last_sig;
    static const void* last_addr;
    static std::uintptr_t last_pc;
    const mcontext_t& m = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__i386__)
    auto pc = static_cast<std::uintptr_t>(m.gregs[REG_EIP]);
#else
    auto pc = static_cast<std::uintptr_t>(m.gregs[REG_RIP]);
#endif
    if (sig == last_sig && info->si_addr == last_addr && pc == last_pc && same_faults_in_a_row > 0) {
        same_faults_in_a_row = same_faults_in_a_row + 1;
        if (same_faults_in_a_row >= fault_storm_limit) give_up(sig);
    } else {
        same_faults_in_a_row = 1;
    }
    last_sig = sig;
    last_addr = info->si_addr;
    last_pc = pc;
}

// SIGSEGV and SIGBUS come with the faulting address, which tells a fault in a
// stack's guard page (an overflow or underflow of that stack) from any other
// invalid address. Their code, and for SIGFPE (from integer division only:
// float traps are masked) which division fault it was, goes to the image as
// the signal's detail.
void fault_throw(int sig, siginfo_t* info, void* context) {
    after_halt(sig);
    count_fault(sig, info, context);
    if (sig == SIGSEGV || sig == SIGBUS) throw_to_forth(signal_setup.fault_throw_code(info->si_addr), info->si_code);
    throw_to_forth(throw_code(sig), sig == SIGFPE ? division_fault_code(info, context) : 0);
}

void pipe_throw(int sig) {
    if (throws_ended) return;
    throw_to_forth(throw_code(sig));
}

// --die-on-signal: the throw set ends the process from the start.
void die_on(int sig) {
    if (throws_ended && sig == SIGPIPE) return;
    graceful_exit(sig);
}

// Ctrl-Z: the terminal gets its own mode back while the process is stopped.
void stop_handler(int sig) {
    int saved_errno = errno;
    suspend_terminal();
    install(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the process stops here
    sigprocmask(SIG_BLOCK, &only, nullptr);
    install(sig, stop_handler, SA_RESTART);
    resume_terminal();
    errno = saved_errno;
}

// Continued (after Ctrl-Z or SIGSTOP): a keyboard wait gets its mode back.
void continue_handler(int) {
    int saved_errno = errno;
    times_continued = times_continued + 1;
    resume_terminal();
    errno = saved_errno;
}

// A size the environment does not give is the terminal's, when the standard
// output is one: read at boot and again whenever the terminal is resized, so
// that the line editor wraps its lines at the width the terminal has now.
volatile sig_atomic_t rows_from_terminal = 0, cols_from_terminal = 0;
void terminal_resized(int) {
    int saved_errno = errno;
    struct winsize size {};
    if ((rows_from_terminal || cols_from_terminal) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        if (rows_from_terminal && size.ws_row > 0) rows = size.ws_row;
        if (cols_from_terminal && size.ws_col > 0) cols = size.ws_col;
    }
    errno = saved_errno;
}

void resize_handler(int sig) {
    times_resized = times_resized + 1;
    terminal_resized(sig);
}

// A write beyond the file-size limit fails with EFBIG, which WRITE-FILE
// reports, instead of ending the process.
void file_size_exceeded(int) {}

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
    rows_from_terminal = std::getenv("LINES") == nullptr;
    cols_from_terminal = std::getenv("COLUMNS") == nullptr;
    terminal_resized(0);
}

sigset_t deferred_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : sigs_to_throw)
        if (!thrown_at_once(sig)) sigaddset(&set, sig);
    return set;
}

// The deferred signals hold each other back while one of them is handled
// (install_signal_handlers), so the update of pending_signals is never torn.
void signal_throw(int sig) {
    after_halt(sig);
    if (in_host_call) {
        pending_signals = pending_signals | (1 << sig);
        return;
    }
    throw_to_forth(throw_code(sig));
}

void raise_pending_throw() {
    sigset_t deferred = deferred_signals(), open;
    sigprocmask(SIG_BLOCK, &deferred, &open);
    int sig = __builtin_ctz(static_cast<unsigned>(pending_signals));
    pending_signals = pending_signals & ~(1 << sig);
    // The jump puts back the mask of the re-entry point, which lets them in.
    throw_to_forth(throw_code(sig));
}

void graceful_exit(int sig) {
    hold_back_all_signals();
    write_stderr("\n\n");
    write_stderr(host::strsignal(sig));
    write_stderr(".\n");
    restore_terminal();
    _exit(sig | 128);
}

void install_signal_handlers(const SignalSetup& setup) {
    signal_setup = setup;
    sigset_t deferred = deferred_signals();
    // Held back while the actions change: an ignored signal must not reach a
    // handler in the moment before its SIG_IGN is back.
    sigset_t all, open;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &open);
    for (int sig : sigs_to_throw) {
        if (setup.die_on_signal) install_first(sig, die_on);
        else if (is_fault(sig)) install_with_info(sig, fault_throw);
        else if (sig == SIGPIPE) install_first(sig, pipe_throw);
        // Noted inside host code, which then goes on: a write or wait that the
        // signal interrupted is resumed rather than failed half done.
        else install_first(sig, signal_throw, SA_RESTART, &deferred);
    }
    for (int sig : sigs_to_quit) install_first(sig, graceful_exit);
    install_first(SIGTSTP, stop_handler, SA_RESTART);
    install_first(SIGCONT, continue_handler, SA_RESTART);
    install_first(SIGXFSZ, file_size_exceeded, SA_RESTART);
    install(SIGWINCH, resize_handler, SA_RESTART);
    sigprocmask(SIG_SETMASK, &open, nullptr);
}

void end_throws() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    throws_ended = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    in_host_call = 0;
    pending_signals = 0;
}

}  // namespace host
