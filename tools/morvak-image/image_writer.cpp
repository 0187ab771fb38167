/*
 * Writes the parts of an image file in sequence through one stdio stream. A part is tried only if
 * those before it succeeded, and one message at the end covers a failed write.
 */
#include "image_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mkimage {

bool write_image(const std::string& path, const TargetImage& image, std::string preamble) {
    while (preamble.size() % 8) preamble += '\n';
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "morvak-image: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const auto& bytes = image.bytes();
    const auto map = image.bitmap();
    bool ok = std::fwrite(preamble.data(), 1, preamble.size(), f) == preamble.size();
    ok = ok && std::fwrite(magic, 1, magic_length, f) == magic_length;
    ok = ok && std::fputc(format_byte, f) != EOF;
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = ok && std::fwrite(map.data(), 1, map.size(), f) == map.size();
    // fclose() stands first so that it runs even after a failed write; buffered bytes may meet a
    // full disk only here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::fprintf(stderr, "morvak-image: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return ok;
}

}  // namespace mkimage
