// Output is never lost silently: a write to the always-full device or to a pipe
// nobody reads reports its ior (or the SIGPIPE code at the throw entry), output
// still buffered when the image halts is written then, and if even that fails
// the engine says so. SIGTERM ends the process at once: output still in the
// buffers is discarded, as the README says.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>

#include "hardening/harness.h"

namespace {

using test::ImageWriter;
using Cell = vm::Cell;

// "hello" as cells of the image; returns its offset.
Cell hello(ImageWriter& w) { return w.code({w.n(0x6c6c6568), w.n('o')}); }

// Halts with -ior of the top item, or goes on when it is 0.
void halt_on_ior(ImageWriter& w) {
    w.code({w.p("DUP"), w.p("?BRANCH")});
    Cell ok = w.branch_slot();
    w.code({w.p("NEGATE"), w.p("HALT")});
    w.resolve(ok, w.here());
    w.code({w.p("DROP")});
}

// Writes "hello" (and flushes it if asked), then halts with 0; any ior on the
// way halts with -ior instead. The throw entry halts with 50 for SIGPIPE's
// code, 51 for any other.
ImageWriter hello_writer(bool flush, bool spin_after = false) {
    ImageWriter w;
    Cell text = hello(w);
    w.boot_here();
    w.code({w.p("LIT"), w.a(text), w.p("LIT"), w.n(5), w.p("STDOUT"), w.p("WRITE-FILE")});
    halt_on_ior(w);
    if (flush) {
        w.code({w.p("STDOUT"), w.p("FLUSH-FILE")});
        halt_on_ior(w);
    }
    if (spin_after) {
        Cell spin = w.here();
        w.code({w.p("NOOP"), w.p("BRANCH")});
        w.code({w.back_to(spin)});
    }
    w.halt(0);
    w.throw_here();
    w.code({w.p("LIT"), w.n(-256 - SIGPIPE), w.p("="), w.p("?BRANCH")});
    Cell other = w.branch_slot();
    w.halt(50);
    w.resolve(other, w.here());
    w.halt(51);
    return w;
}

// Writes the first `bytes` bytes of the image in one WRITE-FILE and halts with
// -ior.
ImageWriter big_writer(Cell bytes) {
    ImageWriter w;
    w.boot_here();
    w.code({w.p("LIT"), w.a(0), w.p("LIT"), w.n(bytes), w.p("STDOUT"), w.p("WRITE-FILE"), w.p("NEGATE"), w.p("HALT")});
    return w;
}

test::Launch options(const test::TempDir& dir, const std::string& image) {
    return hardening::launch({"-i", dir.file(image)}, dir.path());
}

TEST(Output, BufferedOutputIsWrittenWhenTheImageHalts) {
    test::TempDir dir;
    hello_writer(false).save(dir.file("hello.fi"));
    auto o = hardening::run({"-i", dir.file("hello.fi")}, dir.path());
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "hello");
    EXPECT_EQ(o.err, "");
}

TEST(Output, FullDeviceReportsItsIor) {
    struct Case { const char* what; ImageWriter image; int status; };
    Case cases[] = {
        // FLUSH-FILE: -512 - ENOSPC.
        {"flush", hello_writer(true), (512 + ENOSPC) & 0xff},
        // A write larger than the buffer fails at once: -37 from the error indicator.
        {"big write", big_writer(12000), 37},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        c.image.save(dir.file("w.fi"));
        auto opts = options(dir, "w.fi");
        opts.stdout_file = "/dev/full";
        hardening::Child child(opts);
        child.close_input();
        auto o = child.finish();
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_FALSE(hardening::has_sanitizer_report(o.err)) << o.err;
    }
}

TEST(Output, OutputLostAtTheHaltIsReported) {
    test::TempDir dir;
    hello_writer(false).save(dir.file("hello.fi"));
    auto opts = options(dir, "hello.fi");
    opts.stdout_file = "/dev/full";
    hardening::Child child(opts);
    child.close_input();
    auto o = child.finish();
    EXPECT_EQ(o.status, 1) << "a halt with 0 whose output was lost is no success";
    EXPECT_EQ(o.err, "pn: error writing standard output: No space left on device\n");
}

TEST(Output, ClosedPipeRaisesSigpipeAtTheThrowEntry) {
    test::TempDir dir;
    hello_writer(true).save(dir.file("hello.fi"));
    hardening::Child child(options(dir, "hello.fi"));
    child.close_output();
    child.close_input();
    auto o = child.finish();
    EXPECT_EQ(o.status, 50) << "51: the throw entry got another code\n" << o.err;
    EXPECT_EQ(o.signal, 0);
}

TEST(Output, ClosedPipeAtTheHaltIsReported) {
    test::TempDir dir;
    hello_writer(false).save(dir.file("hello.fi"));
    hardening::Child child(options(dir, "hello.fi"));
    child.close_output();
    child.close_input();
    auto o = child.finish();
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "pn: error writing standard output: Broken pipe\n");
}

TEST(Output, SigtermDiscardsWhatIsStillBuffered) {
    test::TempDir dir;
    hello_writer(false, true).save(dir.file("spin.fi"));
    hardening::Child child(options(dir, "spin.fi"));
    ASSERT_TRUE(test::wait_until_catching(child.pid(), SIGTERM));
    kill(child.pid(), SIGTERM);
    auto o = child.finish();
    EXPECT_EQ(o.status, 128 + SIGTERM) << o.err;
    EXPECT_EQ(o.out, "");
}

}  // namespace
