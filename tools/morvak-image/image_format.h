// The image format and the dictionary layout as the builder uses them: the
// engine's own constants (startup/image_format.h, vm/dictionary_layout.h),
// so that the two can never disagree, and the relocation token of each entry
// of the primitive table.
#pragma once

#include <cstdint>

#include "startup/image_format.h"
#include "vm/dictionary_layout.h"
#include "vm/table_layout.h"

namespace mkimage {

using namespace startup::image_format;
namespace layout = vm::layout;

inline constexpr std::int32_t header_size = static_cast<std::int32_t>(header_bytes);

// The relocation value of table entry k (code-field routine k, or the xt of
// primitive k), and back.
inline constexpr std::int32_t token_of(int table_entry) { return reloc_routine0 - table_entry; }
inline constexpr int entry_of(std::int32_t token) { return reloc_routine0 - token; }

}  // namespace mkimage
