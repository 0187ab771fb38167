// Reading an image file into a fresh dictionary, relocating it against the
// running engine's primitive table, checking that it fits this engine, and
// allocating the four stacks. Every failure prints one line and ends the process.
#pragma once

#include <cstdio>
#include <span>

#include "vm/types.h"

namespace startup {

// Loads the open image file (name as given, for messages) and returns the image
// address, which is also the address of its header.
vm::Cell* loader(std::FILE* file, const char* name);

// Replaces every marked cell of the image by what its relocation value stands for
// and stores the image address into header cell 0.
void relocate(vm::Cell* image, std::span<const vm::Byte> bitmap, vm::UCell size, vm::Cell* symbols);
// The same with the AVX2 instructions or without them; the first form uses them
// when the processor and the host have them, which avx2_usable tells.
void relocate(vm::Cell* image, std::span<const vm::Byte> bitmap, vm::UCell size, vm::Cell* symbols, bool avx2);
bool avx2_usable();
// The fingerprint of this engine build, which a nonrelocatable image must carry.
vm::Cell checksum(vm::Cell* symbols);

}  // namespace startup
