// Turns the dumps of two runs of the same program into a relocatable image.
// The runs differ in where the image and the engine's table lie, so a cell is
// an address in the image when its two values differ by the distance between
// the two images, a code field or a primitive when each value is that entry
// in its own run's table, and data when both values are the same. Any other
// cell cannot be saved.
#pragma once

#include <string>
#include <vector>

#include "session_dump.h"
#include "target_image.h"

namespace mkimage {

// Fills image (a new TargetImage) from the two dumps. Returns false with one
// message per cell that cannot be saved, naming the word it lies in.
bool compare_dumps(const SessionDump& a, const SessionDump& b, TargetImage& image, std::vector<std::string>& errors);

}  // namespace mkimage
