// `morvak-image info`: describes an image file and points out what looks wrong.
#pragma once

#include <string>

namespace mkimage {

// Prints the report on stdout; returns 0, or 1 when the file is no image.
int print_info(const std::string& path);

}  // namespace mkimage
