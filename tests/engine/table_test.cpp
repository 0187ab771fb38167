// The primitive table that engine returns for a null ip. A program of its own:
// in the double-indirect build every such call makes a new table, which the
// engine then uses, so it must not share a process with other engine tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "startup/options.h"
#include "vm/engine.h"
#include "vm/primitive_names.h"

namespace {

using vm::Cell;

Cell* table() { return vm::to_ptr(vm::engine(nullptr, nullptr, nullptr, nullptr, nullptr)); }

TEST(Table, LayoutOfTheTable) {
    Cell* symbols = table();
    EXPECT_EQ(symbols, vm::primitive_table());
    EXPECT_EQ(symbols[7], 0);
    EXPECT_EQ(symbols[vm::table_entries - 1], 0);
    for (int k = 0; k < vm::table_entries - 1; ++k) {
        if (k == 7) continue;
        EXPECT_NE(symbols[k], 0) << k;
    }
    // Code addresses are distinct for every routine and primitive.
    std::vector<Cell> code_addresses;
    for (int k = 0; k < vm::table_entries - 1; ++k) {
        if (k == 7) continue;
        Cell code = symbols[k];
        if (MORVAK_DITC && k >= 8) code = *vm::to_ptr(code);
        code_addresses.push_back(code);
    }
    std::sort(code_addresses.begin(), code_addresses.end());
    EXPECT_EQ(std::adjacent_find(code_addresses.begin(), code_addresses.end()), code_addresses.end());
}

TEST(Table, RepeatedCalls) {
    Cell* first = table();
    Cell* second = table();
    if (MORVAK_DITC) {
        // A new table each time, with the same routine entries.
        EXPECT_NE(first, second);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(first[k], second[k]) << k;
        for (int k = 8; k < vm::table_entries - 1; ++k) EXPECT_EQ(*vm::to_ptr(first[k]), *vm::to_ptr(second[k])) << k;
    } else {
        EXPECT_EQ(first, second);
    }
    // The arguments other than ip are not touched.
    Cell guard = 12345;
    vm::engine(nullptr, &guard, &guard, nullptr, nullptr);
    EXPECT_EQ(guard, 12345);
}

TEST(Table, OffsetImageMovesTheDoubleIndirectTable) {
    if (!MORVAK_DITC) GTEST_SKIP() << "only the double-indirect build allocates its table";
    startup::offset_image = true;
    Cell* moved = table();
    startup::offset_image = false;
    // 88 bytes into a 1400-byte block: 22 cells in front of it are the block's.
    EXPECT_EQ(moved[vm::table_entries - 1], 0);
    EXPECT_EQ(moved[7], 0);
    Cell* plain = table();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(moved[k], plain[k]) << k;
}

}  // namespace
