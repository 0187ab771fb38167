// Foreign calls: threaded code calling functions of this test program through
// CALL-HOST, CALL-HOST-SP, CALLn and FCALLn.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <string>
#include <utility>

#include "support/machine.h"
#include "vm/ffi.h"

namespace {

using test::Machine;
using vm::Cell;
using vm::Float;

// Turns a function's address into the literal that the call primitives take from the data stack.
// The address has to fit in a cell, since the cast drops any higher bits.
template <typename F>
Cell fn_cell(F* f) { return static_cast<Cell>(reinterpret_cast<std::uintptr_t>(f)); }

// Host functions with a cell or double result.
Cell difference(Cell a, Cell b) { return a - b; }
Cell forty_two() { return 42; }
Float two_and_a_half() { return 2.5; }
// The cast comes before the division, so -3 and 4 give -0.75 and not the integer quotient 0.
Float ratio(Cell a, Cell b) { return static_cast<Float>(a) / b; }
// Each argument gets a decimal place of its own: 1 2 3 4 gives 1234.25, and any two swapped
// arguments would change the digits.
Float weighted(Cell a, Cell b, Cell c, Cell d) { return a * 1000.0 + b * 100.0 + c * 10.0 + d + 0.25; }

// Recorders of every arity: they keep their arguments in order and return a
// value that tells the arity.
std::vector<Cell> seen;
// With no arguments the braces are empty and seen is cleared. The result for six arguments is
// 1006.
template <typename... Args>
Cell record(Args... args) { seen = {args...}; return 1000 + static_cast<Cell>(sizeof...(Args)); }
// The half is exact in binary, so results such as 3.5 for three arguments can be compared for
// equality.
template <typename... Args>
Float record_float(Args... args) { seen = {args...}; return 0.5 + static_cast<Float>(sizeof...(Args)); }
// Ignores its number and is Cell for each one, so that expanding it over a list of n indices
// yields n Cell parameters.
template <std::size_t>
using Arg = Cell;
template <std::size_t... I>
Cell recorder(std::index_sequence<I...>) { return fn_cell(&record<Arg<I>...>); }
template <std::size_t... I>
Cell float_recorder(std::index_sequence<I...>) { return fn_cell(&record_float<Arg<I>...>); }

// Ties the names of a CALLn and an FCALLn primitive to host functions that take exactly n cells.
// The names are looked up later, in each test's own machine.
struct ArityCase {
    const char* call;
    const char* fcall;
    int n;
    Cell cell_fn;
    Cell float_fn;
};
template <std::size_t n>
ArityCase arity(const char* call, const char* fcall) {
    return {call, fcall, static_cast<int>(n), recorder(std::make_index_sequence<n>{}),
            float_recorder(std::make_index_sequence<n>{})};
}
const ArityCase arity_cases[] = {
    arity<0>("CALL0", "FCALL0"), arity<1>("CALL1", "FCALL1"), arity<2>("CALL2", "FCALL2"),
    arity<3>("CALL3", "FCALL3"), arity<4>("CALL4", "FCALL4"), arity<5>("CALL5", "FCALL5"),
    arity<6>("CALL6", "FCALL6"), arity<20>("CALL20", "FCALL20"),
};

// n distinct values, signs mixed, none a small index.
std::vector<Cell> distinct_values(int n) {
    std::vector<Cell> v;
    // Gives 1111, -2229, 3347 and so on, so a swapped, repeated or missing argument cannot go
    // unnoticed.
    for (int i = 0; i < n; ++i) v.push_back((i % 2 ? -1 : 1) * (1111 * (i + 1) + 7 * i));
    return v;
}

// Lies beneath the arguments. If a call removes too many cells or too few, the cells compared at
// the end no longer match.
constexpr Cell sentinel = 0x5a5a5a5a;

// The function address is on top and is taken off first; of the rest, 10 is the deeper cell and
// becomes a. The reverse order would give -7.
TEST(CallN, PassesTheDeepestCellAsTheFirstArgument) {
    Machine m;
    m.data_in = {sentinel, 10, 3};
    auto r = m.run({m.prim("LIT"), fn_cell(&difference), m.prim("CALL2")});
    EXPECT_EQ(r.data, std::vector<Cell>({sentinel, 7}));
}

// Only the function address is consumed here. The -1.0 already on the float stack shows that
// FCALL0 pushes its result instead of replacing the top.
TEST(CallN, ZeroArgumentResults) {
    Machine m;
    m.data_in = {sentinel};
    auto r = m.run({m.prim("LIT"), fn_cell(&forty_two), m.prim("CALL0")});
    EXPECT_EQ(r.data, std::vector<Cell>({sentinel, 42}));
    EXPECT_TRUE(r.floats.empty());

    Machine f;
    f.data_in = {sentinel};
    f.floats_in = {-1.0};
    auto rf = f.run({f.prim("LIT"), fn_cell(&two_and_a_half), f.prim("FCALL0")});
    EXPECT_EQ(rf.data, std::vector<Cell>({sentinel}));
    EXPECT_EQ(rf.floats, std::vector<Float>({-1.0, 2.5}));
}

TEST(CallN, EveryArityGetsItsCellsInOrder) {
    for (const ArityCase& c : arity_cases) {
        SCOPED_TRACE(c.call);
        std::vector<Cell> args = distinct_values(c.n);
        Machine m;
        m.data_in = {sentinel};
        m.data_in.insert(m.data_in.end(), args.begin(), args.end());
        // A value that no argument list contains. Without it, the case of arity 0 would pass even
        // if the function were never called, because its expected list is empty.
        seen = {-1};
        auto r = m.run({m.prim("LIT"), c.cell_fn, m.prim(c.call)});
        EXPECT_EQ(seen, args);
        EXPECT_EQ(r.data, std::vector<Cell>({sentinel, 1000 + c.n}));
        EXPECT_TRUE(r.floats.empty());
    }
}

// The result goes to the float stack alone, so the sentinel has to be the only data cell left, and
// 7.0 has to stay below the new item.
TEST(FcallN, EveryArityGetsItsCellsInOrderAndPushesAFloat) {
    for (const ArityCase& c : arity_cases) {
        SCOPED_TRACE(c.fcall);
        std::vector<Cell> args = distinct_values(c.n);
        Machine m;
        m.data_in = {sentinel};
        m.data_in.insert(m.data_in.end(), args.begin(), args.end());
        m.floats_in = {7.0};
        seen = {-1};
        auto r = m.run({m.prim("LIT"), c.float_fn, m.prim(c.fcall)});
        EXPECT_EQ(seen, args);
        EXPECT_EQ(r.data, std::vector<Cell>({sentinel}));
        EXPECT_EQ(r.floats, std::vector<Float>({7.0, 0.5 + c.n}));
    }
}

TEST(FcallN, ComputesWithSeveralArguments) {
    struct Case { const char* prim; Cell fn; std::vector<Cell> args; Float result; };
    const Case cases[] = {
        {"FCALL2", fn_cell(&ratio), {10, 4}, 2.5},
        {"FCALL2", fn_cell(&ratio), {-3, 4}, -0.75},
        {"FCALL4", fn_cell(&weighted), {1, 2, 3, 4}, 1234.25},
    };
    for (const Case& c : cases) {
        Machine m;
        m.data_in = c.args;
        auto r = m.run({m.prim("LIT"), c.fn, m.prim(c.prim)});
        EXPECT_TRUE(r.data.empty());
        EXPECT_EQ(r.floats, std::vector<Float>({c.result}));
    }
}

// The operands are replaced by a single 0: sentinel 1 2 becomes sentinel 0.
TEST(DropZero, DropsItsOperandsAndPushesZero) {
    struct Case { const char* prim; std::vector<Cell> in; };
    const Case cases[] = {{"2DROP-0", {sentinel, 1, 2}}, {"3DROP-0", {sentinel, 1, 2, 3}}};
    for (const Case& c : cases) {
        Machine m;
        m.data_in = c.in;
        auto r = m.run({m.prim(c.prim)});
        EXPECT_EQ(r.data, std::vector<Cell>({sentinel, 0})) << c.prim;
    }
}

// CALL-HOST routines: they find the stacks at vm::SP and vm::FP.
Cell* published_sp;
Float* published_fp;
// Changes neither stack; it only copies both pointers so that the test can look at what was
// published during the call.
void do_nothing() { published_sp = vm::SP; published_fp = vm::FP; }
// The stack grows downwards: SP[0] is the top and SP[1] the item below. Raising SP by one drops a
// cell, and the sum then overwrites the remaining operand.
void add_two_cells() {
    Cell sum = vm::SP[0] + vm::SP[1];
    ++vm::SP;
    vm::SP[0] = sum;
}
void push_one() { *--vm::FP = 1.0; }

TEST(CallHost, RoutineThatDoesNothingLeavesTheStacks) {
    Machine m;
    m.data_in = {5, 6};
    m.floats_in = {1.5};
    auto r = m.run({m.prim("LIT"), fn_cell(&do_nothing), m.prim("CALL-HOST")});
    EXPECT_EQ(r.data, std::vector<Cell>({5, 6}));
    EXPECT_EQ(r.floats, std::vector<Float>({1.5}));
    // The top item was in memory at SP when the routine ran.
    EXPECT_EQ(published_sp[0], 6);
    // With 6 at index 0 and 5 here, the function address was already off the stack when the
    // routine started.
    EXPECT_EQ(published_sp[1], 5);
    EXPECT_EQ(published_fp[0], 1.5);
}

TEST(CallHost, RoutinesChangeTheStacksThroughSpAndFp) {
    Machine m;
    m.data_in = {9, 3, 4};
    auto r = m.run({m.prim("LIT"), fn_cell(&add_two_cells), m.prim("CALL-HOST")});
    EXPECT_EQ(r.data, std::vector<Cell>({9, 7}));

    Machine f;
    f.data_in = {9};
    f.floats_in = {2.0};
    auto rf = f.run({f.prim("LIT"), fn_cell(&push_one), f.prim("CALL-HOST")});
    EXPECT_EQ(rf.data, std::vector<Cell>({9}));
    EXPECT_EQ(rf.floats, std::vector<Float>({2.0, 1.0}));
}

// Nothing lies below the function address, so the call has to leave a depth of zero. A stray cell
// would show up beneath the 8.
TEST(CallHost, EmptyStackAroundTheCall) {
    Machine m;
    auto r = m.run({m.prim("LIT"), fn_cell(&do_nothing), m.prim("CALL-HOST"), m.prim("LIT"), 8});
    EXPECT_EQ(r.data, std::vector<Cell>({8}));
}

// CALL-HOST-SP routines: the stack pointer comes in and goes out as a value.
Float** seen_fp_address;
// Keeps the address it was given, which lets the test check that it is vm::FP itself and not a
// copy.
Cell* same_stack(Cell* sp, Float** fp) { seen_fp_address = fp; return sp; }
Cell* drop_one(Cell* sp, Float**) { return sp + 1; }
// The float stack is changed in place through fp, but sp is a local copy: the pushed 3 counts only
// because the new pointer is returned.
Cell* push_three_and_a_float(Cell* sp, Float** fp) {
    *--*fp = 3.0;
    *--sp = 3;
    return sp;
}

TEST(CallHostSp, ResultIsTheNewStackPointer) {
    struct Case { Cell fn; std::vector<Cell> data; std::vector<Float> floats; };
    const Case cases[] = {
        {fn_cell(&same_stack), {5, 6}, {1.5}},
        {fn_cell(&drop_one), {5}, {1.5}},
        {fn_cell(&push_three_and_a_float), {5, 6, 3}, {1.5, 3.0}},
    };
    for (const Case& c : cases) {
        Machine m;
        m.data_in = {5, 6};
        m.floats_in = {1.5};
        // A marker that the test never reads through. It has to survive the run unchanged.
        Cell* before = reinterpret_cast<Cell*>(0x1234);
        vm::SP = before;
        auto r = m.run({m.prim("LIT"), c.fn, m.prim("CALL-HOST-SP")});
        EXPECT_EQ(r.data, c.data);
        EXPECT_EQ(r.floats, c.floats);
        EXPECT_EQ(vm::SP, before) << "CALL-HOST-SP publishes no data-stack pointer";
    }
    // Set by the first case, whose routine is same_stack.
    EXPECT_EQ(seen_fp_address, &vm::FP);
}

// A fault inside host code: the host raises SIGSEGV with the faulting address,
// and the engine can be entered again afterwards, faulting again.
sigjmp_buf fault_return;
volatile void* fault_address;
// Leaves by a jump, because returning would execute the faulting load again. The signal number is
// not zero, so it can serve as the second result of sigsetjmp.
void on_fault(int sig, siginfo_t* info, void*) {
    fault_address = info->si_addr;
    siglongjmp(fault_return, sig);
}
// Points to volatile data so that the compiler has to perform the load.
volatile Cell* forbidden;
Cell read_forbidden() { return *forbidden; }

TEST(CallN, FaultInsideHostCodeRaisesSigsegv) {
    long page = sysconf(_SC_PAGESIZE);
    // A page without access rights makes the fault certain and its address known in advance.
    void* p = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    forbidden = static_cast<volatile Cell*>(p);
    struct sigaction action = {}, old = {};
    action.sa_sigaction = on_fault;
    // Needed for the handler with three arguments, which gets the fault address in info.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGSEGV, &action, &old), 0);

    Machine m;
    // Repeats the fault, since a signal mask or engine state spoiled by the first one would only
    // show in a later round.
    for (int round = 0; round < 3; ++round) {
        fault_address = nullptr;
        // Returns 0 at first and SIGSEGV after the jump. The 1 saves the signal mask: SIGSEGV is
        // blocked while its handler runs, and the jump has to unblock it for the next round.
        int sig = sigsetjmp(fault_return, 1);
        if (sig == 0) {
            m.data_in = {1, 2};
            m.run({m.prim("LIT"), fn_cell(&read_forbidden), m.prim("CALL0")});
            ADD_FAILURE() << "the call returned";
        } else {
            EXPECT_EQ(sig, SIGSEGV);
            EXPECT_EQ(fault_address, p);
        }
        // The engine runs normally after the fault, in the same machine.
        m.data_in = {10, 3};
        auto r = m.run({m.prim("LIT"), fn_cell(&difference), m.prim("CALL2")});
        EXPECT_EQ(r.data, std::vector<Cell>({7}));
    }
    // Puts the earlier handler back before the test ends, so later faults no longer jump into a
    // finished function.
    sigaction(SIGSEGV, &old, nullptr);
    munmap(p, page);
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGSEGV)) << "SIGSEGV left blocked";
}

}  // namespace
