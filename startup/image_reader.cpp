#include "startup/image_reader.h"

#include <sys/types.h>

namespace startup {

bool ImageReader::read(std::span<vm::Byte> dest, std::size_t offset, std::size_t count) {
    if (offset > dest.size() || count > dest.size() - offset) return false;
    if (count == 0) return true;
    return std::fread(dest.data() + offset, 1, count, file_) == count;
}

bool ImageReader::seek(std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
}

void ImageReader::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

}  // namespace startup
