/*
 * Reads the image with bounds checks and lets even a pipe be read a second time. A regular file is
 * simply repositioned. For any other, read saves its bytes through keep, and after rewind it
 * serves those first, then continues from the stream.
 */
#include "startup/image_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace startup {

namespace {

// The length of a regular file, or -1 for any other file.
std::int64_t length_if_regular(std::FILE* file) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

}  // namespace

ImageReader::ImageReader(std::FILE* file) : file_(file), length_(length_if_regular(file)) {}

bool ImageReader::read(std::span<vm::Byte> dest, std::size_t offset, std::size_t count) {
    // Written as a subtraction because offset + count could wrap; with 10 bytes, offset 8 and
    // count 3, 3 > 2 is refused.
    if (offset > dest.size() || count > dest.size() - offset) return false;
    vm::Byte* to = dest.data() + offset;
    if (rewound_) {
        // One read may straddle the end of the kept bytes: with 100 kept, 90 replayed and 30
        // wanted, 10 come from memory and 20 from the file.
        std::size_t again = std::min(count, kept_size_ - replayed_);
        if (again > 0) std::memcpy(to, kept_ + replayed_, again);
        replayed_ += again;
        to += again;
        count -= again;
    }
    if (count == 0) return true;
    if (std::fread(to, 1, count, file_) != count) return false;
    return regular() || rewound_ || keep(to, count);
}

bool ImageReader::keep(const vm::Byte* bytes, std::size_t count) {
    if (count > SIZE_MAX - kept_size_) return false;
    std::size_t needed = kept_size_ + count;
    if (needed > kept_capacity_) {
        // Grown geometrically: the magic search reads a pipe in small steps,
        // and growing by each step would copy the kept bytes again every time.
        std::size_t capacity = std::max<std::size_t>(needed, kept_capacity_ <= SIZE_MAX / 2 ? kept_capacity_ * 2 : needed);
        capacity = std::max<std::size_t>(capacity, 4096);
        auto* grown = static_cast<vm::Byte*>(std::realloc(kept_, capacity));
        // A failed realloc leaves the old block valid, still held by kept_ for close to free.
        if (grown == nullptr) return false;
        kept_ = grown;
        kept_capacity_ = capacity;
    }
    std::memcpy(kept_ + kept_size_, bytes, count);
    kept_size_ = needed;
    return true;
}

bool ImageReader::rewind() {
    if (regular()) return fseeko(file_, 0, SEEK_SET) == 0;
    // Bytes read since the first rewind were not kept, so a second replay would have gaps.
    if (rewound_) return false;
    rewound_ = true;
    return true;
}

void ImageReader::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    std::free(kept_);
    kept_ = nullptr;
    kept_size_ = 0;
    kept_capacity_ = 0;
}

}  // namespace startup
