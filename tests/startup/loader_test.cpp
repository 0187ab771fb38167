// Finding and loading the image: magic and preamble, format byte, the failure
// table with its messages and statuses, malformed files, the --debug trace,
// clearing, sizes in effect, nonrelocatable images and the fingerprint.
#include <unistd.h>

#include <regex>

#include "fixture.h"
#include "vm/table_layout.h"

namespace test {
namespace {

// A hex number as the messages print it.
vm::UCell hex_after(const std::string& text, const std::string& prefix) {
    std::size_t at = text.find(prefix);
    if (at == std::string::npos) return 0;
    return static_cast<vm::UCell>(std::stoul(text.substr(at + prefix.size()), nullptr, 16));
}

TEST(Loader, RunsTheBootCodeAndExitsWithTheHaltValue) {
    TempDir dir;
    EXPECT_EQ(run_image(dir, halt_image(42)).status, 42);
    // Preambles are any multiple of 8 bytes; a #! line is the usual one.
    for (std::string preamble : {std::string("#! /x/y\n"), std::string("#!/usr/bin/env morvak\n\n\n"),
                                 std::string(16, '\xff'), std::string(64, 'M')}) {
        ImageWriter::FileLayout layout;
        layout.preamble = preamble;
        Outcome o = run_image(dir, halt_image(42), {}, layout);
        EXPECT_EQ(o.status, 42) << preamble.size() << " bytes: " << o.err;
        EXPECT_EQ(o.err, "");
    }
}

TEST(Loader, StatusIsTheLowByteOfTheHaltValue) {
    TempDir dir;
    for (int v : {0, 1, 255, 256, 300, -1, -28}) EXPECT_EQ(run_image(dir, halt_image(v)).status, v & 0xff) << v;
}

// Files that are not images, or not images for this engine.
struct BadFileCase {
    const char* what;
    std::string bytes;
    int status;
    std::string message;  // %N stands for the image file's name
};

std::string expand(std::string m, const std::string& name) {
    for (std::size_t at; (at = m.find("%N")) != std::string::npos;) m.replace(at, 2, name);
    return m;
}

// Each file is refused with its status and exactly its message.
void expect_refused(const TempDir& dir, const std::vector<BadFileCase>& cases) {
    for (const BadFileCase& c : cases) {
        ImageWriter::write_file(dir.file("bad.fi"), c.bytes);
        Outcome o = run(launch(dir, {"-i", dir.file("bad.fi")}));
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(o.err, expand(c.message, dir.file("bad.fi"))) << c.what;
    }
}

std::string with_format(vm::Byte b) {
    ImageWriter::FileLayout l;
    l.format = b;
    return halt_image(1).file(l);
}

TEST(Loader, FilesThatAreNotImagesForThisEngine) {
    const std::string not_morvak = "pn: image %N doesn't seem to be a Morvak (>=0.4) image.\n";
    const std::string machine = "whereas the machine is little endian, cell=4 bytes, char=1 bytes, au=1 bytes\n";
    const std::string good = halt_image(7).file();
    const std::vector<BadFileCase> cases = {
        {"empty file", "", 1, not_morvak},
        {"12 bytes without magic", "abcdefghijkl", 1, not_morvak},
        {"magic at offset 4", "abcd" + good, 1, not_morvak},
        {"magic cut short", "Morvak2", 1, not_morvak},
        {"other magic", "Morvak3\x05" + good.substr(8), 1, not_morvak},
        {"format 0x07", with_format(0x07), 254,
         "This image is:         little endian, cell=8 bytes, char=1 bytes, au=1 bytes\n" + machine},
        {"format 0x04", with_format(0x04), 254,
         "This image is:            big endian, cell=4 bytes, char=1 bytes, au=1 bytes\n" + machine},
        {"format 0x85", with_format(0x85), 254,
         "This image is:         little endian, cell=4 bytes, char=1 bytes, au=1 bytes\n" + machine},
        {"format 0x7f", with_format(0x7f), 254,
         "This image is:         little endian, cell=8 bytes, char=8 bytes, au=8 bytes\n" + machine},
    };
    TempDir dir;
    expect_refused(dir, cases);
}

// Files cut short or with an impossible image size: one line, status 1, and no
// access outside what the loader allocated.
TEST(Loader, TruncatedFilesAndBadImageSizes) {
    const std::string truncated = "pn: image file %N is truncated\n";
    ImageWriter w = halt_image(9);
    const std::size_t image_end = 8 + static_cast<std::size_t>(w.here());  // magic chunk + image
    auto cut = [&](std::size_t n, std::string preamble = "") {
        ImageWriter::FileLayout l;
        l.preamble = preamble;
        l.truncate = preamble.size() + n;
        return w.file(l);
    };
    auto sized = [&](vm::Cell size) {
        ImageWriter::FileLayout l;
        l.image_size = size;
        return w.file(l);
    };
    const std::string bad_size = "pn: image file %N has an invalid image size (";
    const std::vector<BadFileCase> cases = {
        {"header cut after 1 byte", cut(9), 1, truncated},
        {"header cut after 63 bytes", cut(8 + 63), 1, truncated},
        {"header cut behind a preamble", cut(8 + 20, std::string(16, '#')), 1, truncated},
        {"image cut", cut(image_end - 4), 1, truncated},
        {"bitmap missing", cut(image_end), 1, truncated},
        {"bitmap cut", cut(image_end + 1), 1, truncated},
        {"image larger than the file", sized(4096), 1, truncated},
        {"image size 0", sized(0), 1, bad_size + "0 bytes)\n"},
        {"image size 60", sized(60), 1, bad_size + "60 bytes)\n"},
        {"image size 66", sized(66), 1, bad_size + "66 bytes)\n"},
        {"image size 2^32 - 4", sized(-4), 1, "pn: Cannot allocate memory\n"},
        {"image size 2^32 - 8", sized(-8), 1, "pn: Cannot allocate memory\n"},
    };
    TempDir dir;
    expect_refused(dir, cases);
    // The whole file is there: it runs.
    ImageWriter::write_file(dir.file("good.fi"), cut(image_end + 3));
    EXPECT_EQ(run(launch(dir, {"-i", dir.file("good.fi")})).status, 9);
}

// A file of a few hundred bytes whose header claims a 256 MB image is refused as
// truncated without the claimed memory ever being given to the process (the
// pages the image is read into are asked for only as far as the file goes).
TEST(Loader, AClaimedImageSizeGetsNoMoreMemoryThanTheFileHolds) {
    ImageWriter w = halt_image(9);
    ImageWriter::FileLayout l;
    l.image_size = 256 << 20;
    TempDir dir;
    Outcome o = run_image(dir, w, {}, l);
    EXPECT_EQ(o.status, 1);
    // Under the address sanitizer the engine alone is about 40 MB.
    EXPECT_LT(o.peak_resident_kb, 128 * 1024) << "peak resident kB";
}

TEST(Loader, BitmapLengthFollowsTheImageSize) {
    // A header-only image of 64 bytes with its boot code (HALT) in reserved cell
    // 10 has a 2-byte bitmap; 32 bytes more make it 3.
    ImageWriter w(false);
    w.set_header(10, -2 - ImageWriter::number("HALT"), true);
    w.set_header(8, 40, true);
    w.set_header(9, 40, true);
    TempDir dir;
    for (int extra_cells : {0, 8}) {
        for (int i = 0; i < extra_cells; ++i) w.code({w.n(i)});
        std::string f = w.file();
        ASSERT_EQ(f.size(), 8u + 64 + extra_cells * 4 + (extra_cells ? 3 : 2));
        ImageWriter::write_file(dir.file("h.fi"), f);
        EXPECT_EQ(run(launch(dir, {"-i", dir.file("h.fi"), "a", "b"})).status, 3);  // argc
        ImageWriter::write_file(dir.file("h.fi"), f.substr(0, f.size() - 1));
        Outcome o = run(launch(dir, {"-i", dir.file("h.fi")}));
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "pn: image file " + dir.file("h.fi") + " is truncated\n");
    }
}

TEST(Loader, DebugTracesTheStartUp) {
    TempDir dir;
    ImageWriter w = halt_image(3);
    // The first primitive number past this engine's.
    const std::string missing = std::to_string(vm::last_primitive + 1);
    w.code({w.r(-vm::last_primitive - 3)});
    Outcome o = run_image(dir, w, {"--debug"});
    EXPECT_EQ(o.status, 3);
    const std::string addr = "\\$[0-9a-f]+\n";
    std::regex trace("Opened image file: " + dir.file("img.fi") +
                     "\n"
                     "Magic found: Morvak2 little endian, cell=4 bytes, char=1 bytes, au=1 bytes\n"
                     "pagesize=" + std::to_string(sysconf(_SC_PAGESIZE)) + "\n"
                     "malloc succeeds, address=" + addr +
                     "Primitive " + missing + " used in this image at " + addr.substr(0, addr.size() - 1) +
                     " is not implemented by this\n engine \\(0\\.5\\.0\\); executing this code will crash\\.\n"
                     "(mmap succeeds, address=" + addr + "){4}");
    EXPECT_TRUE(std::regex_match(o.err, trace)) << o.err;
    // Without --debug only the warning is left.
    o = run_image(dir, w);
    EXPECT_TRUE(std::regex_match(o.err, std::regex("Primitive " + missing + " used in this image at \\$[0-9a-f]+ is not "
                                                   "implemented by this\n engine \\(0\\.5\\.0\\); executing this "
                                                   "code will crash\\.\n")))
        << o.err;
    // A format mismatch is traced before it is reported.
    ImageWriter::FileLayout l;
    l.format = 0x04;
    o = run_image(dir, w, {"-x"}, l);
    EXPECT_EQ(o.status, 254);
    EXPECT_NE(o.err.find("Magic found: Morvak2    big endian, cell=4 bytes"), std::string::npos) << o.err;
}

// Boot code that halts with 100 when every dictionary cell from the end of the
// image to the end of the dictionary (both read from the header in memory) is 0,
// with 1 at the first that is not. A poke first stores 1 into the dictionary's
// last cell.
ImageWriter zero_scan(bool poke = false) {
    ImageWriter w;
    w.boot_here();
    if (poke)
        w.code({w.p("LIT"), w.n(1), w.p("LIT"), w.a(12), w.p("@"), w.p("LIT"), w.a(0), w.p("+"), w.p("LIT"), w.n(-4), w.p("+"), w.p("!")});
    w.code({w.p("LIT"), w.a(12), w.p("@"), w.p("LIT"), w.a(0), w.p("+")});  // image address + dictsize
    w.code({w.p("LIT"), w.a(8), w.p("@"), w.p("LIT"), w.a(0), w.p("+")});   // image address + image size
    w.code({w.p("(?DO)")});
    vm::Cell done = w.branch_slot();
    vm::Cell loop = w.here();
    w.code({w.p("I"), w.p("@"), w.p("(?DUP-IF)")});
    vm::Cell zero = w.branch_slot();
    w.halt(1);
    w.resolve(zero, w.here());
    w.code({w.p("LIT"), w.n(4), w.p("(+LOOP)"), w.back_to(loop)});
    w.resolve(done, w.here());
    w.code({w.p("UNLOOP")});
    w.halt(all_passed);
    return w;
}

TEST(Loader, ClearDictionaryZeroesEverythingBeyondTheImage) {
    TempDir dir;
    ImageWriter w = zero_scan();
    for (std::vector<std::string> args : {std::vector<std::string>{"--clear-dictionary"}, {"-c"}, {"-xc"}}) {
        Launch l = image_launch(dir, w, args);
        l.env["MALLOC_PERTURB_"] = "85";  // fresh blocks are not zero
        EXPECT_EQ(run(l).status, all_passed) << args[0];
    }
    // Without the option the dictionary is zero as well: the system image keeps
    // zero-initialised buffers past its end. The allocator's fill does not show.
    Launch l = image_launch(dir, w);
    l.env["MALLOC_PERTURB_"] = "85";
    EXPECT_EQ(run(l).status, all_passed);
    // The scan does look: a cell written at the dictionary's end is found.
    ImageWriter poked = zero_scan(true);
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"-c"}}) {
        Launch p = image_launch(dir, poked, args);
        EXPECT_EQ(run(p).status, 1) << (args.empty() ? "" : args[0]);
    }
}

