// MOVE copies as if through a buffer; CMOVE and CMOVE> copy byte by byte, so
// overlapping copies replicate data; FILL stores the low byte of its char.
#include <string>

#include "support/stack_cases.h"

namespace {

using test::Machine;
using vm::Cell;

Cell address(const void* p) { return vm::to_cell(p); }

struct CopyCase {
    const char* prim;
    int from, to;  // offsets into the buffer
    Cell count;
    std::string before, after;
};

TEST(BlockCopy, OverlapReplicatesOnlyForCmove) {
    const std::vector<CopyCase> cases = {
        {"CMOVE", 0, 1, 3, "abcd", "aaaa"},
        {"MOVE", 0, 1, 3, "abcd", "aabc"},
        {"CMOVE>", 0, 1, 3, "abcd", "aabc"},
        {"CMOVE>", 1, 0, 3, "abcd", "dddd"},
        {"CMOVE", 1, 0, 3, "abcd", "bcdd"},
        {"MOVE", 1, 0, 3, "abcd", "bcdd"},
        {"CMOVE", 0, 2, 6, "abcdefgh", "abababab"},
        {"MOVE", 0, 2, 6, "abcdefgh", "ababcdef"},
        {"CMOVE>", 2, 0, 6, "abcdefgh", "ghghghgh"},
        {"MOVE", 2, 0, 6, "abcdefgh", "cdefghgh"},
        // Disjoint areas: all three copy alike.
        {"MOVE", 0, 4, 4, "abcdWXYZ", "abcdabcd"},
        {"CMOVE", 0, 4, 4, "abcdWXYZ", "abcdabcd"},
        {"CMOVE>", 4, 0, 4, "abcdWXYZ", "WXYZWXYZ"},
        // A zero count copies nothing.
        {"MOVE", 0, 1, 0, "abcd", "abcd"},
        {"CMOVE", 0, 1, 0, "abcd", "abcd"},
        {"CMOVE>", 1, 0, 0, "abcd", "abcd"},
        {"CMOVE", 0, 0, 4, "abcd", "abcd"},
    };
    Machine run;
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(std::string(c.prim) + " " + c.before + " from " + std::to_string(c.from) + " to " +
                     std::to_string(c.to) + " count " + std::to_string(c.count));
        std::string buffer = c.before + "!";  // a guard byte after the area
        std::vector<Cell> out = run(c.prim, {42, address(&buffer[c.from]), address(&buffer[c.to]), c.count});
        EXPECT_EQ(out, std::vector<Cell>{42});
        EXPECT_EQ(buffer, c.after + "!");
    }
}

// A zero count touches no memory, so any address will do, also 0 (the C library's
// copy and fill functions may not be handed a null pointer even for no bytes).
TEST(BlockCopy, ZeroCountAtAddressZeroDoesNothing) {
    Machine run;
    for (const char* prim : {"MOVE", "CMOVE", "CMOVE>"}) {
        SCOPED_TRACE(prim);
        EXPECT_EQ(run(prim, {42, 0, 0, 0}), std::vector<Cell>{42});
    }
    EXPECT_EQ(run("FILL", {42, 0, 0, 'x'}), std::vector<Cell>{42});
}

TEST(BlockFill, StoresTheLowByteOfChar) {
    struct FillCase {
        int offset;
        Cell count;
        Cell ch;
        std::string after;
    };
    const std::vector<FillCase> cases = {
        {0, 3, 'x', "xxxd"},
        {1, 3, 'x', "axxx"},
        {0, 0, 'x', "abcd"},
        {0, 4, 0x141, "AAAA"},
        {2, 2, -1, "ab\xff\xff"},
        {0, 1, 0x100, std::string("\0bcd", 4)},
    };
    Machine run;
    for (const FillCase& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " count " + std::to_string(c.count) + " char " +
                     std::to_string(c.ch));
        std::string buffer = "abcd!";
        EXPECT_EQ(run("FILL", {42, address(&buffer[c.offset]), c.count, c.ch}), std::vector<Cell>{42});
        EXPECT_EQ(buffer, c.after + "!");
    }
}

}  // namespace
