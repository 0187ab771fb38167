// Finding the image file: an explicit name with a '/', else the program's own
// directory, then the ';'-separated search path, then where it was installed.
#pragma once

#include <cstdio>

namespace startup {

// Opens the image or ends the process with a message naming name and path.
std::FILE* open_image_file(const char* name, const char* path);

}  // namespace startup
