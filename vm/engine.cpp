// The inner interpreter: one function, computed-goto dispatch.
//
// Every code-field routine and primitive is a label inside engine(); its body is
// a few lines that end with NEXT, a private copy of the dispatch, so that there is
// no central loop and each primitive has its own indirect jump (which is what lets
// the branch predictor learn the successors of each primitive). The bodies live in
// vm/prims/*.inc by group and are textually included below.
//
// Hot registers. ip, sp, rp and tos live in machine registers for the whole
// activation:
//   ip   address of the next cell of threaded code
//   sp   address of the top data-stack item; that cell may be stale, because
//   tos  holds the top item itself. The second item is at sp[1] and is always in
//        memory. WRITE_BACK stores tos at sp, which makes the stack complete.
//   rp   address of the top return-stack cell
//   w    the execution token being executed (set by NEXT, EXECUTE, the deferred
//        routine); the code-field routines reach the body at w + 8
// fp, lp and up live in the frame: float primitives work on memory anyway.
//
// On i386 with GCC, ip, sp, rp and tos are pinned to callee-saved registers (esi,
// edi, ebx, ebp), which survive the host calls that primitives make. Left to itself, the
// allocator gives every value one location for the whole function (all paths meet
// at the one factored dispatch) and, weighing static use counts, spills rp and tos
// to the frame: the double-cell primitives need register pairs, and the helpers
// that return a cell into tos pull it towards eax, which NEXT needs. The engine is
// compiled with -fno-plt, because a call through the PLT loads the GOT address
// into ebx. Sanitizer builds leave the choice to the compiler.
#include "vm/engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/dispatch_profile.h"
#include "vm/prims/groups.h"

