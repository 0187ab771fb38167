// The inner interpreter: one function, computed-goto dispatch.
//
// Every code-field routine and primitive is a label inside engine(); its body is
// a few lines that end with NEXT, a private copy of the dispatch, so that there is
// no central loop and each primitive has its own indirect jump (which is what lets
// the branch predictor learn the successors of each primitive). The bodies live in
// vm/prims/*.inc by group and are textually included below.
//
// Hot registers. These locals live in machine registers for the whole activation;
// the compiler allocates them (i386 has six usable registers):
//   ip   address of the next cell of threaded code
//   sp   address of the top data-stack item; that cell may be stale, because
//   tos  holds the top item itself. The second item is at sp[1] and is always in
//        memory. WRITE_BACK stores tos at sp, which makes the stack complete.
//   rp   address of the top return-stack cell
//   w    the execution token being executed (set by NEXT, EXECUTE, the deferred
//        routine); the code-field routines reach the body at w + 8
// fp, lp and up live in the frame: float primitives work on memory anyway.
#include "vm/engine.h"

#include <cstdlib>
#include <cstring>

#include "startup/options.h"
#include "vm/prims/groups.h"

namespace vm {

Byte* UP = nullptr;
Cell* SP = nullptr;
Float* FP = nullptr;

namespace {

// The primitive list must be dense and in numeric order, because the table is
// built from it by position.
constexpr int listed_numbers[] = {
#define ROUTINE(number, ident, name) number,
#define PRIM(number, ident, name, effect) number,
#include "vm/primitives.def"
};
constexpr bool list_is_dense() {
    int expect = 0;
    for (int n : listed_numbers) {
        if (expect == 7) ++expect;
        if (n != expect) return false;
        ++expect;
    }
    return expect == 327;
}
static_assert(list_is_dense(), "vm/primitives.def must list 0-6 and 8-326 in order");

Cell* current_table = nullptr;

}  // namespace

Cell* primitive_table() { return current_table; }

Cell engine(Cell* ip, Cell* sp, Cell* rp, Float* fp, Byte* lp) {
    // The labels of all routines and primitives, in table order.
    static void* const labels[table_entries] = {
#define ROUTINE(number, ident, name) &&L_##ident,
#include "vm/primitives.def"
        nullptr,  // entry 7: no routine
#define PRIM(number, ident, name, effect) &&L_##ident,
#include "vm/primitives.def"
        nullptr,  // end mark
    };

    if (ip == nullptr) {
#if MORVAK_DITC
        // symbols[k] for k >= 8 points at labels[k]; the does mark is &symbols[7].
        Byte* block = static_cast<Byte*>(std::malloc(1400));
        if (block == nullptr) std::abort();
        Cell* table = reinterpret_cast<Cell*>(block + (startup::offset_image ? 88 : 0));
        for (int k = 0; k < 8; ++k) table[k] = to_cell(labels[k]);
        int k = first_primitive;
        for (; labels[k] != nullptr; ++k) table[k] = to_cell(&labels[k]);
        table[k] = 0;
        current_table = table;
#else
        current_table = reinterpret_cast<Cell*>(const_cast<void**>(labels));
#endif
        return to_cell(current_table);
    }

    Cell* symbols = current_table;
    Byte* up = UP;
    Cell tos = *sp;
    Cell* w;
    (void)symbols;

// Jump to the code of the word whose execution token is in w.
#if MORVAK_DITC
#define DISPATCH() goto **reinterpret_cast<void***>(*w)
#else
#define DISPATCH() goto *reinterpret_cast<void**>(w)[0]
#endif
// Fetch the next execution token and run it; the end of every routine and primitive.
#define NEXT do { w = reinterpret_cast<Cell*>(*ip++); DISPATCH(); } while (0)
// The label of a routine or primitive.
#define CODE(ident) L_##ident:
// Make the data stack complete in memory (the top item at sp).
#define WRITE_BACK() (*sp = tos)
// Push x: the old top goes to memory, x becomes the new top.
#define PUSH(x) do { Cell pushed_ = (x); *sp-- = tos; tos = pushed_; } while (0)
// Drop the top item; the second becomes the new top.
#define POP() (tos = *++sp)
// Branch by the offset in the cell at ip (relative to that cell).
#define BRANCH_AT_IP() (ip = reinterpret_cast<Cell*>(reinterpret_cast<Byte*>(ip) + *ip))
// Publish the stacks to host code and take them back afterwards (host calls that
// see the stacks through SP and FP).
#define PUBLISH_STACKS() (WRITE_BACK(), SP = sp, FP = fp)
#define RELOAD_STACKS() (sp = SP, fp = FP, tos = *sp)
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

#undef DISPATCH
#undef NEXT
#undef CODE
#undef WRITE_BACK
#undef PUSH
#undef POP
#undef BRANCH_AT_IP
#undef PUBLISH_STACKS
#undef RELOAD_STACKS
#undef UNIMPLEMENTED
}

}  // namespace vm
