/*
 * Expands vm/primitives.def into one descriptive table and finds its rows by table number or Forth
 * name.
 */
#include "vm/primitive_names.h"

#include <strings.h>

namespace vm {

const PrimitiveInfo primitive_infos[] = {
#define ROUTINE(number, ident, name, meaning) {number, #ident, name, "( -- )", meaning},
#define PRIM(number, ident, name, effect, meaning) {number, #ident, name, effect, meaning},
#include "vm/primitives.def"
};

const int primitive_info_count = sizeof primitive_infos / sizeof primitive_infos[0];

const PrimitiveInfo* primitive_info(int number) {
    if (number < 0 || number > last_primitive || number == does_mark_entry) return nullptr;
    // The does mark has no row, so later numbers shift down: first_primitive, routine_count + 1,
    // is at index routine_count.
    return &primitive_infos[number < does_mark_entry ? number : number - 1];
}

const PrimitiveInfo* primitive_by_name(const char* name) {
    // Starts past the routine rows, so a routine's name is not found; of equal names the first row
    // wins.
    for (int i = routine_count; i < primitive_info_count; ++i)
        if (strcasecmp(primitive_infos[i].name, name) == 0) return &primitive_infos[i];
    return nullptr;
}

}  // namespace vm