namespace vm {

Byte* UP = nullptr;
Cell* SP = nullptr;
Float* FP = nullptr;
bool offset_table = false;

namespace {

// With offset_table set the double-indirect table starts this far into its block,
// which holds the table either way.
constexpr int table_offset_bytes = 88;
constexpr std::size_t table_block_bytes = table_offset_bytes + table_entries * sizeof(Cell);

// Both tables that NEXT reads start a page. The tops of the stacks lie at the
// ends of their pages, and a load whose address shares its low twelve bits with
// a store still in flight waits for that store (4K aliasing): with a table entry
// of a hot primitive in the last bytes of a page, every push and every loop
// index update would stall the next dispatch (bubble ran half again as long).
constexpr std::size_t table_alignment = 4096;
static_assert(table_block_bytes <= table_alignment, "the table block must fit in one page");

Cell* current_table = nullptr;

#if MORVAK_COUNT
// The counting build (bench/run builds it) counts every dispatch, that is every
// routine and primitive executed, and reports the total when the process ends.
unsigned long long executed_primitives = 0;
struct ExecutedReport {
    ~ExecutedReport() { std::fprintf(stderr, "executed primitives: %llu\n", executed_primitives); }
} executed_report;
#if MORVAK_COUNT >= 2
// The profiling build also records which primitives follow each other.
#define COUNT_DISPATCH(code) (++executed_primitives, profile_dispatch(code))
#else
#define COUNT_DISPATCH(code) (++executed_primitives)
#endif
#else
#define COUNT_DISPATCH(code) ((void)0)
#endif

}  // namespace

Cell* primitive_table() { return current_table; }

Cell engine(Cell* ip_arg, Cell* sp_arg, Cell* rp_arg, Float* fp, Byte* lp) {
    // The labels of all routines and primitives, in table order.
    alignas(table_alignment) static void* const labels[table_entries] = {
#define ROUTINE(number, ident, name, meaning) &&L_##ident,
#include "vm/primitives.def"
        nullptr,  // the does-mark entry: no routine
#define PRIM(number, ident, name, effect, meaning) &&L_##ident,
#include "vm/primitives.def"
        nullptr,  // end mark
    };

    if (ip_arg == nullptr) {
#if MORVAK_COUNT >= 2
        profile_labels(labels, table_entries);
#endif
#if MORVAK_DITC
        // symbols[k] for a primitive k points at labels[k]; the routine entries and
        // the does-mark entry are copies.
        Byte* block = static_cast<Byte*>(std::aligned_alloc(table_alignment, table_alignment));
        if (block == nullptr) return 0;
        Cell* table = reinterpret_cast<Cell*>(block + (offset_table ? table_offset_bytes : 0));
        for (int k = 0; k < first_primitive; ++k) table[k] = to_cell(labels[k]);
        int k = first_primitive;
        for (; labels[k] != nullptr; ++k) table[k] = to_cell(&labels[k]);
        table[k] = 0;
        current_table = table;
#else
        current_table = reinterpret_cast<Cell*>(const_cast<void**>(labels));
#endif
        return to_cell(current_table);
    }

#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
    register Cell* ip asm("esi") = ip_arg;
    register Cell* sp asm("edi") = sp_arg;
    register Cell* rp asm("ebx") = rp_arg;
    register Cell tos asm("ebp") = *sp;
#else
    Cell* ip = ip_arg;
    Cell* sp = sp_arg;
    Cell* rp = rp_arg;
    Cell tos = *sp;
#endif
    Cell* symbols = current_table;
    Byte* up = UP;
    Cell* w;
    (void)symbols;

// Jump to the code of the word whose execution token is in w.
#if MORVAK_DITC
#define DISPATCH() do { COUNT_DISPATCH(**reinterpret_cast<void***>(*w)); goto **reinterpret_cast<void***>(*w); } while (0)
#else
#define DISPATCH() do { COUNT_DISPATCH(reinterpret_cast<void**>(w)[0]); goto *reinterpret_cast<void**>(w)[0]; } while (0)
#endif
// Fetch the next execution token and run it; the end of every routine and primitive.
// Stack and instruction pointers are read at an offset and moved afterwards: with
// pinned registers GCC copies a pointer before a post-increment (*ip++), which
// costs an instruction.
#define NEXT do { w = reinterpret_cast<Cell*>(ip[0]); ip += 1; DISPATCH(); } while (0)
// The label of a routine or primitive.
#define CODE(ident) L_##ident:
// Make the data stack complete in memory (the top item at sp).
#define WRITE_BACK() (*sp = tos)
// Push x: the old top goes to memory, x becomes the new top.
#define PUSH(x) do { Cell pushed_ = (x); sp[0] = tos; sp -= 1; tos = pushed_; } while (0)
// Drop the top item; the second becomes the new top.
#define POP() (tos = sp[1], sp += 1)
// n cells or n floats in address units, wrapping like CELLS.
#define CELLS_OF(n) static_cast<Cell>(static_cast<UCell>(n) << 2)
#define FLOATS_OF(n) static_cast<Cell>(static_cast<UCell>(n) << 3)
// Branch by the offset in the cell at ip (relative to that cell).
#define BRANCH_AT_IP() (ip = reinterpret_cast<Cell*>(reinterpret_cast<Byte*>(ip) + *ip))
// Publish the stacks to host code and take them back afterwards (host calls that
// see the stacks through SP and FP).
#define PUBLISH_STACKS() (WRITE_BACK(), SP = sp, FP = fp)
#define RELOAD_STACKS() (sp = SP, fp = FP, tos = *sp)
// A call into host code (the C library, the host services, foreign code). An
// asynchronous signal that arrives meanwhile is noted and thrown once the call
// is back, so that no host state is left half updated (host/safe_points.h);
// Forth code needs no mark, a signal jumps out of it at once.
#define HOST(...) do { host::enter_host_call(); __VA_ARGS__; host::leave_host_call(); } while (0)
// Placeholder of a primitive whose body is not written yet; never shipped.
#define UNIMPLEMENTED() std::abort()

    NEXT;

#include "vm/prims/routines.inc"
#include "vm/prims/flow.inc"
#include "vm/prims/stack.inc"
#include "vm/prims/arith.inc"
#include "vm/prims/string.inc"
#include "vm/prims/locals.inc"
#include "vm/prims/float.inc"
#include "vm/prims/host.inc"
#include "vm/prims/file.inc"
#include "vm/prims/ffi.inc"
#include "vm/prims/fused.inc"
#include "vm/prims/fused_float.inc"

#undef DISPATCH
#undef NEXT
#undef CODE
#undef WRITE_BACK
#undef PUSH
#undef POP
#undef CELLS_OF
#undef FLOATS_OF
#undef BRANCH_AT_IP
#undef PUBLISH_STACKS
#undef RELOAD_STACKS
#undef HOST
#undef UNIMPLEMENTED
#undef COUNT_DISPATCH
}

}  // namespace vm