TEST(Loader, DictionarySmallerThanTheImageIsRaisedToIt) {
    TempDir dir;
    ImageWriter w = zero_scan();
    vm::Cell data = w.code({w.n(1), w.n(2), w.n(3), w.n(4), w.n(5), w.n(6)});  // must all be loaded
    w.set_header(3, 64);
    // The probes add four cells; the size in effect is the image size rounded up.
    const vm::UCell size = (static_cast<vm::UCell>(w.here()) + 16 + 7) & ~7u;
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"-c"}, {"-m", "8b"}, {"-c", "-m", "1"}}) {
        std::string shown = args.empty() ? "(none)" : args.back();
        EXPECT_EQ(run_image(dir, w, args).status, all_passed) << shown;
        EXPECT_EQ(cell_value(dir, w, 12, args), size) << shown;
        EXPECT_EQ(cell_value(dir, w, data + 20, args), 6u) << shown;
    }
}

TEST(Loader, SizesInEffectAreRoundedAndWrittenIntoTheHeader) {
    TempDir dir;
    EXPECT_EQ(header_value(dir, 4, {"-d", "100b"}), 104u);
    EXPECT_EQ(header_value(dir, 6, {"-r", "4095b"}), 4096u);
    // Header sizes that are not multiples of 8 are rounded too.
    ImageWriter w;
    w.set_header(5, 1001);
    w.set_header(7, 13);
    EXPECT_EQ(cell_value(dir, w, 20), 1008u);
    EXPECT_EQ(cell_value(dir, w, 28), 16u);
    // The stack bases are 8-aligned.
    for (int cell = 12; cell <= 15; ++cell) EXPECT_EQ(header_value(dir, cell) % 8, 0u) << cell;
}

