// UPPER-SUM adds the folded bytes; STRING-HASH rotates and xors them into a key
// of the given width. Widths above 32 act as 32.
#include <string>

#include "support/stack_cases.h"

namespace {

using test::Machine;
using vm::Cell;
using vm::UCell;

Cell address(const std::string& s) { return vm::to_cell(s.data()); }
Cell length(const std::string& s) { return static_cast<Cell>(s.size()); }

TEST(UpperSum, SumsFoldedBytes) {
    const std::vector<std::pair<std::string, Cell>> cases = {
        {"abc", 198}, {"ABC", 198}, {"", 0}, {"\xff", 255}, {"\xe4", 228}, {"z{", 90 + 123},
    };
    Machine run;
    for (const auto& [text, sum] : cases) {
        SCOPED_TRACE("\"" + text + "\"");
        EXPECT_EQ(run("UPPER-SUM", {42, address(text), length(text)}), (std::vector<Cell>{42, sum}));
    }
}

TEST(UpperSum, WrapsModulo2To32) {
    // 16843010 bytes of 255 sum to 4294967550, which is 254 modulo 2^32.
    std::string big(16843010, '\xff');
    Machine run;
    EXPECT_EQ(run("UPPER-SUM", {address(big), length(big)}), std::vector<Cell>{254});
}

struct HashCase {
    std::string text;
    Cell width;
    UCell key;
};

// Keys worked out by hand and by a separate model of the rotate-and-xor rule.
TEST(StringHash, KnownKeys) {
    const std::vector<HashCase> cases = {
        {"abc", 8, 14},        {"abc", 10, 535},       {"abc", 1, 0},          {"abc", 0, 0},
        {"abc", 2, 3},         {"abc", 5, 10},         {"abc", 15, 24931},     {"abc", 16, 3074},
        {"abc", 25, 262339},   {"abc", 32, 68611},     {"dup", 1, 1},          {"dup", 8, 235},
        {"dup", 10, 1020},     {"CREATE", 25, 17829132}, {"CREATE", 31, 50564804},
        {"CREATE", 32, 2198048453u}, {"hello world", 15, 26463}, {"hello world", 32, 2222862263u},
        {std::string(40, 'a'), 16, 18504}, {std::string(40, 'a'), 31, 1177619024},
        {std::string(40, 'a'), 32, 3325136505u}, {"\xe4x", 10, 889}, {"", 32, 0}, {"", 8, 0},
    };
    Machine run;
    for (const HashCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" width " + std::to_string(c.width));
        EXPECT_EQ(run("STRING-HASH", {42, address(c.text), length(c.text), c.width}),
                  (std::vector<Cell>{42, static_cast<Cell>(c.key)}));
    }
}

// Folded case: abc and ABC give one key at every width, and the key fits its width.
TEST(StringHash, IgnoresCaseAndStaysWithinItsWidth) {
    Machine run;
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"abc", "ABC"}, {"create", "CREATE"}, {"hello world", "HeLLo WoRLD"}, {std::string(40, 'q'), std::string(40, 'Q')}};
    for (const auto& [lower, upper] : pairs) {
        for (Cell width = 0; width <= 40; ++width) {
            SCOPED_TRACE(lower + " width " + std::to_string(width));
            std::vector<Cell> a = run("STRING-HASH", {address(lower), length(lower), width});
            std::vector<Cell> b = run("STRING-HASH", {address(upper), length(upper), width});
            ASSERT_EQ(a.size(), 1u);
            EXPECT_EQ(a, b);
            if (width < 32) {
                EXPECT_LT(static_cast<UCell>(a[0]), UCell{1} << width);
            }
        }
    }
}

// The rotation table ends at 32 bits; any wider key is the 32-bit one.
TEST(StringHash, WidthsAbove32ActAs32) {
    Machine run;
    for (const std::string text : {"abc", "CREATE", "hello world"}) {
        std::vector<Cell> at32 = run("STRING-HASH", {address(text), length(text), 32});
        for (Cell width : {33, 40, 64, 1000, -1, vm::Cell(0x80000000u)}) {
            SCOPED_TRACE(text + " width " + std::to_string(width));
            EXPECT_EQ(run("STRING-HASH", {address(text), length(text), width}), at32);
        }
    }
}

}  // namespace
