// The shape of the primitive table `symbols`, derived from vm/primitives.def, so that
// no count, size or special entry is written out anywhere else:
//   0 .. routine_count - 1            the code-field routines
//   does_mark_entry                   0: no routine; its address is the does mark
//   first_primitive .. last_primitive the primitives
//   table_entries - 1                 0: the end of the table
#pragma once

#include <iterator>

#include "vm/types.h"

namespace vm {

namespace listed {
inline constexpr int routine_numbers[] = {
#define ROUTINE(number, ident, name, meaning) number,
#include "vm/primitives.def"
};
inline constexpr int primitive_numbers[] = {
#define PRIM(number, ident, name, effect, meaning) number,
#include "vm/primitives.def"
};

// Each list counts up by one from its first entry.
constexpr bool counts_up(const int* numbers, int count) {
    for (int i = 1; i < count; ++i)
        if (numbers[i] != numbers[0] + i) return false;
    return true;
}
}  // namespace listed

// Code-field routines by name, for the code that builds or recognises code fields.
enum Routine : int {
#define ROUTINE(number, ident, name, meaning) ident = number,
#include "vm/primitives.def"
};

constexpr int routine_count = static_cast<int>(std::size(listed::routine_numbers));
constexpr int primitive_count = static_cast<int>(std::size(listed::primitive_numbers));
constexpr int does_mark_entry = routine_count;
constexpr int first_primitive = listed::primitive_numbers[0];
constexpr int last_primitive = listed::primitive_numbers[primitive_count - 1];
constexpr int table_entries = last_primitive + 2;

static_assert(listed::routine_numbers[0] == 0 && listed::counts_up(listed::routine_numbers, routine_count),
              "vm/primitives.def must number the routines from 0 in order");
static_assert(first_primitive == does_mark_entry + 1 && listed::counts_up(listed::primitive_numbers, primitive_count),
              "vm/primitives.def must number the primitives in order from the entry after the does mark");

// The body of a word begins after its two-cell code field.
constexpr Cell body_offset = 2 * cell_size;
// Room that does-code keeps for its does mark in front of it (/DOES-MARK).
constexpr Cell does_mark_size = 2 * cell_size;

}  // namespace vm