TEST(Loader, OffsetImageMovesTheImage224BytesFurtherIntoItsBlock) {
    TempDir dir;
    auto gap = [&](std::vector<std::string> args) {
        args.push_back("-x");
        Launch l = image_launch(dir, header_byte_probe(0, 0), args);
        l.fixed_addresses = true;
        Outcome o = run(l);
        vm::UCell block = hex_after(o.err, "\nmalloc succeeds, address=$");
        args.pop_back();
        return header_value(dir, 0, args, true) - block;
    };
    EXPECT_EQ(gap({}), 8u);  // the magic chunk lies in front of the image
    EXPECT_EQ(gap({"--offset-image"}), 8u + 224);
    EXPECT_EQ(gap({"-o"}), 8u + 224);
    EXPECT_EQ(gap({"-o", "--no-offset-im"}), 8u);
    EXPECT_EQ(gap({"-o", "-n"}), 8u);
    // --no-offset-image is not an option: it goes to the image.
    Launch l = image_launch(dir, argc_probe(), {"-o", "--no-offset-image"});
    EXPECT_EQ(run(l).status, 2);
}

// Fingerprint and load address through the failure messages, which print the
// running engine's values; fixed addresses make them the same in every run.
struct Identity {
    vm::UCell image_address;
    vm::UCell fingerprint;
};

