// Writes a finished image: preamble, magic chunk, image, relocation bitmap.
#pragma once

#include <string>

#include "target_image.h"

namespace mkimage {

// preamble is padded with line feeds to a multiple of 8 bytes. Returns false
// (and says why on stderr) when the file cannot be written.
bool write_image(const std::string& path, const TargetImage& image, std::string preamble);

}  // namespace mkimage
