// Signals: the throw set restarts the image at its throw entry with the throw
// code (again and again), the quit set and --die-on-signal end the process with
// the description line and status n | 128; the terminal size from LINES/COLUMNS.
#include <signal.h>

#include "fixture.h"

namespace test {
namespace {

using Items = std::vector<ImageWriter::Item>;

// Boot code that spins until a signal comes.
void spin(ImageWriter& w) {
    vm::Cell loop = w.here();
    w.code({w.p("BRANCH"), w.back_to(loop)});
}

// A throw entry that checks the code on top against expected and halts with 100.
void throw_entry_expecting(ImageWriter& w, vm::Cell expected) {
    w.throw_here();
    w.check_equal({}, {w.p("LIT"), w.n(expected)}, 1);
    w.halt(all_passed);
}

Outcome run_and_signal(const TempDir& dir, const ImageWriter& w, int sig, std::vector<std::string> args = {}) {
    Launch l = image_launch(dir, w, std::move(args));
    l.while_running = [sig](pid_t pid) {
        if (wait_until_catching(pid, sig)) kill(pid, sig);
        else kill(pid, SIGKILL);
    };
    return run(l);
}

struct ThrowCase {
    int sig;
    vm::Cell code;
};

TEST(Signals, EachSignalOfTheThrowSetArrivesAtTheThrowEntryWithItsCode) {
    const ThrowCase cases[] = {
        {SIGINT, -28},          {SIGILL, -256 - SIGILL},   {SIGFPE, -55},
        {SIGSEGV, -9},          {SIGBUS, -9},              {SIGALRM, -256 - SIGALRM}, {SIGPIPE, -256 - SIGPIPE},
        {SIGPROF, -256 - SIGPROF}, {SIGTRAP, -256 - SIGTRAP}, {SIGUSR1, -266},
        {SIGUSR2, -256 - SIGUSR2},
    };
    TempDir dir;
    for (const ThrowCase& c : cases) {
        ImageWriter w;
        w.boot_here();
        spin(w);
        throw_entry_expecting(w, c.code);
        Outcome o = run_and_signal(dir, w, c.sig);
        EXPECT_EQ(o.signal, 0) << c.sig;
        EXPECT_EQ(o.status, all_passed) << "signal " << c.sig;
    }
}

TEST(Signals, TheInterruptKeyGivesMinus28OnTop) {
    // The throw entry halts with the code itself: -28 as a status is 228.
    ImageWriter w;
    w.boot_here();
    spin(w);
    w.throw_here();
    w.code({w.p("HALT")});
    TempDir dir;
    EXPECT_EQ(run_and_signal(dir, w, SIGINT).status, 228);
}

// Boot code whose every arrival at the throw entry faults again until the
// count reaches three; each arrival checks its code.
ImageWriter fault_three_times(const Items& fault, vm::Cell code) {
    ImageWriter w;
    vm::Cell counter = w.code({w.n(0)});
    w.boot_here();
    w.code(fault);
    w.halt(1);  // not reached
    w.throw_here();
    w.check_equal({}, {w.p("LIT"), w.n(code)}, 2);
    w.code({w.p("LIT"), w.a(counter), w.p("@"), w.p("LIT"), w.n(1), w.p("+"), w.p("DUP"), w.p("LIT"), w.a(counter),
            w.p("!"), w.p("LIT"), w.n(3), w.p("(?DO)")});
    vm::Cell done = w.branch_slot();
    w.code({w.p("UNLOOP")});
    w.code(fault);
    w.halt(3);  // not reached
    w.resolve(done, w.here());
    w.code({w.p("UNLOOP")});
    w.halt(all_passed);
    return w;
}

// A sanitized build reports a deliberate null load or division by zero itself
// and ends the process; there is no fault left for the engine to catch.
bool sanitizer_took_it(const Outcome& o) { return o.err.find("runtime error:") != std::string::npos; }

TEST(Signals, FaultsInTheImageAreCaughtEveryTime) {
    ImageWriter w;
    struct Case {
        const char* what;
        Items fault;
        vm::Cell code;
    };
    const Case cases[] = {
        {"fetch from address 0", {w.p("LIT"), w.n(0), w.p("@")}, -9},
        {"fetch from address 16", {w.p("LIT"), w.n(16), w.p("@")}, -9},
        {"store to address 0", {w.p("LIT"), w.n(5), w.p("LIT"), w.n(0), w.p("!")}, -9},
        {"integer division by zero", {w.p("LIT"), w.n(1), w.p("LIT"), w.n(0), w.p("/")}, -55},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Outcome o = run_image(dir, fault_three_times(c.fault, c.code));
        if (sanitizer_took_it(o)) continue;
        EXPECT_EQ(o.status, all_passed) << c.what << ": " << o.err;
    }
}

TEST(Signals, TheInterruptKeyIsCaughtAgainAfterEachThrow) {
    // Each arrival counts; the third halts. A signal left blocked after the first
    // jump would never arrive again, and the test would give up.
    ImageWriter w;
    vm::Cell counter = w.code({w.n(0)});
    w.boot_here();
    spin(w);
    w.throw_here();
    w.check_equal({}, {w.p("LIT"), w.n(-28)}, 2);
    w.code({w.p("LIT"), w.a(counter), w.p("@"), w.p("LIT"), w.n(1), w.p("+"), w.p("DUP"), w.p("LIT"), w.a(counter),
            w.p("!"), w.p("LIT"), w.n(3), w.p("(?DO)")});
    vm::Cell done = w.branch_slot();
    w.code({w.p("UNLOOP")});
    spin(w);
    w.resolve(done, w.here());
    w.code({w.p("UNLOOP")});
    w.halt(all_passed);
    TempDir dir;
    Launch l = image_launch(dir, w);
    bool ended = false;
    l.while_running = [&](pid_t pid) {
        if (wait_until_catching(pid, SIGINT)) ended = signal_until_exit(pid, SIGINT);
    };
    Outcome o = run(l);
    EXPECT_TRUE(ended);
    EXPECT_EQ(o.status, all_passed);
}

struct QuitCase {
    int sig;
    std::vector<std::string> args;
};

TEST(Signals, QuitSignalsAndDieOnSignalEndTheProcessWithTheDescription) {
    const QuitCase cases[] = {
        {SIGTERM, {}}, {SIGHUP, {}}, {SIGQUIT, {}}, {SIGABRT, {}},
        {SIGTERM, {"--die-on-signal"}}, {SIGINT, {"--die-on-signal"}}, {SIGINT, {"-s"}},
        {SIGUSR1, {"--die"}}, {SIGSEGV, {"-s"}}, {SIGBUS, {"-s"}},
    };
    TempDir dir;
    ImageWriter w;
    w.boot_here();
    spin(w);
    throw_entry_expecting(w, 0);  // never reached
    for (const QuitCase& c : cases) {
        Outcome o = run_and_signal(dir, w, c.sig, c.args);
        EXPECT_EQ(o.signal, 0) << c.sig;
        EXPECT_EQ(o.status, c.sig | 128) << c.sig;
        EXPECT_EQ(o.err, "\n\nsignal " + std::to_string(c.sig) + ".\n") << c.sig;
    }
}

TEST(Signals, AFaultWithDieOnSignalEndsTheProcess) {
    ImageWriter w;
    w.boot_here();
    w.code({w.p("LIT"), w.n(16), w.p("@")});  // unmapped, and not null (a sanitizer would take a null load)
    w.halt(1);
    TempDir dir;
    Outcome o = run_image(dir, w, {"--die-on-signal"});
    EXPECT_EQ(o.status, SIGSEGV | 128);
    EXPECT_EQ(o.err, "\n\nsignal " + std::to_string(SIGSEGV) + ".\n");
}

struct SizeCase {
    std::optional<std::string> lines, columns;
    vm::Cell rows, cols;
};

TEST(Signals, TheTerminalSizeComesFromTheEnvironment) {
    const SizeCase cases[] = {
        {"50", "132", 50, 132},   {std::nullopt, std::nullopt, 25, 80}, {"0", std::nullopt, 25, 80},
        {"abc", "0", 25, 80},     {" 7x", "+9", 7, 9},                   {"-3", "200", -3, 200},
    };
    TempDir dir;
    for (const SizeCase& c : cases) {
        for (bool want_rows : {true, false}) {
            ImageWriter w;
            w.boot_here();
            w.code({w.p("TERMINAL-SIZE")});
            if (want_rows) w.code({w.p("DROP")});
            w.code({w.p("HALT")});
            Launch l = image_launch(dir, w);
            l.env["LINES"] = c.lines;
            l.env["COLUMNS"] = c.columns;
            EXPECT_EQ(run(l).status, (want_rows ? c.rows : c.cols) & 0xff) << c.lines.value_or("unset");
        }
    }
}

}  // namespace
}  // namespace test
