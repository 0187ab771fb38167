// `morvak-image save`: a program loaded into the system image, saved as a
// relocatable image that starts without loading it again.
#pragma once

namespace mkimage {

// argv[0] is "save"; returns the exit status.
int save(int argc, char** argv);

}  // namespace mkimage
