// The console keyboard. The terminal leaves its normal mode (echo, line editing)
// only while a keyboard primitive waits or polls, and restore_terminal puts it
// back, also from a signal handler or at the end of the process.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/safe_points.h"
#include "host/services.h"
#include "host/signals.h"

namespace host {

namespace {

struct termios saved_mode;
// Set once saved_mode is complete and before the mode is changed, so a signal
// that comes in between restores a mode that is at worst unchanged.
volatile sig_atomic_t mode_changed = 0;
// The keyboard mode in effect while a key is waited for, and whether it was
// taken back for a stop (Ctrl-Z), to be entered again when the process goes on.
struct termios key_mode;
volatile sig_atomic_t mode_suspended = 0;

// Keystrokes one by one, without echo and without the line editor; vmin 1 waits
// for a key, vmin 0 lets a poll see a key before the line is complete. Signal keys
// stay live, so Ctrl-C still interrupts a wait.
void enter_key_mode(cc_t vmin) {
    struct termios mode;
    if (::tcgetattr(STDIN_FILENO, &mode) != 0) return;
    struct termios keys = mode;
    keys.c_lflag &= ~(ICANON | ECHO | IEXTEN);
    keys.c_cc[VMIN] = vmin;
    keys.c_cc[VTIME] = 0;
    key_mode = keys;
    // Still set when a signal jumped out of an earlier wait before the mode was
    // put back: then saved_mode holds the user's mode and the current one is ours.
    if (!mode_changed) {
        saved_mode = mode;
        mode_changed = 1;
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &keys);
}

// Characters that stdin's buffer already holds (read ahead by an earlier line
// read, or pushed back) come before anything the descriptor has. glibc keeps the
// read window in these two public fields of FILE.
bool stdin_buffered() { return stdin->_IO_read_ptr < stdin->_IO_read_end; }

bool descriptor_ready() {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    // Any event counts: a hang-up or an error also means a read will not block.
    return ::poll(&p, 1, 0) > 0 && p.revents != 0;
}

// A stop or resize that no editing call has been told of yet, as its key code;
// 0 when there is none. A continue stands for both: the whole line is drawn.
sig_atomic_t continues_told = 0, resizes_told = 0;
vm::Cell untold_change() {
    if (times_continued != continues_told) {
        continues_told = times_continued;
        resizes_told = times_resized;
        return continued_key;
    }
    if (times_resized != resizes_told) {
        resizes_told = times_resized;
        return resized_key;
    }
    return 0;
}

// One byte from stdin; the end of the input and a failed read give
// end_of_input_key, a read cut short by a signal is tried again. A signal to be
// thrown ends the wait (the key is then never used); one that throws nothing (a
// resize, a continue) lets the wait go on, or ends an editing call's wait with
// its code.
vm::Cell next_key(bool editing) {
    for (;;) {
        if (editing)
            if (vm::Cell change = untold_change()) return change;
        if (!stdin_buffered()) {
            if (!wait_unless_signalled(STDIN_FILENO, nullptr)) return end_of_input_key;
            // Woken by a signal but with nothing to read: a read would block
            // until a key came, with an interrupt only noted meanwhile.
            if (!descriptor_ready()) continue;
        }
        int c = std::getc(stdin);
        if (c != EOF) return c;
        if (!std::ferror(stdin) || errno != EINTR) return end_of_input_key;
        std::clearerr(stdin);
    }
}


}  // namespace

void restore_terminal() {
    mode_suspended = 0;
    if (mode_changed) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        mode_changed = 0;
    }
}

void suspend_terminal() {
    if (!mode_changed) return;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    mode_changed = 0;
    mode_suspended = 1;
}

void resume_terminal() {
    if (!mode_suspended) {
        // Continued after a stop that left no chance to suspend (SIGSTOP): the
        // shell may have reset the terminal under the wait.
        if (mode_changed) ::tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
        return;
    }
    mode_suspended = 0;
    // The mode may have been changed while the process was stopped; that is
    // the one to go back to after the wait.
    if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    mode_changed = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &key_mode);
}

vm::Cell console_key(KeyCall call) {
    std::fflush(stdout);
    if (!::isatty(STDIN_FILENO)) return next_key(false);
    const bool changes = call == KeyCall::editing_with_changes;
    if (stdin_buffered()) return next_key(changes);
    // A terminal has no lasting end of input: a Ctrl-D that ended an earlier
    // line read must not end every later keystroke.
    std::clearerr(stdin);
    enter_key_mode(1);
    vm::Cell c = next_key(changes);
    if (call == KeyCall::plain) restore_terminal();
    return c;
}

bool console_key_ready() {
    std::fflush(stdout);
    if (stdin_buffered()) return true;
    if (!::isatty(STDIN_FILENO)) return std::feof(stdin) || descriptor_ready();
    enter_key_mode(0);
    bool ready = descriptor_ready();
    restore_terminal();
    return ready;
}

}  // namespace host
