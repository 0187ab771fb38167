// The layout constants the builder gives the source it compiles: the byte
// offsets of the image header's cells, and the layout of name headers, word
// lists and their hash-chain nodes. They are the engine's own values; the
// source uses them by name instead of writing the numbers again.
#pragma once

#include <cstdint>
#include <string>

namespace mkimage {

// The value of the layout constant with this upper-case name, if there is one.
const std::int32_t* layout_constant(const std::string& name);

}  // namespace mkimage
