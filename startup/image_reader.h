// The loader's only way into the image file. Every read names the buffer it may
// fill, so no read can land outside it, and reports whether the file held all
// the bytes asked for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "vm/types.h"

namespace startup {

class ImageReader {
public:
    explicit ImageReader(std::FILE* file) : file_(file) {}

    // Reads exactly count bytes into dest[offset, offset + count). False when the
    // range does not lie inside dest (nothing is read) or the file ends first.
    bool read(std::span<vm::Byte> dest, std::size_t offset, std::size_t count);
    // Moves the read position to the given offset from the start of the file.
    bool seek(std::uint64_t position);
    void close();

private:
    std::FILE* file_;
};

}  // namespace startup
