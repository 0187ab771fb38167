// Process-wide settings made by the engine options and read by the loader, the
// boot code and the signal set-up, and the parser that makes them.
#pragma once

#include "vm/types.h"

namespace startup {

// Sizes in bytes; 0 = not given on the command line, take the image header's.
extern vm::Cell dictsize, dsize, rsize, fsize, lsize;
extern bool offset_image;      // image 224 bytes further in (and the ditc table)
extern bool clear_dictionary;  // zero the dictionary beyond the image
extern bool die_on_signal;     // end the process on the thrown signals too
extern bool debug;             // print the start-up trace
extern const char* progname;   // argv[0], prefix of fatal messages

// The version both programs report.
inline constexpr const char* version = MORVAK_VERSION;

// The --help text; its one %s is argv[0].
extern const char usage_text[];

// Parses the engine options from argv[1] on into the globals above, *path and
// *imagename, and stops at the first word that belongs to the image. Afterwards
// optind is the index of the image's first argument.
void morvak_args(int argc, char** argv, const char** path, const char** imagename);

// Turns a size such as 64k into bytes; a number without a unit
// counts elements of element_size bytes. Ends the process on a bad unit or a size
// that does not fit in 32 bits.
vm::Cell convsize(const char* s, vm::Cell element_size);

}  // namespace startup
