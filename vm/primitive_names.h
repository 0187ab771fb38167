// Names, stack effects and meanings of the primitive table, for tools and diagnostics.
#pragma once

#include "vm/table_layout.h"

namespace vm {

struct PrimitiveInfo {
    int number;
    const char* ident;   // identifier in the engine source, e.g. FETCH
    const char* name;    // Forth name, e.g. "@"
    const char* effect;  // stack effect, e.g. "( a-addr -- x )"
    const char* meaning; // what it does, e.g. "Fetch the cell at a-addr."
};

// The routines and the primitives, in table order (without the does-mark entry).
extern const PrimitiveInfo primitive_infos[];
extern const int primitive_info_count;

// The entry for a table number, or nullptr for the does-mark entry and numbers outside
// the table.
const PrimitiveInfo* primitive_info(int number);
// The entry of a primitive by its Forth name (case-insensitive), or nullptr.
const PrimitiveInfo* primitive_by_name(const char* name);

}  // namespace vm
