// Signal storms: a program that catches 10,000 interrupts one after the other
// and goes on each time, and one that faults 100,000 times in a row (invalid
// addresses and divisions by zero by turns) and catches each fault. Both end
// correctly, with the memory use flat and no signal left blocked.
#include <gtest/gtest.h>

#include <signal.h>

#include "hardening/harness.h"

namespace {

using test::ImageWriter;
using Cell = vm::Cell;
using hardening::expect_top;

// Sampled between two points of a storm.
struct Footprint {
    unsigned long long rss_kb, size_kb, blocked, pending;
};
Footprint footprint(pid_t pid) {
    return {hardening::proc_number(pid, "VmRSS"), hardening::proc_number(pid, "VmSize"),
            hardening::proc_number(pid, "SigBlk", 16), hardening::proc_number(pid, "SigPnd", 16)};
}
// Growth that counts as flat: a few pages of stdio or sanitizer bookkeeping,
// far below one byte per signal.
constexpr unsigned long long flat_kb = 64;

void expect_flat(const Footprint& early, const Footprint& late) {
    EXPECT_LE(late.rss_kb, early.rss_kb + flat_kb) << "resident memory grew";
    EXPECT_LE(late.size_kb, early.size_kb + flat_kb) << "the address space grew";
    EXPECT_EQ(late.blocked, 0u) << "signals left blocked";
}

// Emits code that writes the byte at image offset `byte` to the standard output
// and flushes it; any ior halts with status.
void write_byte(ImageWriter& w, Cell byte, int status) {
    w.code({w.p("LIT"), w.a(byte), w.p("LIT"), w.n(1), w.p("STDOUT"), w.p("WRITE-FILE")});
    expect_top(w, 0, status);
    w.code({w.p("STDOUT"), w.p("FLUSH-FILE")});
    expect_top(w, 0, status);
}
// Emits code that reads one byte from the standard input into image offset
// `byte`; anything but one byte read halts with status.
void read_byte(ImageWriter& w, Cell byte, int status) {
    w.code({w.p("LIT"), w.a(byte), w.p("LIT"), w.n(1), w.p("STDIN"), w.p("READ-FILE")});
    expect_top(w, 0, status);
    expect_top(w, 1, status);
}

// Boot: spin. Throw entry: check the code is -28, count, write the low byte of
// the count, and halt with 0 at `signals`, else spin again.
ImageWriter interrupt_catcher(int signals) {
    ImageWriter w;
    Cell count = w.code({w.n(0)});
    w.boot_here();
    Cell spin = w.here();
    w.code({w.p("NOOP"), w.p("BRANCH")});
    w.code({w.back_to(spin)});  // back_to is relative to here(): a call of its own
    w.throw_here();
    expect_top(w, -28, 3);
    w.code({w.p("LIT"), w.n(1), w.p("LIT"), w.a(count), w.p("+!")});
    write_byte(w, count, 4);  // little-endian: the low byte comes first
    w.code({w.p("LIT"), w.a(count), w.p("@"), w.p("LIT"), w.n(signals), w.p("="), w.p("?BRANCH")});
    w.code({w.back_to(spin)});
    w.halt(0);
    return w;
}

TEST(SignalStorm, TenThousandInterruptsCaughtOneByOne) {
    constexpr int signals = 10000;
    test::TempDir dir;
    interrupt_catcher(signals).save(dir.file("int.fi"));
    hardening::Child child(hardening::launch({"-i", dir.file("int.fi")}, dir.path()));
    ASSERT_TRUE(test::wait_until_catching(child.pid(), SIGINT));
    Footprint early{};
    int caught = 0;
    for (int i = 1; i <= signals; ++i) {
        if (i == signals) {
            Footprint late = footprint(child.pid());
            expect_flat(early, late);
        }
        kill(child.pid(), SIGINT);
        // The count so far comes back before the next interrupt goes, once:
        // an interrupt that lands inside the host's flush, after its write,
        // waits until the flush is done, so no byte is ever written twice.
        std::string got = child.read_some();
        EXPECT_EQ(got.size(), 1u) << "after interrupt " << i;
        if (got.empty() || static_cast<unsigned char>(got.back()) != (i & 0xff)) break;
        ++caught;
        if (i == 100) early = footprint(child.pid());
    }
    EXPECT_EQ(caught, signals);
    auto o = child.finish();
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.signal, 0);
    EXPECT_FALSE(hardening::has_sanitizer_report(o.err)) << o.err;
}

