// Reading an image file into a fresh dictionary, relocating it against the
// running engine's primitive table, checking that it fits this engine, and
// allocating the four stacks. Every failure prints one line and ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "startup/image_reader.h"
#include "vm/types.h"

namespace startup {

// Loads the open image file (name as given, for messages) and returns the image
// address, which is also the address of its header.
vm::Cell* loader(std::FILE* file, const char* name);

// Replaces every marked cell of the image by what its relocation value stands for
// and stores the image address into header cell 0.
void relocate(vm::Cell* image, std::span<const vm::Byte> bitmap, vm::UCell size, vm::Cell* symbols);
// The fingerprint of this engine build, which a nonrelocatable image must carry.
vm::Cell checksum(vm::Cell* symbols);
// Takes the sizes the options left unset from the header as read from the file,
// and makes every size in effect usable: rounded up to a multiple of 8, the
// dictionary at least as large as the image.
void set_stack_sizes(const vm::Cell* header);
// Allocates padding + dict_bytes (+64) and reads the file's first bytes_to_read
// bytes to the aligned start + padding, which it returns.
vm::Byte* dict_alloc_read(ImageReader& in, std::uint64_t bytes_to_read, std::uint64_t dict_bytes, std::size_t padding);
// count bytes starting at a multiple of 8 (the block is 64 bytes larger); the
// trace line with --debug; perror and exit on failure.
void* verbose_malloc(std::size_t count);
void* my_alloc(std::size_t count);
// Writes the sizes in effect into the header and allocates the four stacks.
void alloc_stacks(vm::Cell* image);
// The description line of a format byte, on the standard error stream.
void print_sizes(vm::Byte format);

}  // namespace startup