Identity identity(const TempDir& dir, std::vector<std::string> args = {}) {
    ImageWriter w = halt_image(0);
    w.set_header(0, 8);
    ImageWriter::FileLayout l;
    l.bitmap = false;
    Launch run1 = image_launch(dir, w, args, l);
    run1.fixed_addresses = true;
    Outcome o = run(run1);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(std::regex_match(o.err, std::regex("pn: Cannot load nonrelocatable image \\(compiled for address "
                                                   "\\$8\\) at address \\$[0-9a-f]+\n")))
        << o.err;
    Identity id{};
    id.image_address = hex_after(o.err, "at address $");
    ImageWriter v = halt_image(0);
    v.set_header(1, 1);
    Launch run2 = image_launch(dir, v, args);
    run2.fixed_addresses = true;
    o = run(run2);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(std::regex_match(o.err, std::regex("pn: Checksum of image \\(\\$1\\) does not match the executable "
                                                   "\\(\\$[0-9a-f]+\\)\n")))
        << o.err;
    id.fingerprint = hex_after(o.err, "the executable ($");
    return id;
}

TEST(Loader, TheFingerprintIsStoredOrChecked) {
    TempDir dir;
    Identity id = identity(dir);
    EXPECT_NE(id.fingerprint, 0u);
    // A relocatable image with cell 1 = 0 gets the fingerprint.
    EXPECT_EQ(header_value(dir, 1, {}, true), id.fingerprint);
    // One that carries the right fingerprint loads.
    ImageWriter w = halt_image(33);
    w.set_header(1, static_cast<vm::Cell>(id.fingerprint));
    Launch l = image_launch(dir, w);
    l.fixed_addresses = true;
    EXPECT_EQ(run(l).status, 33);
    // The image address is where the header landed: cell 0 after loading.
    EXPECT_EQ(header_value(dir, 0, {}, true), id.image_address);
    if (ditc()) {
        // The fingerprint is the table's address, 88 bytes further with -o.
        EXPECT_EQ(identity(dir, {"-o"}).fingerprint, id.fingerprint + 88);
    }
}

