// Control flow: literals and execution, branches and their -LP forms, loop
// entries, loop ends (whole loops and single deciding steps), loop indices.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "code.h"

namespace test {
namespace {

using vm::Cell;
using Cells = std::vector<Cell>;

// Signed distance in bytes. The locals stack grows down, so a negative result means that space was
// reserved.
std::ptrdiff_t lp_moved(const Machine& m, const Result& r) { return r.lp - m.lp0(); }
// Cells still on the return stack. It grows down, hence base minus pointer; 0 means that every
// push was undone.
std::ptrdiff_t rp_depth(const Machine& m, const Result& r) { return m.rp0() - r.rp; }

TEST(Flow, LiteralsNoopAndExecution) {
    Machine m;
    // Despite the name nothing is squared: DUP and DROP cancel out, and the net effect is to push
    // 9.
    Cell square = m.colon({m.prim("DUP"), m.prim("DROP"), m.prim("LIT"), 9, m.prim("EXIT")});
    // @EXECUTE takes the address of this cell and fetches the token from it. The threaded code
    // holds the raw address, so the array must live until the runs are over.
    Cell cell[1] = {m.prim("+")};
    struct Case {
        const char* what;
        Cells code, expected;
    };
    // The literals placed after EXECUTE show that execution resumes at the next cell: if the colon
    // definition did not return there, the 4 in {9, 4} would be lacking.
    const Case cases[] = {
        {"LIT", {m.prim("LIT"), -7, m.prim("LIT"), INT_MIN}, {-7, INT_MIN}},
        {"NOOP", {m.prim("LIT"), 1, m.prim("NOOP"), m.prim("NOOP")}, {1}},
        {"EXECUTE of a colon definition returns after EXECUTE",
         {m.prim("LIT"), square, m.prim("EXECUTE"), m.prim("LIT"), 4}, {9, 4}},
        {"EXECUTE of a primitive",
         {m.prim("LIT"), 2, m.prim("LIT"), 3, m.prim("LIT"), m.prim("+"), m.prim("EXECUTE"), m.prim("LIT"), 6}, {5, 6}},
        {"@EXECUTE", {m.prim("LIT"), 2, m.prim("LIT"), 3, m.prim("LIT"), vm::to_cell(cell), m.prim("@EXECUTE")}, {5}},
        {"a colon definition in threaded code", {square, square}, {9, 9}},
    };
    for (const Case& c : cases) {
        Result r = m.run(c.code);
        EXPECT_EQ(r.data, c.expected) << c.what;
        // A colon definition that returned properly has taken its return address off again.
        EXPECT_EQ(rp_depth(m, r), 0) << c.what;
    }
}

// A branching primitive followed by: not taken -> push 0, taken -> push 1.
struct BranchCase {
    // The name also selects the layout: the suffix -LP means that a second inline cell follows the
    // branch offset.
    const char* prim;
    // Pushed above a marker cell of 11, deepest first.
    Cells data_in;
    bool taken;
    // What the primitive itself leaves above the marker. The (?DUP-...) forms keep a nonzero flag
    // and drop a zero one, whichever way they branch: 7 stays in both, 0 in neither.
    Cells data_left;
};

TEST(Flow, BranchesTakeOrSkipTheirInlineCells) {
    const BranchCase cases[] = {
        {"BRANCH", {}, true, {}},
        {"BRANCH-LP", {}, true, {}},
        {"?BRANCH", {0}, true, {}},
        {"?BRANCH", {5}, false, {}},
        {"?BRANCH", {-1}, false, {}},
        {"?BRANCH-LP", {0}, true, {}},
        {"?BRANCH-LP", {5}, false, {}},
        {"(?DUP-IF)", {0}, true, {}},
        {"(?DUP-IF)", {7}, false, {7}},
        {"(?DUP-0=-IF)", {7}, true, {7}},
        {"(?DUP-0=-IF)", {0}, false, {}},
    };
    for (const BranchCase& c : cases) {
        Machine m;
        // The marker exposes a primitive that pops too much, for example a BRANCH that consumes a
        // flag.
        m.data_in = {11};
        m.data_in.insert(m.data_in.end(), c.data_in.begin(), c.data_in.end());
        const bool lp_form = std::string(c.prim).ends_with("-LP");
        Code code(m);
        code << code.p(c.prim);
        int target = code.slot();
        // The lp adjustment has to come straight after the offset cell. When the branch is not
        // taken the primitive must step over both cells, or -16 would be run as code.
        if (lp_form) code << -16;
        code << code.p("LIT") << 0 << code.p("BRANCH");
        int end = code.slot();
        // The taken path lands on the second literal; the other path pushes 0 and jumps over it,
        // so exactly one of the two values is pushed.
        code.resolve(target, code.here());
        code << code.p("LIT") << 1;
        code.resolve(end, code.here());
        Result r = m.run(code.cells);
        Cells expected = {11};
        expected.insert(expected.end(), c.data_left.begin(), c.data_left.end());
        expected.push_back(c.taken ? 1 : 0);
        EXPECT_EQ(r.data, expected) << c.prim << " " << (c.data_in.empty() ? 0 : c.data_in[0]);
        // The adjustment belongs to the taken path only; falling through must leave lp alone.
        EXPECT_EQ(lp_moved(m, r), lp_form && c.taken ? -16 : 0) << c.prim;
    }
}

TEST(Flow, BranchesGoBackwardsToo) {
    // 3 (FOR) ... (NEXT) written with ?BRANCH: count down on the data stack.
    Machine m;
    Code c(m);
    c << c.p("LIT") << 3;
    // The loop starts at cell 2, behind the literal. The backward offset sits in cell 10, so it is
    // (2 - 10) * 4 = -32.
    int loop = c.here();
    c << c.p("DUP") << c.p("?BRANCH");
    // The exit is not known yet, so the cell is reserved here and filled in below: cell 4 to cell
    // 11 gives 28.
    int out = c.slot();
    // Each round leaves the old count and works on a copy, which is why the counts pile up as 3,
    // 2, 1, 0. The final 0 stays because ?BRANCH consumed only its duplicate.
    c << c.p("DUP") << c.p("LIT") << -1 << c.p("+") << c.p("BRANCH") << c.to(loop);
    c.resolve(out, c.here());
    EXPECT_EQ(m.run(c.cells).data, (Cells{3, 2, 1, 0}));
}

// Whole loops: the indices the body sees, plain and with the -LP loop end.
struct LoopCase {
    const char* entry;             // (DO), (?DO), ..., or (FOR)
    const char* end;               // (LOOP), (+LOOP), (+LOOP-SYM), (LOOP-DOWN), (NEXT)
    // For (FOR) only the start is used; the limit in its cases has no effect.
    Cell limit, start;
    // Empty for the loop ends that take no step from the data stack, (LOOP) and (NEXT).
    std::optional<Cell> step;
    // The body is a lone I, so this is also the whole data stack after the run.
    Cells indices;
};

// Assembles entry, a body of just I, the optional step, the loop end and UNLOOP, then runs it on a
// fresh machine. The result is the indices seen; the lp movement goes out through lp_delta, which
// must not be null.
Cells run_loop(const LoopCase& c, bool lp_form, std::ptrdiff_t* lp_delta) {
    Machine m;
    Code code(m);
    const std::string entry = c.entry;
    // Stays -1 for entries without a forward branch; only a real position is resolved below.
    int skip = -1;
    if (entry == "(FOR)") {
        code << code.p("LIT") << c.start << code.p("(FOR)");
    } else {
        code << code.p("LIT") << c.limit << code.p("LIT") << c.start << code.p(c.entry);
        // (DO) has no inline cell. The (?DO) family carries an offset that is followed when the
        // body must be skipped.
        if (entry != "(DO)") skip = code.slot();
    }
    int body = code.here();
    code << code.p("I");
    // The step is pushed anew on every turn, because the loop end consumes it.
    if (c.step) code << code.p("LIT") << *c.step;
    code << code.p((std::string(c.end) + (lp_form ? "-LP" : "")).c_str()) << code.to(body);
    // The -LP loop ends take their lp adjustment from a second inline cell, behind the branch
    // offset.
    if (lp_form) code << -4;
    // A skipped loop lands on UNLOOP, not behind it: the entry has pushed limit and index even
    // when it does not enter, and they must be dropped on both paths.
    if (skip >= 0) code.resolve(skip, code.here());
    code << code.p("UNLOOP");
    Result r = m.run(code.cells);
    EXPECT_EQ(rp_depth(m, r), 0);
    *lp_delta = lp_moved(m, r);
    return r.data;
}

// Going down from 10 to 0 by 1, (+LOOP) still visits 0, while (+LOOP-SYM) stops after 1.
// (LOOP-DOWN) matches the latter but takes its step as a positive amount to subtract. The -U
// entries compare unsigned: a start of -1 counts as 2^32 - 1, so (?DO-UP-U) does not enter with
// limit 0, although (?DO-UP) does.
TEST(Flow, LoopsVisitTheRightIndices) {
    const LoopCase cases[] = {
        {"(DO)", "(+LOOP)", 10, 0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"(DO)", "(LOOP)", 10, 0, std::nullopt, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"(DO)", "(+LOOP)", 0, 10, -1, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"(DO)", "(+LOOP-SYM)", 0, 10, -1, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"(DO)", "(LOOP-DOWN)", 0, 10, 1, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"(DO)", "(+LOOP)", 0, 10, -3, {10, 7, 4, 1}},
        {"(DO)", "(+LOOP-SYM)", 0, 10, -3, {10, 7, 4, 1}},
        {"(DO)", "(LOOP-DOWN)", 0, 10, 3, {10, 7, 4, 1}},
        {"(DO)", "(+LOOP)", 0, 9, -3, {9, 6, 3, 0}},
        {"(DO)", "(+LOOP-SYM)", 0, 9, -3, {9, 6, 3}},
        {"(DO)", "(LOOP-DOWN)", 0, 9, 3, {9, 6, 3}},
        {"(DO)", "(+LOOP)", 0, -5, 2, {-5, -3, -1}},
        // The end is the crossing of limit-1/limit, also next to the wrap of the
        // cells and with steps of half the cell range.
        {"(DO)", "(+LOOP)", INT_MIN, INT_MAX - 2, 1, {INT_MAX - 2, INT_MAX - 1, INT_MAX}},
        {"(DO)", "(+LOOP)", INT_MAX, INT_MIN + 1, -1, {INT_MIN + 1, INT_MIN, INT_MAX}},
        {"(DO)", "(+LOOP)", 0, -5, INT_MAX, {-5}},
        {"(DO)", "(+LOOP)", 10, 0, INT_MIN, {0, INT_MIN}},
        {"(DO)", "(+LOOP-SYM)", 10, 0, 4, {0, 4, 8}},
        {"(DO)", "(LOOP-DOWN)", 5, 5, 1, {5}},
        {"(DO)", "(LOOP)", INT_MIN + 2, INT_MAX, std::nullopt, {INT_MAX, INT_MIN, INT_MIN + 1}},
        {"(FOR)", "(NEXT)", 0, 0, std::nullopt, {0}},
        {"(FOR)", "(NEXT)", 0, 3, std::nullopt, {3, 2, 1, 0}},
        {"(?DO)", "(LOOP)", 3, 0, std::nullopt, {0, 1, 2}},
        {"(?DO)", "(LOOP)", 3, 3, std::nullopt, {}},
        {"(?DO-UP)", "(LOOP)", 0, -1, std::nullopt, {-1}},
        {"(?DO-UP)", "(LOOP)", 0, 0, std::nullopt, {}},
        {"(?DO-UP-U)", "(LOOP)", 0, -1, std::nullopt, {}},
        {"(?DO-UP-U)", "(LOOP)", -1, -3, std::nullopt, {-3, -2}},
        {"(?DO-DOWN)", "(LOOP-DOWN)", 0, 3, 1, {3, 2, 1}},
        {"(?DO-DOWN)", "(LOOP-DOWN)", 3, 3, 1, {}},
        {"(?DO-DOWN)", "(LOOP-DOWN)", 1, -1, 1, {}},
        {"(?DO-DOWN-U)", "(LOOP-DOWN)", -3, -1, 1, {-1, -2}},
        {"(?DO-DOWN-U)", "(LOOP-DOWN)", -1, 1, 1, {}},
    };
    for (const LoopCase& c : cases) {
        // Both forms must visit the same indices; they may differ only in what happens to lp.
        for (bool lp_form : {false, true}) {
            std::ptrdiff_t lp_delta = 0;
            Cells seen = run_loop(c, lp_form, &lp_delta);
            std::string what = std::string(c.entry) + " " + c.end + (lp_form ? "-LP" : "") + " limit " +
                               std::to_string(c.limit) + " start " + std::to_string(c.start);
            EXPECT_EQ(seen, c.indices) << what;
            // The -LP end adjusts lp on every branch back, never on the way out.
            std::ptrdiff_t turns_back = c.indices.empty() ? 0 : static_cast<std::ptrdiff_t>(c.indices.size()) - 1;
            // Ten indices mean nine branches back, so lp ends 36 bytes lower. A skipped body gives
            // 0, not a negative count of turns.
            EXPECT_EQ(lp_delta, lp_form ? -4 * turns_back : 0) << what;
        }
    }
}

// One step of a loop end on a given loop-sys: does it go round again, and what
// index does it leave?
struct StepCase {
    const char* end;
    Cell limit, index;
    // Empty means that nothing is pushed before the loop end, as for (LOOP) and (NEXT).
    std::optional<Cell> step;
    bool continues;
    Cell index_after;
};

// (+LOOP) ends when the step carries index - limit across the line between -1 and 0, in either
// direction: -10 plus 100 crosses it, while 1 plus -1 only reaches 0. The (LOOP-DOWN) cases follow
// another rule, going on while index - limit, taken unsigned, exceeds the step: distance 4 with
// step 3 continues at 1, distance 3 ends.
TEST(Flow, LoopEndsDecideAtTheBoundaries) {
    const StepCase cases[] = {
        {"(LOOP)", 5, 5, std::nullopt, true, 6},            // limit = start: 2^32 turns, so it goes on
        {"(LOOP)", 5, 4, std::nullopt, false, 4},
        {"(LOOP)", INT_MIN, INT_MAX, std::nullopt, false, INT_MAX},
        {"(+LOOP)", 5, 5, 1, true, 6},
        {"(+LOOP)", 0, INT_MAX, 1, true, INT_MIN},          // index - limit = 2^31 - 1: the far boundary
        {"(+LOOP)", 0, -1, 1, false, -1},                   // index - limit = -1
        {"(+LOOP)", 0, -1, 0, true, -1},                    // a step of 0 never ends
        {"(+LOOP)", 0, 0, -1, false, 0},                    // down across limit - 1 / limit
        {"(+LOOP)", 0, 1, -1, true, 0},                     // reaching the limit from above goes on
        {"(+LOOP)", 0, -10, 100, false, -10},
        {"(+LOOP)", 0, 100, INT_MIN, false, 100},
        {"(+LOOP)", 0, -1, INT_MAX, false, -1},
        {"(+LOOP-SYM)", 0, 1, -1, false, 1},                // the limit is not an index downwards
        {"(+LOOP-SYM)", 0, 2, -1, true, 1},
        {"(+LOOP-SYM)", 0, -1, 1, false, -1},
        {"(+LOOP-SYM)", 0, -2, 1, true, -1},
        {"(+LOOP-SYM)", 0, 0, -1, true, -1},                // at the limit going down: far away
        {"(+LOOP-SYM)", 0, -1, 0, true, -1},
        {"(+LOOP-SYM)", 0, INT_MIN, -1, true, INT_MAX},     // -(-2^31) stays -2^31
        {"(LOOP-DOWN)", 5, 5, 1, false, 5},
        {"(LOOP-DOWN)", 5, 5, 0, false, 5},
        {"(LOOP-DOWN)", 5, 6, 0, true, 6},
        {"(LOOP-DOWN)", 0, 4, 3, true, 1},
        {"(LOOP-DOWN)", 0, 3, 3, false, 3},
        {"(LOOP-DOWN)", 0, 2, 3, false, 2},
        {"(LOOP-DOWN)", 0, -1, 1, true, -2},                // unsigned distance
        {"(NEXT)", 0, 0, std::nullopt, false, -1},          // decremented in place even at the end
        {"(NEXT)", 0, 1, std::nullopt, true, 0},
        {"(NEXT)", 0, -1, std::nullopt, true, -2},
    };
    for (const StepCase& c : cases) {
        for (bool lp_form : {false, true}) {
            Machine m;
            Code code(m);
            // (DO) makes no decision of its own, so it can set up any pair, even limit = index,
            // for any loop end, (NEXT) included.
            code << code.p("LIT") << c.limit << code.p("LIT") << c.index << code.p("(DO)");
            if (c.step) code << code.p("LIT") << *c.step;
            code << code.p((std::string(c.end) + (lp_form ? "-LP" : "")).c_str());
            // The loop end's branch goes forward here, to the code that pushes 1. That turns one
            // decision into a flag without running a loop.
            int again = code.slot();
            if (lp_form) code << 8;
            code << code.p("LIT") << 0 << code.p("BRANCH");
            int done = code.slot();
            code.resolve(again, code.here());
            code << code.p("LIT") << 1;
            code.resolve(done, code.here());
            code << code.p("I") << code.p("I'") << code.p("UNLOOP");
            Result r = m.run(code.cells);
            std::string what = std::string(c.end) + (lp_form ? "-LP" : "") + " limit " + std::to_string(c.limit) +
                               " index " + std::to_string(c.index);
            EXPECT_EQ(r.data, (Cells{c.continues ? 1 : 0, c.index_after, c.limit})) << what;
            EXPECT_EQ(lp_moved(m, r), lp_form && c.continues ? 8 : 0) << what;
        }
    }
}

struct EntryCase {
    const char* entry;
    Cell limit, start;
    // True when the entry falls through into the body, false when it follows its inline offset.
    bool enters;
};

// Signed and unsigned forms are told apart by pairs of mixed sign: with limit -1 and start 0,
// (?DO-UP) stays out, but (?DO-UP-U) enters because the limit reads as 2^32 - 1.
TEST(Flow, LoopEntriesPushThePairAndThenDecide) {
    const EntryCase cases[] = {
        {"(?DO)", 3, 3, false},       {"(?DO)", 3, 4, true},        {"(?DO)", 3, 2, true},
        {"(?DO-UP)", 0, -1, true},    {"(?DO-UP)", 0, 0, false},    {"(?DO-UP)", -1, 0, false},
        {"(?DO-UP-U)", 0, -1, false}, {"(?DO-UP-U)", -1, 0, true},  {"(?DO-UP-U)", 5, 5, false},
        {"(?DO-DOWN)", 0, 1, true},   {"(?DO-DOWN)", 1, -1, false}, {"(?DO-DOWN)", 2, 2, false},
        {"(?DO-DOWN-U)", 1, -1, true}, {"(?DO-DOWN-U)", -1, 1, false}, {"(?DO-DOWN-U)", 2, 2, false},
    };
    for (const EntryCase& c : cases) {
        Machine m;
        Code code(m);
        code << code.p("LIT") << c.limit << code.p("LIT") << c.start << code.p(c.entry);
        // The entry branches when the loop is not entered, so the code at its target pushes 0 and
        // the code right behind pushes 1.
        int skip = code.slot();
        code << code.p("LIT") << 1 << code.p("BRANCH");
        int join = code.slot();
        code.resolve(skip, code.here());
        code << code.p("LIT") << 0;
        code.resolve(join, code.here());
        code << code.p("I") << code.p("I'");  // the pair is there either way
        Result r = m.run(code.cells);
        std::string what = std::string(c.entry) + " " + std::to_string(c.limit) + " " + std::to_string(c.start);
        EXPECT_EQ(r.data, (Cells{c.enters ? 1 : 0, c.start, c.limit})) << what;
        // No UNLOOP is run here, so limit and index are still on the return stack: two cells.
        EXPECT_EQ(rp_depth(m, r), 2) << what;
    }
}

TEST(Flow, LoopIndicesOfNestedLoops) {
    Machine m;
    Code c(m);
    c << c.p("LIT") << 100 << c.p("LIT") << 1 << c.p("(DO)") << c.p("LIT") << 200 << c.p("LIT") << 2 << c.p("(DO)")
      << c.p("LIT") << 300 << c.p("LIT") << 3 << c.p("(DO)") << c.p("I") << c.p("I'") << c.p("J") << c.p("K")
      << c.p("UNLOOP") << c.p("UNLOOP") << c.p("UNLOOP");
    EXPECT_EQ(m.run(c.cells).data, (Cells{3, 300, 2, 1}));
    // (FOR) pushes a limit cell of 0.
    Code f(m);
    f << f.p("LIT") << 7 << f.p("(FOR)") << f.p("I") << f.p("I'") << f.p("UNLOOP");
    EXPECT_EQ(m.run(f.cells).data, (Cells{7, 0}));
}

TEST(Flow, IKeepsTheLastIndexUntilUnloop) {
    Machine m;
    Code c(m);
    c << c.p("LIT") << 3 << c.p("LIT") << 0 << c.p("(DO)");
    int body = c.here();
    // The body is empty: the branch offset in cell 6 leads back to (LOOP) in cell 5, which is -4.
    c << c.p("(LOOP)") << c.to(body) << c.p("I") << c.p("UNLOOP");
    Result r = m.run(c.cells);
    EXPECT_EQ(r.data, (Cells{2}));
    EXPECT_EQ(rp_depth(m, r), 0);
}

}  // namespace
}  // namespace test
