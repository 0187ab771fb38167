// Finding the image file: an explicit name with a '/', else the program's own
// directory, then the ';'-separated search path, then where it was installed.
#pragma once

#include <cstddef>
#include <cstdio>

namespace startup {

// Opens the image or ends the process with a message naming name and path.
std::FILE* open_image_file(const char* name, const char* path);
// Tries directory/name; the directory is len characters, not terminated. An empty
// directory stands for the current one.
std::FILE* checkimage(const char* dir, std::size_t len, const char* name);
// Opens a file name (with ~ expanded) for binary reading; nullptr if it fails.
std::FILE* openimage(const char* name);
// Length of the directory part of a file name: the position of its last '/' or
// '\', 0 if there is none (a separator at position 0 does not count).
std::size_t onlypath(const char* name);

}  // namespace startup
