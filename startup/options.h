// Process-wide settings made by the engine options and read by the loader, the
// boot code and the signal set-up.
#pragma once

#include "vm/types.h"

namespace startup {

// Sizes in bytes; 0 = not given on the command line, take the image header's.
extern vm::Cell dictsize, dsize, rsize, fsize, lsize;
extern bool offset_image;      // image 224 bytes further in, ditc table 88 bytes
extern bool clear_dictionary;  // zero the dictionary beyond the image
extern bool die_on_signal;     // end the process on the thrown signals too
extern bool debug;             // print the start-up trace
extern vm::Cell pagesize;      // only printed in the trace
extern const char* progname;   // argv[0], prefix of fatal messages

}  // namespace startup
