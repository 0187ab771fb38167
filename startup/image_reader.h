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
    explicit ImageReader(std::FILE* file);

    // Reads exactly count bytes into dest[offset, offset + count). False when the
    // range does not lie inside dest (nothing is read) or the file ends first.
    bool read(std::span<vm::Byte> dest, std::size_t offset, std::size_t count);
    // Reads the file again from its start. A file that is not a regular file (a
    // pipe, a device) cannot be read twice: it keeps what was read before the
    // first rewind and reads that again.
    bool rewind();
    // A regular file ends; any other file may not, so a search through it
    // must stop by itself.
    bool regular() const { return length_ >= 0; }
    // The length of a regular file in bytes when it was opened; 0 for any other.
    std::uint64_t regular_length() const { return length_ >= 0 ? static_cast<std::uint64_t>(length_) : 0; }
    // Closes the file and drops what was kept.
    void close();

private:
    // Keeps count more bytes read from a file that is not regular.
    bool keep(const vm::Byte* bytes, std::size_t count);

    std::FILE* file_;
    std::int64_t length_;  // -1: not a regular file
    bool rewound_ = false;
    // The bytes read so far from a file that is not regular, in a block of the
    // C heap (malloc, like every other block of the loader; close frees it).
    vm::Byte* kept_ = nullptr;
    std::size_t kept_size_ = 0;
    std::size_t kept_capacity_ = 0;
    std::size_t replayed_ = 0;  // how many of them have been read again
};

}  // namespace startup
