// Names and stack effects of the primitive table, for tools and diagnostics.
#pragma once

namespace vm {

struct PrimitiveInfo {
    int number;
    const char* ident;   // identifier in the engine source, e.g. FETCH
    const char* name;    // Forth name, e.g. "@"
    const char* effect;  // stack effect, e.g. "( a-addr -- x )"
};

// Entries 0-6 (routines) and 8-326 (primitives), in table order.
extern const PrimitiveInfo primitive_infos[];
extern const int primitive_info_count;

// The entry for a table number, or nullptr for 7 and numbers outside the table.
const PrimitiveInfo* primitive_info(int number);
// The entry of a primitive by its Forth name (case-insensitive), or nullptr.
const PrimitiveInfo* primitive_by_name(const char* name);

}  // namespace vm
