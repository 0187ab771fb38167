// Relocation of a loaded image, checked from inside: the boot code compares
// relocated cells with what they must have become and halts with 100, or with the
// number of the first check that failed. Words of every code-field routine are
// executed through their relocated code fields.
#include <climits>
#include <random>
#include <regex>
#include <span>

#include "fixture.h"
#include "startup/loader.h"
#include "vm/engine.h"
#include "vm/table_layout.h"

namespace test {
namespace {

using Items = std::vector<ImageWriter::Item>;

// The contents of the cell at image offset `offset`.
Items fetch(const ImageWriter& w, vm::Cell offset) { return {w.p("LIT"), w.a(offset), w.p("@")}; }
Items number(const ImageWriter& w, vm::Cell x) { return {w.p("LIT"), w.n(x)}; }

// The address of table entry k, from the xt of NOOP (entry 8).
Items table_entry(const ImageWriter& w, int k) { return {w.p("LIT"), w.p("NOOP"), w.p("LIT"), w.n((k - 8) * 4), w.p("+")}; }

// What a code-field cell of routine k holds in this build: the code address
// (the table entry's contents) or the table entry's address.
Items code_field_value(const ImageWriter& w, int k) {
    Items items = table_entry(w, k);
    if (!ditc()) items.push_back(w.p("@"));
    return items;
}

struct Words {
    vm::Cell colon, constant, variable, user, defer, defer2, field, does, does_code, user_area;
};

// One word of each code-field routine, given by its relocation value.
Words define_words(ImageWriter& w) {
    Words d{};
    d.constant = w.code({w.r(-3), w.n(0), w.n(42)});
    d.colon = w.code({w.r(-2), w.n(0), w.p("LIT"), w.n(7), w.p("EXIT")});
    d.variable = w.code({w.r(-4), w.n(0), w.n(5)});
    d.user = w.code({w.r(-5), w.n(0), w.n(8)});
    d.defer2 = w.code({w.r(-6), w.n(0), w.a(d.constant)});
    d.defer = w.code({w.r(-6), w.n(0), w.a(d.defer2)});  // a chain of two
    d.field = w.code({w.r(-7), w.n(0), w.n(12)});
    d.does_code = w.code({w.p("@"), w.p("LIT"), w.n(2), w.p("+"), w.p("EXIT")});
    d.does = w.code({w.r(-8), w.n(d.does_code), w.n(40)});  // the offset cell is not marked
    d.user_area = w.code({w.n(0), w.n(0), w.n(0), w.n(0)});
    return d;
}

TEST(Relocation, EveryKindOfValueAndEveryCodeFieldRoutine) {
    ImageWriter w;
    Words d = define_words(w);
    const vm::Cell zero = w.code({w.a(0)});
    const vm::Cell null = w.code({w.r(-1)});
    const vm::Cell plain_minus_one = w.code({w.n(-1)});
    const vm::Cell plain_offset = w.code({w.n(100)});
    const vm::Cell hundred = w.code({w.a(100)});
    const vm::Cell pair = w.code({w.r(-8), w.n(100)});
    const vm::Cell mark = w.code({w.r(-9)});
    const vm::Cell mark_written = w.code({w.n(-9)});
    // The last primitive of this engine, and the first number past it.
    const int missing = vm::last_primitive + 1;
    const vm::Cell last_prim = w.code({w.r(-vm::last_primitive - 2)});
    const vm::Cell missing_prim = w.code({w.r(-missing - 2)});
    const vm::Cell far_missing = w.code({w.r(INT32_MIN)});

    w.boot_here();
    int check = 0;
    auto expect = [&](const Items& a, const Items& b) { w.check_equal(a, b, ++check); };
    // Offsets, -1 and unmarked cells.
    expect(fetch(w, zero), fetch(w, 0));  // header cell 0 holds the image address after loading
    Items image_plus_100 = fetch(w, 0);
    image_plus_100.insert(image_plus_100.end(), {w.p("LIT"), w.n(100), w.p("+")});
    expect(fetch(w, hundred), image_plus_100);
    expect(fetch(w, null), number(w, 0));
    expect(fetch(w, plain_minus_one), number(w, -1));
    expect(fetch(w, plain_offset), number(w, 100));
    // Code fields hold this build's code-field values.
    expect(fetch(w, d.colon), code_field_value(w, 0));
    expect(fetch(w, d.constant), code_field_value(w, 1));
    expect(fetch(w, d.variable), code_field_value(w, 2));
    expect(fetch(w, d.user), code_field_value(w, 3));
    expect(fetch(w, d.defer), code_field_value(w, 4));
    expect(fetch(w, d.field), code_field_value(w, 5));
    expect(fetch(w, d.does), code_field_value(w, 6));
    // The -8 pair: does code field, then image address + offset.
    expect(fetch(w, pair), code_field_value(w, 6));
    expect(fetch(w, pair + 4), image_plus_100);
    expect(fetch(w, d.does + 4), {w.p("LIT"), w.a(d.does_code)});
    // And the words run.
    expect({w.a(d.constant)}, number(w, 42));
    expect({w.a(d.colon)}, number(w, 7));
    expect({w.a(d.variable)}, {w.p("LIT"), w.a(d.variable + 8)});
    w.code({w.p("LIT"), w.a(d.user_area), w.p("UP!")});
    expect({w.a(d.user)}, {w.p("LIT"), w.a(d.user_area + 8)});
    expect({w.a(d.defer)}, number(w, 42));
    expect({w.p("LIT"), w.n(30), w.a(d.field)}, number(w, 42));
    expect({w.a(d.does)}, number(w, 42));
    // The does mark: what DOES-MARK! stores, which is the -9 itself in morvak.
    w.code({w.p("LIT"), w.a(mark_written), w.p("DOES-MARK!")});
    expect(fetch(w, mark), fetch(w, mark_written));
    if (ditc()) expect(fetch(w, mark), table_entry(w, 7));
    else expect(fetch(w, mark), number(w, -9));
    // Primitive numbers: the last one relocates, the one after it does not exist and stays.
    expect(fetch(w, last_prim), table_entry(w, vm::last_primitive));
    expect(fetch(w, missing_prim), number(w, -missing - 2));
    expect(fetch(w, far_missing), number(w, INT32_MIN));
    w.halt(all_passed);

    TempDir dir;
    Outcome o = run_image(dir, w);
    EXPECT_EQ(o.status, all_passed) << "check " << o.status << " failed";
    const std::string tail = " is not implemented by this\n engine \\(0\\.5\\.0\\); executing this code will crash\\.\n";
    EXPECT_TRUE(std::regex_match(o.err, std::regex("Primitive " + std::to_string(missing) + " used in this image at \\$[0-9a-f]+" + tail +
                                                   "Primitive 2147483646 used in this image at \\$[0-9a-f]+" + tail)))
        << o.err;

    // The warning names the cell's address in memory.
    Launch l = image_launch(dir, w);
    l.fixed_addresses = true;
    o = run(l);
    char where[64];
    std::snprintf(where, sizeof where, "at $%lx is",
                  static_cast<unsigned long>(cell_value(dir, w, 0, {}, true) + missing_prim));
    EXPECT_NE(o.err.find(where), std::string::npos) << o.err << " lacks " << where;
}

TEST(Relocation, BitmapBitsGoFromTheMostSignificantDown) {
    // Cells 24 to 31 hold 0 and are described by bitmap byte 3, set by hand here:
    // 0x81 relocates cells 24 and 31 only. Bits 0x1f of byte 0 mark header
    // cells 3 to 7, whose file values still decide the sizes.
    ImageWriter w;
    while (w.here() < 24 * 4) w.code({w.n(0)});
    for (int i = 24; i < 32; ++i) w.code({w.n(0)});
    w.boot_here();
    int check = 0;
    auto expect = [&](const Items& a, const Items& b) { w.check_equal(a, b, ++check); };
    expect(fetch(w, 24 * 4), fetch(w, 0));
    for (int i = 25; i < 31; ++i) expect(fetch(w, i * 4), number(w, 0));
    expect(fetch(w, 31 * 4), fetch(w, 0));
    expect(fetch(w, 3 * 4), number(w, 16384));
    expect(fetch(w, 4 * 4), number(w, 4096));
    expect(fetch(w, 7 * 4), number(w, 1024));
    w.halt(all_passed);
    std::string f = w.file();
    const std::size_t bitmap = 8 + static_cast<std::size_t>(w.here());
    f[bitmap + 0] = static_cast<char>(f[bitmap + 0] | 0x1f);
    f[bitmap + 3] = static_cast<char>(0x81);
    TempDir dir;
    ImageWriter::write_file(dir.file("bits.fi"), f);
    Outcome o = run(launch(dir, {"-i", dir.file("bits.fi")}));
    EXPECT_EQ(o.status, all_passed) << "check " << o.status << " failed: " << o.err;
}

TEST(Relocation, MarksPastTheLastCellAreIgnored) {
    // Bits of the last bitmap byte can stand for cells past the image; the loader
    // relocates none of them, whatever the image's length in cells (the bitmap
    // is read in words, so lengths on both sides of a word's end are tried).
    for (int extra : {0, 4, 27, 31}) {
        ImageWriter w;
        w.boot_here();
        const vm::Cell past_slot = w.here() + 4;
        w.check_equal({w.p("LIT"), w.a(0), w.p("@")}, number(w, 0), 1);  // the cell just past the image
        w.halt(all_passed);
        for (int i = 0; i < extra || (w.here() / 4) % 8 == 0; ++i) w.code({w.n(0)});
        w.cell_at(past_slot) = w.here();
        const int ncells = w.here() / 4;
        std::string f = w.file();
        const std::size_t last = 8 + static_cast<std::size_t>(w.here()) + static_cast<std::size_t>((ncells - 1) / 8);
        f[last] = static_cast<char>(f[last] | (0xff >> (ncells % 8)));
        TempDir dir;
        ImageWriter::write_file(dir.file("past.fi"), f);
        Outcome o = run(launch(dir, {"-c", "-i", dir.file("past.fi")}));
        EXPECT_EQ(o.status, all_passed) << ncells << " cells: " << o.err;
    }
}

TEST(Relocation, ADoesPairInTheLastCellTouchesNothingBeyondTheImage) {
    ImageWriter w;
    Words d = define_words(w);
    w.boot_here();
    int check = 0;
    auto expect = [&](const Items& a, const Items& b) { w.check_equal(a, b, ++check); };
    const vm::Cell size_slot = w.here() + 4;
    expect({w.p("LIT"), w.a(0), w.p("@")}, number(w, 0));  // the cell just past the image
    const vm::Cell last_slot = w.here() + 4;
    expect({w.p("LIT"), w.a(0), w.p("@")}, code_field_value(w, 6));
    expect({w.a(d.does)}, number(w, 42));
    w.halt(all_passed);
    w.cell_at(size_slot) = w.here() + 4;
    w.cell_at(last_slot) = w.here();
    w.code({w.r(-8)});
    TempDir dir;
    Outcome o = run_image(dir, w, {"-c"});
    EXPECT_EQ(o.status, all_passed) << "check " << o.status << " failed: " << o.err;
}

TEST(Relocation, APreambleChangesNothing) {
    ImageWriter w;
    Words d = define_words(w);
    w.boot_here();
    w.check_equal({w.a(d.defer)}, number(w, 42), 1);
    w.check_equal({w.a(d.does)}, number(w, 42), 2);
    w.halt(all_passed);
    TempDir dir;
    for (int p : {0, 8, 16, 1024}) {
        ImageWriter::FileLayout l;
        l.preamble = std::string(static_cast<std::size_t>(p), 'M');  // "Morvak2" is never at a multiple of 8
        EXPECT_EQ(run_image(dir, w, {}, l).status, all_passed) << p;
        EXPECT_EQ(run_image(dir, w, {"-o"}, l).status, all_passed) << p;
    }
}

// The loader's relocation, called directly on random images, against the cell by
// cell reading of the bitmap: bit by bit from the first cell, each marked cell
// replaced by what its value stands for, a -8 adjusting the cell after it first.
// The values are of every kind, the marks random (the cell after a -8 marked or
// not, which no producer does but the order decides), the lengths on both sides of
// a bitmap byte's end.
void relocate_cell_by_cell(vm::Cell* image, const std::vector<vm::Byte>& bitmap, vm::UCell ncells, vm::Cell* symbols,
                           int count) {
    const auto base = static_cast<vm::UCell>(vm::to_cell(image));
    for (vm::UCell i = 0; i < ncells && i / 8 < bitmap.size(); ++i) {
        if (!(bitmap[i / 8] & (0x80 >> (i % 8)))) continue;
        const vm::Cell v = image[i];
        if (v >= 0) image[i] = static_cast<vm::Cell>(base + static_cast<vm::UCell>(v));
        else if (v == -1) image[i] = 0;
        else if (v >= -7) image[i] = vm::code_field_value(symbols, -2 - v);
        else if (v == -8) {
            image[i] = vm::code_field_value(symbols, 6);
            if (i + 1 < ncells) image[i + 1] = static_cast<vm::Cell>(static_cast<vm::UCell>(image[i + 1]) + base);
        } else if (v == -9) {
            if (ditc()) image[i] = vm::does_mark(symbols);
        } else if (static_cast<vm::UCell>(-2) - static_cast<vm::UCell>(v) < static_cast<vm::UCell>(count)) {
            image[i] = vm::primitive_xt(symbols, static_cast<int>(-2 - v));
        }
    }
    image[0] = vm::to_cell(image);
}

TEST(Relocation, AnyBitmapGivesTheCellByCellResult) {
    // A table of routines, primitives 8 to count - 1 and the end mark, as the engine's.
    const int count = 40;
    std::vector<vm::Cell> table(count + 1);
    for (int k = 0; k < count; ++k) table[static_cast<std::size_t>(k)] = 0x1000 + 16 * k;
    table[count] = 0;
    std::mt19937 random(12345);
    auto any = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto value = [&](vm::UCell ncells) -> vm::Cell {
        switch (any(8)) {
            case 0: case 1: return any(static_cast<int>(4 * ncells));     // an offset
            case 2: return -1 - any(9);                                   // -1 to -9
            case 3: return -8;
            case 4: case 5: return -10 - any(count - 8 + 3);              // primitives, a few missing
            case 6: return any(2) ? INT_MIN : INT_MAX;
            default: return static_cast<vm::Cell>(random());
        }
    };
    ::testing::internal::CaptureStderr();  // the warnings of the missing primitives
    for (int trial = 0; trial < 400; ++trial) {
        const vm::UCell ncells = 16 + static_cast<vm::UCell>(any(120));
        std::vector<vm::Cell> image(ncells);
        for (vm::Cell& c : image) c = value(ncells);
        std::vector<vm::Byte> bitmap((ncells * 4 - 1) / 32 + 1);
        const int density = any(4);
        for (vm::Byte& b : bitmap) {
            b = static_cast<vm::Byte>(random());
            if (density == 0) b |= static_cast<vm::Byte>(random());
            if (density == 1) b &= static_cast<vm::Byte>(random());
        }
        // Both relocate the same memory, so that offsets become the same addresses.
        std::vector<vm::Cell> cells = image;
        relocate_cell_by_cell(cells.data(), bitmap, ncells, table.data(), count);
        const std::vector<vm::Cell> expected = cells;
        // The loader's choice, and each instruction set the processor has.
        for (int with : {-1, 0, 1}) {
            if (with == 1 && !startup::avx2_usable()) continue;
            cells = image;
            const std::span<const vm::Byte> bits(bitmap);
            if (with < 0) startup::relocate(cells.data(), bits, ncells * 4, table.data());
            else startup::relocate(cells.data(), bits, ncells * 4, table.data(), with == 1);
            ASSERT_EQ(cells, expected) << "trial " << trial << ", " << ncells << " cells, avx2 " << with;
        }
    }
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace test
