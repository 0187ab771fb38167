// CONSOLE-KEY and CONSOLE-KEY? on a pipe and on a pseudo-terminal. The engine
// runs in a child whose standard input is the pipe or the terminal; the child
// sends what the primitives returned back through a pipe of its own, and the
// parent plays the user at the other end.
#include <poll.h>
#include <setjmp.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <functional>

#include "files/scratch.h"
#include "host/services.h"
#include "host/signals.h"

namespace test {
namespace {

const Cell T = -1;

// Reads exactly n bytes from fd, giving up after a few seconds of silence (a
// guard against a hang, not a measurement).
bool read_fully(int fd, void* buf, std::size_t n) {
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        struct pollfd pf = {fd, POLLIN, 0};
        if (::poll(&pf, 1, 10000) <= 0) return false;
        ssize_t got = ::read(fd, p, n);
        if (got <= 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

// Everything a child reports, read until it closes its end.
std::vector<Cell> read_report(int fd) {
    std::vector<Cell> cells;
    Cell c;
    while (read_fully(fd, &c, sizeof c)) cells.push_back(c);
    return cells;
}

void send(int fd, const std::vector<Cell>& cells) {
    ::write(fd, cells.data(), cells.size() * sizeof(Cell));
}

int wait_child(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// The key of one CONSOLE-KEY (or the flag of one CONSOLE-KEY?), run with 7 as
// its ignored operand: the depth must not change.
std::vector<Cell> one(Machine& r, const char* prim) { return r(prim, {7}); }

TEST(ConsoleKeyOnAPipe, WaitsReadsBytesAndEnds) {
    int in[2], report[2], go[2], polled[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(polled), 0);
    std::fflush(stdout);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        Machine r;
        std::vector<Cell> out;
        auto add = [&](const std::vector<Cell>& v) { out.insert(out.end(), v.begin(), v.end()); };
        add(one(r, "CONSOLE-KEY?"));  // nothing written yet
        ::write(polled[1], "p", 1);
        char c;
        ::read(go[0], &c, 1);         // the parent has written "ab" and closed
        add(one(r, "CONSOLE-KEY?"));
        add(one(r, "CONSOLE-KEY"));
        add(one(r, "CONSOLE-KEY"));
        add(one(r, "CONSOLE-KEY?"));  // at the end: a key would not wait
        add(one(r, "CONSOLE-KEY"));
        add(one(r, "CONSOLE-KEY"));
        send(report[1], out);
        ::_exit(0);
    }
    ::close(in[0]);
    ::close(report[1]);
    ::close(go[0]);
    // The child polls first with the pipe open and empty, then we write.
    char c;
    ASSERT_TRUE(read_fully(polled[0], &c, 1));
    ASSERT_EQ(::write(in[1], "ab", 2), 2);
    ::close(in[1]);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    auto got = read_report(report[0]);
    ::close(report[0]);
    ::close(go[1]);
    EXPECT_EQ(wait_child(pid), 0);
    EXPECT_EQ(got, (std::vector<Cell>{0, T, 'a', 'b', T, host::end_of_input_key, host::end_of_input_key}));
}

TEST(ConsoleKeyOnAPipe, TakesBytesAlreadyBufferedByALineRead) {
    int in[2], report[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::write(in[1], "line\nxy", 7), 7);
    ::close(in[1]);
    std::fflush(stdout);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(in[0], 0);
        Machine r;
        std::vector<Cell> out;
        auto add = [&](const std::vector<Cell>& v) { out.insert(out.end(), v.begin(), v.end()); };
        std::string buf(80, '#');
        add(r.run_on({addr(buf), 80}, {r.prim("STDIN"), r.prim("READ-LINE")}));
        add(one(r, "CONSOLE-KEY?"));
        add(one(r, "CONSOLE-KEY"));
        add(one(r, "CONSOLE-KEY"));
        add(one(r, "CONSOLE-KEY"));
        send(report[1], out);
        ::_exit(0);
    }
    ::close(in[0]);
    ::close(report[1]);
    auto got = read_report(report[0]);
    ::close(report[0]);
    EXPECT_EQ(wait_child(pid), 0);
    EXPECT_EQ(got, (std::vector<Cell>{4, T, 0, T, 'x', 'y', host::end_of_input_key}));
}

// A child on a pseudo-terminal. run() is the child's part; it gets the report
// descriptor. The parent gets the master side and the child's pid.
struct PtyChild {
    int master = -1;
    int report = -1;
    pid_t pid = -1;

    explicit PtyChild(const std::function<void(int)>& run) {
        int rep[2];
        if (::pipe(rep) != 0) throw std::runtime_error("pipe");
        std::fflush(stdout);
        std::fflush(stderr);
        pid = ::forkpty(&master, nullptr, nullptr, nullptr);
        if (pid < 0) throw std::runtime_error("forkpty");
        if (pid == 0) {
            ::close(rep[0]);
            run(rep[1]);
            ::_exit(0);
        }
        ::close(rep[1]);
        report = rep[0];
    }
    ~PtyChild() {
        if (report >= 0) ::close(report);
        if (master >= 0) ::close(master);
    }

    // Reads the terminal output until marker appears; returns what came before it.
    std::string until(const std::string& marker) {
        std::string seen;
        char c;
        while (seen.find(marker) == std::string::npos) {
            if (!read_fully(master, &c, 1)) {
                ADD_FAILURE() << "no " << marker << " from the child; saw: " << seen;
                return seen;
            }
            seen += c;
        }
        return seen.substr(0, seen.size() - marker.size());
    }
    // The child's terminal mode, read through the master side.
    tcflag_t lflag() {
        struct termios t;
        if (::tcgetattr(master, &t) != 0) return 0;
        return t.c_lflag;
    }
    // Waits (with a generous cap) until the child's terminal is in key mode.
    bool key_mode_seen() {
        for (int i = 0; i < 1000; ++i) {
            if ((lflag() & (ICANON | ECHO)) == 0) return true;
            ::usleep(5000);
        }
        return false;
    }
};

void say(const char* text) { ::write(STDOUT_FILENO, text, std::strlen(text)); }

tcflag_t own_lflag() {
    struct termios t;
    ::tcgetattr(STDIN_FILENO, &t);
    return t.c_lflag;
}

TEST(ConsoleKeyOnATerminal, OneKeyWithoutEchoOrLineEditingThenModeRestored) {
    PtyChild child([](int report) {
        Machine r;
        std::vector<Cell> out;
        auto add = [&](const std::vector<Cell>& v) { out.insert(out.end(), v.begin(), v.end()); };
        tcflag_t before = own_lflag();
        out.push_back((before & (ICANON | ECHO)) == (ICANON | ECHO));
        add(one(r, "CONSOLE-KEY?"));  // nothing typed yet
        out.push_back(own_lflag() == before);
        say("READY\n");
        add(one(r, "CONSOLE-KEY"));  // the parent types k, without a line end
        out.push_back(own_lflag() == before);
        say("NEXT\n");
        Cell ready = 0;
        for (int i = 0; i < 2000 && ready == 0; ++i) {  // poll until z arrives
            ready = one(r, "CONSOLE-KEY?")[0];
            if (ready == 0) ::usleep(5000);
        }
        out.push_back(ready);
        out.push_back(own_lflag() == before);
        add(one(r, "CONSOLE-KEY"));
        add(one(r, "CONSOLE-KEY"));  // a control character arrives as its code
        out.push_back(own_lflag() == before);
        send(report, out);
    });
    child.until("READY\r\n");
    ASSERT_TRUE(child.key_mode_seen()) << "CONSOLE-KEY did not leave line mode while waiting";
    ASSERT_EQ(::write(child.master, "k", 1), 1);
    std::string between = child.until("NEXT\r\n");
    EXPECT_EQ(between.find('k'), std::string::npos) << "the key was echoed: " << between;
    ASSERT_EQ(::write(child.master, "z\x01", 2), 2);
    auto got = read_report(child.report);
    EXPECT_EQ(wait_child(child.pid), 0);
    EXPECT_EQ(got, (std::vector<Cell>{1, 0, 1, 'k', 1, T, 1, 'z', 1, 1}));
}

TEST(ConsoleKeyOnATerminal, ModeIsRestoredWhenASignalEndsTheWait) {
    // A fatal signal arrives while CONSOLE-KEY waits; the handler, like the
    // engine's own, calls restore_terminal and reports whether the mode is back.
    PtyChild child([](int report) {
        static tcflag_t before;
        static int report_fd;
        before = own_lflag();
        report_fd = report;
        struct sigaction sa = {};
        sa.sa_handler = [](int) {
            host::restore_terminal();
            Cell restored = own_lflag() == before;
            ::write(report_fd, &restored, sizeof restored);
            ::_exit(0);
        };
        ::sigaction(SIGTERM, &sa, nullptr);
        Machine r;
        say("READY\n");
        one(r, "CONSOLE-KEY");
        ::_exit(3);  // not reached: no key is ever typed
    });
    child.until("READY\r\n");
    ASSERT_TRUE(child.key_mode_seen());
    ::kill(child.pid, SIGTERM);
    auto got = read_report(child.report);
    int status = wait_child(child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(got, std::vector<Cell>{1});
}

TEST(ConsoleKeyOnATerminal, ModeSurvivesAJumpOutOfAWait) {
    // A signal handler that jumps out of a wait (as a Forth throw does) leaves the
    // terminal in key mode; the next keyboard primitive must still put back the
    // user's mode afterwards, not the key mode it found.
    PtyChild child([](int report) {
        static sigjmp_buf out_of_wait;
        struct sigaction sa = {};
        sa.sa_handler = [](int) { siglongjmp(out_of_wait, 1); };
        ::sigaction(SIGUSR1, &sa, nullptr);
        tcflag_t before = own_lflag();
        Machine r;
        if (sigsetjmp(out_of_wait, 1) == 0) {
            say("READY\n");
            one(r, "CONSOLE-KEY");
            ::_exit(3);  // not reached: no key is typed before the signal
        }
        std::vector<Cell> out;
        out.push_back(own_lflag() != before);  // still in key mode after the jump
        say("AGAIN\n");
        Cell key = one(r, "CONSOLE-KEY")[0];
        out.push_back(key);
        out.push_back(own_lflag() == before);
        send(report, out);
    });
    child.until("READY\r\n");
    ASSERT_TRUE(child.key_mode_seen());
    ::kill(child.pid, SIGUSR1);
    child.until("AGAIN");
    ASSERT_TRUE(child.key_mode_seen());
    ASSERT_EQ(::write(child.master, "q", 1), 1);
    auto got = read_report(child.report);
    EXPECT_EQ(wait_child(child.pid), 0);
    EXPECT_EQ(got, (std::vector<Cell>{1, 'q', 1}));
}

// In the child: SIGINT thrown as the engine throws it (with the given flags),
// then READY and a wait in CONSOLE-KEY that only the parent's SIGINT ends; the
// throw code that came out of the wait.
int interrupted_key_wait(int sa_flags) {
    struct sigaction sa = {};
    sa.sa_handler = host::signal_throw;
    sa.sa_flags = sa_flags;
    ::sigaction(SIGINT, &sa, nullptr);
    Machine r;
    int code = sigsetjmp(host::throw_jmp_buf, 1);
    if (code == 0) {
        say("READY\n");
        one(r, "CONSOLE-KEY");
        ::_exit(3);  // not reached: no key is typed
    }
    return code;
}

TEST(ConsoleKeyOnATerminal, ModeIsRestoredWhenCtrlCThrowsOutOfTheWait) {
    // SIGINT during CONSOLE-KEY becomes a Forth throw: the engine's handler jumps
    // to the re-entry point. The terminal must be back in its mode right there.
    PtyChild child([](int report) {
        tcflag_t before = own_lflag();
        int code = interrupted_key_wait(SA_NODEFER);
        send(report, {code, own_lflag() == before});
    });
    child.until("READY\r\n");
    ASSERT_TRUE(child.key_mode_seen());
    ::kill(child.pid, SIGINT);
    auto got = read_report(child.report);
    EXPECT_EQ(wait_child(child.pid), 0);
    EXPECT_EQ(got, (std::vector<Cell>{-28, 1}));
}

// As the engine counts a resize: the console learns of it from the count.
void count_resize() {
    struct sigaction sa = {};
    sa.sa_handler = [](int) { host::times_resized = host::times_resized + 1; };
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &sa, nullptr);
}

TEST(ConsoleKeyOnATerminal, TheLineEditorsCallsKeepKeyModeAndTellOfAResize) {
    PtyChild child([](int report) {
        count_resize();
        ::alarm(20);  // a wait that never ends fails the test instead of hanging it
        tcflag_t before = own_lflag();
        Machine r;
        std::vector<Cell> out;
        say("ONE\n");
        out.push_back(r("CONSOLE-KEY", {1})[0]);  // the parent types a
        out.push_back((own_lflag() & (ICANON | ECHO)) == 0);  // still in key mode
        say("TWO\n");
        out.push_back(r("CONSOLE-KEY", {2})[0]);  // the parent resizes the terminal
        say("THREE\n");
        out.push_back(r("CONSOLE-KEY", {2})[0]);  // told once: now the key b
        out.push_back(r("CONSOLE-KEY", {0})[0]);  // KEY: a resize meanwhile, then c
        out.push_back(own_lflag() == before);     // KEY puts the mode back
        send(report, out);
    });
    child.until("ONE\r\n");
    ASSERT_TRUE(child.key_mode_seen());
    ASSERT_EQ(::write(child.master, "a", 1), 1);
    child.until("TWO\r\n");
    struct winsize size = {30, 50, 0, 0};
    ::ioctl(child.master, TIOCSWINSZ, &size);
    child.until("THREE\r\n");
    ASSERT_EQ(::write(child.master, "b", 1), 1);
    ::usleep(100000);  // into KEY's wait, most likely: the resize must not end it
    size.ws_col = 60;
    ::ioctl(child.master, TIOCSWINSZ, &size);
    ::usleep(100000);
    ASSERT_EQ(::write(child.master, "c", 1), 1);
    auto got = read_report(child.report);
    EXPECT_EQ(wait_child(child.pid), 0);
    EXPECT_EQ(got, (std::vector<Cell>{'a', 1, host::resized_key, 'b', 'c', 1}));
}

TEST(ConsoleKeyOnATerminal, AnInterruptAfterAResizeStillEndsTheWait) {
    // A resize wakes the wait with nothing to read; the wait must go on
    // watching for signals, not block in a read that only a key ends.
    PtyChild child([](int report) {
        count_resize();
        ::alarm(20);
        send(report, {interrupted_key_wait(SA_NODEFER | SA_RESTART)});
    });
    child.until("READY\r\n");
    ASSERT_TRUE(child.key_mode_seen());
    struct winsize size = {30, 50, 0, 0};
    ::ioctl(child.master, TIOCSWINSZ, &size);
    ::usleep(100000);
    ::kill(child.pid, SIGINT);
    auto got = read_report(child.report);
    EXPECT_EQ(wait_child(child.pid), 0);
    EXPECT_EQ(got, (std::vector<Cell>{-28}));
}

}  // namespace
}  // namespace test