// Boot: fault. Throw entry: check the code is the one the last fault should
// give, count, stop at checkpoints (write 'c', wait for a byte on the standard
// input) and halt with 0 after `faults`; otherwise fault again, an invalid
// address after a division by zero and the other way round.
ImageWriter fault_repeater(int faults, int checkpoint1, int checkpoint2) {
    ImageWriter w;
    Cell count = w.code({w.n(0)});
    Cell expected = w.code({w.n(-9)});
    Cell mark = w.code({w.n('c')});
    Cell input = w.code({w.n(0)});
    w.boot_here();
    Cell fault = w.here();
    // Odd counts divide by zero, even ones fetch from address 0.
    w.code({w.p("LIT"), w.a(count), w.p("@"), w.p("LIT"), w.n(1), w.p("AND"), w.p("?BRANCH")});
    Cell even = w.branch_slot();
    w.code({w.p("LIT"), w.n(-55), w.p("LIT"), w.a(expected), w.p("!"),
            w.p("LIT"), w.n(1), w.p("LIT"), w.n(0), w.p("/"), w.p("HALT")});
    w.resolve(even, w.here());
    w.code({w.p("LIT"), w.n(-9), w.p("LIT"), w.a(expected), w.p("!"),
            w.p("LIT"), w.n(0), w.p("@"), w.p("HALT")});

    w.throw_here();
    w.code({w.p("LIT"), w.a(expected), w.p("@"), w.p("="), w.p("?BRANCH")});
    Cell wrong = w.branch_slot();
    w.code({w.p("LIT"), w.n(1), w.p("LIT"), w.a(count), w.p("+!")});
    for (int at : {checkpoint1, checkpoint2}) {
        w.code({w.p("LIT"), w.a(count), w.p("@"), w.p("LIT"), w.n(at), w.p("="), w.p("?BRANCH")});
        Cell skip = w.branch_slot();
        write_byte(w, mark, 4);
        read_byte(w, input, 5);
        w.resolve(skip, w.here());
    }
    w.code({w.p("LIT"), w.a(count), w.p("@"), w.p("LIT"), w.n(faults), w.p("="), w.p("?BRANCH")});
    w.code({w.back_to(fault)});
    w.halt(0);
    w.resolve(wrong, w.here());
    w.halt(3);
    return w;
}

TEST(SignalStorm, HundredThousandFaultsInARowCaught) {
    constexpr int faults = 100000;
    test::TempDir dir;
    fault_repeater(faults, 1000, faults - 1000).save(dir.file("faults.fi"));
    hardening::Child child(hardening::launch({"-i", dir.file("faults.fi")}, dir.path()));
    ASSERT_EQ(child.read(1), "c");
    Footprint early = footprint(child.pid());
    ASSERT_TRUE(child.write("x"));
    ASSERT_EQ(child.read(1), "c");
    Footprint late = footprint(child.pid());
    expect_flat(early, late);
    ASSERT_TRUE(child.write("x"));
    auto o = child.finish();
    EXPECT_EQ(o.status, 0) << "3: a wrong throw code; 4, 5: output or input failed\n" << o.err;
    EXPECT_EQ(o.signal, 0);
    EXPECT_FALSE(hardening::has_sanitizer_report(o.err)) << o.err;
}

// Boot: spin. Throw entry: fetch from address 0, so that it faults at once,
// every time at the same place, and never reaches anything that could catch.
TEST(SignalStorm, AFaultStormAtTheThrowEntryEndsAlsoUnderInterrupts) {
    test::TempDir dir;
    ImageWriter w(false);
    w.boot_here();
    Cell spin = w.here();
    w.code({w.p("NOOP"), w.p("BRANCH"), w.back_to(spin)});
    w.throw_here();
    w.code({w.p("LIT"), w.n(0), w.p("@"), w.p("HALT")});
    w.save(dir.file("storm.fi"));
    hardening::Child child(hardening::launch({"-i", dir.file("storm.fi")}, dir.path()));
    ASSERT_TRUE(test::wait_until_catching(child.pid(), SIGINT));
    // The first interrupt starts the storm; the others come during it and
    // must neither end it early nor keep it going.
    for (int i = 0; i < 300 && kill(child.pid(), SIGINT) == 0; ++i) usleep(10);
    auto o = child.finish();
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 128 + SIGSEGV) << o.err;
    EXPECT_EQ(o.err, "pn: no recovery from signal 11: the same fault again and again at the throw entry\n");
}

}  // namespace
