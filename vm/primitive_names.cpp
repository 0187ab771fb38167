#include "vm/primitive_names.h"

#include <strings.h>

namespace vm {

const PrimitiveInfo primitive_infos[] = {
#define ROUTINE(number, ident, name) {number, #ident, name, "( -- )"},
#define PRIM(number, ident, name, effect) {number, #ident, name, effect},
#include "vm/primitives.def"
};

const int primitive_info_count = sizeof primitive_infos / sizeof primitive_infos[0];

const PrimitiveInfo* primitive_info(int number) {
    if (number < 0 || number > 326 || number == 7) return nullptr;
    return &primitive_infos[number < 7 ? number : number - 1];
}

const PrimitiveInfo* primitive_by_name(const char* name) {
    for (int i = 7; i < primitive_info_count; ++i)
        if (strcasecmp(primitive_infos[i].name, name) == 0) return &primitive_infos[i];
    return nullptr;
}

}  // namespace vm
