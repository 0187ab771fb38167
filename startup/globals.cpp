/*
 * Holds the settings the start-up code shares; a size left 0 is taken from the image header.
 */
#include "startup/boot.h"
#include "startup/options.h"

namespace startup {

vm::Cell dictsize = 0, dsize = 0, rsize = 0, fsize = 0, lsize = 0;
bool offset_image = false;
bool clear_dictionary = false;
bool die_on_signal = false;
bool debug = false;
const char* progname = "morvak";
vm::Cell* morvak_header = nullptr;

}  // namespace startup