TEST(Loader, ANonrelocatableImageLoadsAtItsOwnAddressOnly) {
    TempDir dir;
    Identity id = identity(dir);
    // The table's address from a relocated xt (primitive 9, LIT, is entry 9).
    ImageWriter probe;
    vm::Cell xt_cell = probe.code({probe.p("LIT")});
    vm::UCell symbols = cell_value(dir, probe, xt_cell, {}, true) - 9 * 4;

    ImageWriter w;  // absolute addresses throughout, no bitmap
    auto xt = [&](const char* name) { return ImageWriter::n(static_cast<vm::Cell>(symbols + ImageWriter::number(name) * 4)); };
    vm::Cell boot = w.code({xt("LIT"), ImageWriter::n(77), xt("HALT")});
    w.set_header(0, static_cast<vm::Cell>(id.image_address));
    w.set_header(8, static_cast<vm::Cell>(id.image_address + boot));
    w.set_header(9, static_cast<vm::Cell>(id.image_address + boot));
    ImageWriter::FileLayout l;
    l.bitmap = false;
    Launch ok = image_launch(dir, w, {}, l);
    ok.fixed_addresses = true;
    Outcome o = run(ok);
    EXPECT_EQ(o.status, 77) << o.err;
    EXPECT_EQ(o.err, "");
    // With -o the block is the same but the image lies 224 bytes further.
    Launch moved = image_launch(dir, w, {"-o"}, l);
    moved.fixed_addresses = true;
    o = run(moved);
    EXPECT_EQ(o.status, 1);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "pn: Cannot load nonrelocatable image (compiled for address $%lx) at address $%lx\n",
                  static_cast<unsigned long>(id.image_address),
                  static_cast<unsigned long>(id.image_address + 224));
    EXPECT_EQ(o.err, expected);
}

}  // namespace
}  // namespace test
