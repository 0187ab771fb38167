// The inner interpreter and the state it shares with host code.
#pragma once

#include "vm/table_layout.h"
#include "vm/types.h"

namespace vm {

// Threading scheme of this build: 1 indirect (morvak), 2 double-indirect (morvak-ditc).
#if MORVAK_DITC
constexpr int threading_scheme = 2;
#else
constexpr int threading_scheme = 1;
#endif

// Runs threaded code from ip with the given stack pointers (each the address of its
// stack's top item) until HALT, and returns HALT's operand. With a null ip it touches
// nothing and returns the address of the primitive table `symbols` (building a new one
// in the double-indirect build, or returning 0 when there is no memory for it).
Cell engine(Cell* ip, Cell* sp, Cell* rp, Float* fp, Byte* lp);

// Read by the null-ip call of the double-indirect build: when set (the engine option
// that offsets the image sets it), the new table lies 88 bytes into its block.
extern bool offset_table;

// The user pointer every activation of engine starts with; UP! changes it.
extern Byte* UP;
// Data- and float-stack pointers published to host code by the stack-passing calls.
extern Cell* SP;
extern Float* FP;

// The table returned by the last null-ip call of engine (set by the loader).
Cell* primitive_table();

// What a code-field cell holds for a word executed by code-field routine k:
// the routine's code address (indirect) or the address of its table entry
// (double-indirect). The same value relocation stores for the values -2 to -8.
inline Cell code_field_value(Cell* symbols, int k) {
#if MORVAK_DITC
    return to_cell(&symbols[k]);
#else
    return symbols[k];
#endif
}

// The does mark of the double-indirect build: the address of the table's empty entry.
inline Cell does_mark(Cell* symbols) { return to_cell(&symbols[does_mark_entry]); }

// The execution token of primitive k: the address of its table entry, in both builds.
inline Cell primitive_xt(Cell* symbols, int k) { return to_cell(&symbols[k]); }

}  // namespace vm
