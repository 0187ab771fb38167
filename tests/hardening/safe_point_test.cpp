// Interrupt storms while the engine is inside host code: thousands of SIGINTs
// during ALLOCATE/REALLOC/FREE, during WRITE-FILE to a file and during
// WRITE-FILE to the standard output (a pipe). Each interrupt is caught at the
// throw entry, which goes straight back to the work; SIGUSR1 ends the run.
// The heap must stay intact (the host library aborts on a damaged heap), every
// record must arrive whole, and none may be written twice.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>

#include "hardening/harness.h"

namespace {

using test::ImageWriter;
using Cell = vm::Cell;
using hardening::expect_top;

constexpr int interrupts = 3000;
constexpr int record_size = 12;  // a counter, 7 dashes and a line feed
// Interrupts sent faster than the child is scheduled merge into one; on a
// loaded machine far fewer than were sent arrive, but never this few.
constexpr int caught_at_least = 100;


// Bytes in the image, padded to whole cells; returns their offset.
Cell bytes_at(ImageWriter& w, const std::string& s) {
    std::vector<ImageWriter::Item> cells((s.size() + 3) / 4, ImageWriter::n(0));
    for (std::size_t i = 0; i < s.size(); ++i)
        cells[i / 4].value |= static_cast<Cell>(static_cast<unsigned char>(s[i])) << (8 * (i % 4));
    return w.code(cells);
}

struct Storm {
    std::function<void(ImageWriter&)> data = [](ImageWriter&) {}, setup = [](ImageWriter&) {}, work, finish;
    int spin = 1;  // rounds of a Forth loop between two rounds of work
};

// Data cells first; boot: setup, an "r" on the standard output to say the
// work begins, then the work for ever, with a short spin of Forth code between
// rounds. Throw entry: -28 counts and goes back to the work; -266 (SIGUSR1)
// runs finish and halts with 0 when enough interrupts came, else with 5; any
// other code halts with 3.
ImageWriter storm_image(const Storm& s) {
    ImageWriter w;
    Cell count = w.code({w.n(0)});
    Cell ready = bytes_at(w, "r");
    s.data(w);
    w.boot_here();
    s.setup(w);
    w.code({w.p("LIT"), w.a(ready), w.p("LIT"), w.n(1), w.p("STDOUT"), w.p("WRITE-FILE")});
    expect_top(w, 0, 4);
    w.code({w.p("STDOUT"), w.p("FLUSH-FILE")});
    expect_top(w, 0, 4);
    Cell loop = w.here();
    s.work(w);
    w.code({w.p("LIT"), w.n(s.spin)});
    Cell spin = w.here();
    w.code({w.p("1-"), w.p("DUP"), w.p("0="), w.p("?BRANCH"), w.back_to(spin), w.p("DROP"), w.p("BRANCH"), w.back_to(loop)});

    w.throw_here();
    w.code({w.p("DUP"), w.p("LIT"), w.n(-28), w.p("="), w.p("?BRANCH")});
    Cell other = w.branch_slot();
    w.code({w.p("DROP"), w.p("LIT"), w.n(1), w.p("LIT"), w.a(count), w.p("+!"), w.p("BRANCH"), w.back_to(loop)});
    w.resolve(other, w.here());
    expect_top(w, -256 - SIGUSR1, 3);
    s.finish(w);
    w.code({w.p("LIT"), w.a(count), w.p("@"), w.p("LIT"), w.n(caught_at_least), w.p("<"), w.p("?BRANCH")});
    Cell enough = w.branch_slot();
    w.halt(5);
    w.resolve(enough, w.here());
    w.halt(0);
    return w;
}

// Writes the next record to the stream whose fileid is in the cell at `stream`
// (or to the standard output when `stream` is 0).
std::function<void(ImageWriter&)> write_records(Cell* record, Cell* stream) {
    return [record, stream](ImageWriter& w) {
        w.code({w.p("LIT"), w.a(*record), w.p("@"), w.p("1+"), w.p("LIT"), w.a(*record), w.p("!")});
        w.code({w.p("LIT"), w.a(*record), w.p("LIT"), w.n(record_size)});
        if (*stream != 0) w.code({w.p("LIT"), w.a(*stream), w.p("@")});
        else w.code({w.p("STDOUT")});
        w.code({w.p("WRITE-FILE")});
        expect_top(w, 0, 4);
    };
}

// Whole records with counters that only grow: a record torn by an interrupt,
// or a buffer written a second time, breaks one or the other.
void expect_whole_records(const std::string& out) {
    ASSERT_GT(out.size(), 0u);
    ASSERT_EQ(out.size() % record_size, 0u) << "a record was cut";
    std::uint32_t last = 0;
    for (std::size_t at = 0; at < out.size(); at += record_size) {
        std::uint32_t n;
        std::memcpy(&n, out.data() + at, 4);
        ASSERT_EQ(out.substr(at + 4, 8), "-------\n") << "record at byte " << at;
        ASSERT_GT(n, last) << "record " << n << " at byte " << at << " after " << last;
        last = n;
    }
}

// Sends the interrupts a few microseconds apart (signals sent faster than
// they are taken merge into one), handing what the child wrote so far to
// `drain` now and then; then SIGUSR1.
void storm(hardening::Child& child, const std::function<void()>& drain) {
    for (int i = 1; i <= interrupts; ++i) {
        kill(child.pid(), SIGINT);
        usleep(20);
        if (i % 10 == 0) drain();
    }
    kill(child.pid(), SIGUSR1);
}

class InterruptStorm : public ::testing::Test {
protected:
    test::TempDir dir;

