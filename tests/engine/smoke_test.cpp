/*
 * Runs one short threaded program, checking that literals and addition work.
 */
#include <gtest/gtest.h>

#include "support/machine.h"

TEST(Engine, AddsTwoLiterals) {
    test::Machine m;
    auto r = m.run({m.prim("LIT"), 2, m.prim("LIT"), 3, m.prim("+")});
    EXPECT_EQ(r.data, std::vector<vm::Cell>({5}));
}
