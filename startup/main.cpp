// The life of the process: options, image, boot arguments, virtual machine.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/services.h"
#include "host/standard_streams.h"
#include "startup/boot.h"
#include "startup/exit_flush.h"
#include "startup/image_search.h"
#include "startup/loader.h"
#include "startup/options.h"
#include "vm/float_ops.h"

int main(int argc, char** argv) {
    host::hold_closed_standard_descriptors();
    vm::init_float_environment();
    const char* path = std::getenv("MORVAKPATH");
    if (path == nullptr) path = ".";
    const char* imagename = "morvak.fi";
    if (isatty(STDOUT_FILENO)) {
        std::fflush(stdout);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    startup::progname = argv[0];

    startup::morvak_args(argc, argv, &path, &imagename);
    startup::morvak_header = startup::loader(startup::open_image_file(imagename, path), imagename);

    // The image's argv is a window into ours that starts just before its first
    // argument, with the program name written into that entry.
    int first = optind;
    char** image_argv = &argv[first - 1];
    image_argv[0] = const_cast<char*>(startup::progname);
    int image_argc = argc - first + 1;

    // The search path for the image: ';' becomes a zero byte, one more ends it.
    std::size_t path_length = std::strlen(path);
    std::vector<char> path_copy(path, path + path_length + 1);
    for (char& c : path_copy)
        if (c == ';') c = '\0';

    const vm::Cell boot_args[4] = {image_argc, vm::to_cell(image_argv), static_cast<vm::Cell>(path_length),
                                   vm::to_cell(path_copy.data())};
    vm::Cell status = startup::go_forth(startup::morvak_header, 4, boot_args);
    status = startup::flush_at_exit(status);
    host::restore_terminal();
    return status;
}