    // Starts the image and waits until its work has begun.
    void start(std::optional<hardening::Child>& child, const ImageWriter& w) {
        w.save(dir.file("storm.fi"));
        child.emplace(hardening::launch({"-i", dir.file("storm.fi")}, dir.path()));
        ASSERT_EQ(child->read(1), "r");
    }
    void expect_clean_end(const test::Outcome& o) {
        EXPECT_EQ(o.signal, 0);
        EXPECT_EQ(o.status, 0) << "3: a wrong throw code; 4: a host call failed; 5: too few interrupts caught\n"
                               << o.err;
        EXPECT_FALSE(hardening::has_sanitizer_report(o.err)) << o.err;
    }
};

// Leaves the address of a pseudo-random one of 64 slots (a cell each) on the
// stack; also leaves the new seed in the cell at `seed`.
void random_slot(ImageWriter& w, Cell seed, Cell slots) {
    w.code({w.p("LIT"), w.a(seed), w.p("@"), w.p("LIT"), w.n(1103515245), w.p("*"), w.p("LIT"), w.n(12345), w.p("+"),
            w.p("DUP"), w.p("LIT"), w.a(seed), w.p("!"), w.p("LIT"), w.n(16), w.p("RSHIFT"), w.p("LIT"), w.n(63),
            w.p("AND"), w.p("CELLS"), w.p("LIT"), w.a(slots), w.p("+")});
}

TEST_F(InterruptStorm, DuringAllocateReallocAndFree) {
    // Blocks of many sizes in 64 slots, resized and freed at random, so that
    // the host's allocator splits and merges. A slot is cleared before its block
    // goes to REALLOC or FREE: an interrupt may leak a block, never free one twice.
    Cell seed = 0, slots = 0;
    Storm s;
    s.data = [&](ImageWriter& w) {
        seed = w.code({w.n(1)});
        slots = w.code(std::vector<ImageWriter::Item>(64, ImageWriter::n(0)));
    };
    s.work = [&](ImageWriter& w) {
        random_slot(w, seed, slots);
        w.code({w.p("DUP"), w.p("@"), w.p("OVER"), w.p("LIT"), w.n(0), w.p("SWAP"), w.p("!")});  // ( slot block )
        w.code({w.p("LIT"), w.a(seed), w.p("@"), w.p("LIT"), w.n(8191), w.p("AND"), w.p("REALLOC")});
        expect_top(w, 0, 4);
        w.code({w.p("SWAP"), w.p("!")});
        random_slot(w, seed, slots);
        w.code({w.p("DUP"), w.p("@"), w.p("SWAP"), w.p("LIT"), w.n(0), w.p("SWAP"), w.p("!"), w.p("FREE")});
        expect_top(w, 0, 4);
    };
    // A damaged heap shows at the latest in a few more rounds.
    s.finish = [&s](ImageWriter& w) {
        for (int i = 0; i < 50; ++i) s.work(w);
    };
    std::optional<hardening::Child> child;
    start(child, storm_image(s));
    storm(*child, [] {});
    expect_clean_end(child->finish());
}

TEST_F(InterruptStorm, DuringWritesToAFile) {
    std::string path = dir.file("records");
    Cell record = 0, stream = 0;
    Storm s;
    Cell name = 0;
    s.data = [&](ImageWriter& w) {
        name = bytes_at(w, path);
        record = bytes_at(w, std::string(4, '\0') + "-------\n");
        stream = w.code({w.n(0)});
    };
    s.setup = [&](ImageWriter& w) {
        w.code({w.p("LIT"), w.a(name), w.p("LIT"), w.n(static_cast<Cell>(path.size())), w.p("LIT"), w.n(4),
                w.p("CREATE-FILE")});
        expect_top(w, 0, 4);
        w.code({w.p("LIT"), w.a(stream), w.p("!")});
    };
    s.work = write_records(&record, &stream);
    s.finish = [&](ImageWriter& w) {
        w.code({w.p("LIT"), w.a(stream), w.p("@"), w.p("CLOSE-FILE")});
        expect_top(w, 0, 4);
    };
    std::optional<hardening::Child> child;
    start(child, storm_image(s));
    storm(*child, [] {});
    expect_clean_end(child->finish());
    std::ifstream f(path, std::ios::binary);
    expect_whole_records(std::string(std::istreambuf_iterator<char>(f), {}));
}

TEST_F(InterruptStorm, DuringWritesToTheStandardOutput) {
    Cell record = 0, stream = 0;
    Storm s;
    s.data = [&](ImageWriter& w) { record = bytes_at(w, std::string(4, '\0') + "-------\n"); };
    s.work = write_records(&record, &stream);
    s.finish = [](ImageWriter& w) {
        w.code({w.p("STDOUT"), w.p("FLUSH-FILE")});
        expect_top(w, 0, 4);
    };
    std::optional<hardening::Child> child;
    start(child, storm_image(s));
    std::string out;
    storm(*child, [&] { out += child->read_some(); });
    test::Outcome o = child->finish();
    expect_clean_end(o);
    expect_whole_records(out + o.out);
}

}  // namespace
