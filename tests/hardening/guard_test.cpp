// Guarded stacks: each of the four stacks has an inaccessible page directly
// below and above it, so that running off either end faults at once, and the
// fault becomes the throw code of that stack: -3/-4 data stack overflow and
// underflow, -5/-6 return stack, -44/-45 float stack, -9 the locals stack and
// every other invalid address. The layout the image sees is the loader's.
#include <gtest/gtest.h>

#include <functional>

#include "hardening/harness.h"

namespace {

using test::ImageWriter;
using Cell = vm::Cell;

// An image whose boot code is `body`, run forever if `loop`, and whose throw
// entry halts with the negated throw code.
ImageWriter runaway(const std::function<void(ImageWriter&)>& body, bool loop = true) {
    ImageWriter w;
    w.boot_here();
    Cell again = w.here();
    body(w);
    if (loop) {
        w.code({w.p("BRANCH")});
        w.code({w.back_to(again)});
    }
    w.halt(0);
    w.throw_here();
    w.code({w.p("NEGATE"), w.p("HALT")});
    return w;
}

// A colon definition that calls itself for ever; returns its body's offset.
ImageWriter recursion() {
    ImageWriter w;
    Cell xt = w.here();
    w.code({w.r(-2), w.n(0)});  // code field of a colon definition (routine 0)
    w.code({w.a(xt), w.p("EXIT")});
    w.boot_here();
    w.code({w.a(xt)});
    w.halt(0);
    w.throw_here();
    w.code({w.p("NEGATE"), w.p("HALT")});
    return w;
}

struct Case {
    const char* what;
    ImageWriter image;
    int code;
};

TEST(GuardedStacks, EachEndOfEachStackThrowsItsCode) {
    Case cases[] = {
        {"data stack overflow", runaway([](ImageWriter& w) { w.code({w.p("LIT"), w.n(1)}); }), -3},
        {"data stack underflow", runaway([](ImageWriter& w) { w.code({w.p("DROP")}); }), -4},
        {"return stack overflow", recursion(), -5},
        {"return stack overflow by >R", runaway([](ImageWriter& w) { w.code({w.p("LIT"), w.n(1), w.p(">R")}); }), -5},
        {"return stack underflow", runaway([](ImageWriter& w) { w.code({w.p("R>"), w.p("DROP")}); }), -6},
        {"float stack overflow",
         runaway([](ImageWriter& w) { w.code({w.p("LIT"), w.n(0), w.p("LIT"), w.n(0), w.p("D>F")}); }), -44},
        {"float stack underflow", runaway([](ImageWriter& w) { w.code({w.p("FDUP"), w.p("FDROP"), w.p("FDROP")}); }), -45},
        {"locals stack overflow", runaway([](ImageWriter& w) { w.code({w.p("LIT"), w.n(1), w.p(">LOCALS")}); }), -9},
        {"other invalid address", runaway([](ImageWriter& w) { w.code({w.p("LIT"), w.n(16), w.p("@")}); }, false), -9},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* size : {"4k", "1000b", "64k"}) {
            SCOPED_TRACE(std::string("stacks of ") + size);
            test::TempDir dir;
            c.image.save(dir.file("g.fi"));
            auto o = hardening::run({"-i", dir.file("g.fi"), "-d", size, "-r", size, "-f", size, "-l", size}, dir.path());
            hardening::expect_orderly(o);
            EXPECT_EQ(o.status, -c.code & 0xff) << o.err;
        }
    }
}

// Boot code that checks the layout from the header: every cell from each
// stack's base up to base + size (the spare cell above the data stack
// included) can be read, and the lowest cell of the float, return and locals
// stacks can be written. Halts with 42 when all is well, 10 + k when the base
// cell of stack k did not keep what was stored; a fault is thrown as its code.
ImageWriter layout_probe() {
    ImageWriter w;
    w.boot_here();
    for (int stack = 1; stack < 4; ++stack) {
        w.code({w.p("LIT"), w.n(12345), w.p("LIT"), w.a(48 + 4 * stack), w.p("@"), w.p("!"),
                w.p("LIT"), w.a(48 + 4 * stack), w.p("@"), w.p("@"), w.p("LIT"), w.n(12345), w.p("="), w.p("?BRANCH")});
        Cell bad = w.branch_slot();
        w.code({w.p("BRANCH")});
        Cell good = w.branch_slot();
        w.resolve(bad, w.here());
        w.halt(10 + stack);
        w.resolve(good, w.here());
    }
    for (int stack = 0; stack < 4; ++stack) {
        w.code({w.p("LIT"), w.a(48 + 4 * stack), w.p("@"),   // base
                w.p("LIT"), w.a(16 + 4 * stack), w.p("@"),   // size
                w.p("OVER"), w.p("+"), w.p("SWAP"),           // limit = base + size, index = base
                w.p("(?DO)")});
        Cell skip = w.branch_slot();
        Cell body = w.here();
        w.code({w.p("I"), w.p("@"), w.p("DROP"), w.p("LIT"), w.n(4), w.p("(+LOOP)")});
        w.code({w.back_to(body)});
        w.resolve(skip, w.code({w.p("UNLOOP")}));  // a skipped (?DO) leaves its parameters too
    }
    w.halt(42);
    w.throw_here();
    w.code({w.p("NEGATE"), w.p("HALT")});
    return w;
}

TEST(GuardedStacks, TheWholeAreaOfEveryStackIsUsable) {
    for (const char* size : {"4096b", "1000b", "24b", "100k"}) {
        SCOPED_TRACE(std::string("stacks of ") + size);
        test::TempDir dir;
        layout_probe().save(dir.file("p.fi"));
        auto o = hardening::run({"-i", dir.file("p.fi"), "-d", size, "-r", size, "-f", size, "-l", size}, dir.path());
        hardening::expect_orderly(o);
        EXPECT_EQ(o.status, 42) << "10-13: a cell of stack 0-3 did not hold what was stored; else a throw code\n" << o.err;
    }
}

}  // namespace
