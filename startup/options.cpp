// The engine options: getopt_long over the words before the image's own ones.
#include "startup/options.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "startup/fatal.h"

namespace startup {

const char usage_text[] =
    "Usage: %s [engine options] ['--'] [image arguments]\n"
    "Engine Options:\n"
    "  --appl-image FILE\t\t    equivalent to '--image-file=FILE --'\n"
    "  --clear-dictionary\t\t    Initialize the dictionary with 0 bytes\n"
    "  -d SIZE, --data-stack-size=SIZE   Specify data stack size\n"
    "  --debug\t\t\t    Print debugging information during startup\n"
    "  --die-on-signal\t\t    exit instead of CATCHing some signals\n"
    "  -f SIZE, --fp-stack-size=SIZE\t    Specify floating point stack size\n"
    "  -h, --help\t\t\t    Print this message and exit\n"
    "  -i FILE, --image-file=FILE\t    Use image FILE instead of `morvak.fi'\n"
    "  -l SIZE, --locals-stack-size=SIZE Specify locals stack size\n"
    "  -m SIZE, --dictionary-size=SIZE   Specify Forth dictionary size\n"
    "  --no-offset-im\t\t    Load image at normal position\n"
    "  --offset-image\t\t    Load image at a different position\n"
    "  -p PATH, --path=PATH\t\t    Search path for finding image and sources\n"
    "  -r SIZE, --return-stack-size=SIZE Specify return stack size\n"
    "  -v, --version\t\t\t    Print version and exit\n"
    "SIZE arguments consist of an integer followed by a unit. The unit can be\n"
    "  `b' (byte), `e' (element; default), `k' (KB), `M' (MB), `G' (GB) or `T' (TB).\n";

namespace {

// --appl-image has no short letter; any value outside the characters will do.
constexpr int appl_image_option = 256;

const struct option long_options[] = {
    {"appl-image", required_argument, nullptr, appl_image_option},
    {"image-file", required_argument, nullptr, 'i'},
    {"dictionary-size", required_argument, nullptr, 'm'},
    {"data-stack-size", required_argument, nullptr, 'd'},
    {"return-stack-size", required_argument, nullptr, 'r'},
    {"fp-stack-size", required_argument, nullptr, 'f'},
    {"locals-stack-size", required_argument, nullptr, 'l'},
    {"path", required_argument, nullptr, 'p'},
    {"version", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"offset-image", no_argument, nullptr, 'o'},
    {"no-offset-im", no_argument, nullptr, 'n'},
    {"clear-dictionary", no_argument, nullptr, 'c'},
    {"die-on-signal", no_argument, nullptr, 's'},
    {"debug", no_argument, nullptr, 'x'},
    {nullptr, 0, nullptr, 0},
};

// The index of the word that held the option the parser just returned. The
// parser moves optind past a word only when it has used up all of it, so in the
// middle of a cluster (-hx) optind still names that word.
int word_of_last_option(int optind_before) {
    return optind == optind_before ? optind : optind - 1;
}

[[noreturn]] void too_large(const char* shown) { fail(1, "size specification \"%s\" too large for this machine\n", shown); }

}  // namespace

vm::Cell convsize(const char* s, vm::Cell element_size) {
    char* end = nullptr;
    errno = 0;
    unsigned long n = std::strtoul(s, &end, 0);
    bool out_of_range = errno == ERANGE;
    const char* unit = end;
    std::uint64_t factor;
    if (std::strcmp(unit, "b") == 0) factor = 1;
    else if (std::strcmp(unit, "k") == 0) factor = 1024;
    else if (std::strcmp(unit, "M") == 0) factor = 1024 * 1024;
    else if (std::strcmp(unit, "G") == 0) factor = 1024 * 1024 * 1024;
    else if (std::strcmp(unit, "e") == 0 || *unit == '\0') factor = static_cast<std::uint64_t>(element_size);
    else if (std::strcmp(unit, "T") == 0) too_large(unit);
    else fail(1, "cannot grok size specification %s: invalid unit \"%s\"\n", s, unit);
    // A size is a cell: a product beyond 32 bits is refused rather than wrapped.
    std::uint64_t bytes = static_cast<std::uint64_t>(n) * factor;
    if (out_of_range || bytes > UINT32_MAX) too_large(s);
    return static_cast<vm::Cell>(static_cast<vm::UCell>(bytes));
}

void morvak_args(int argc, char** argv, const char** path, const char** imagename) {
    opterr = 0;
    for (;;) {
        int before = optind;
        int c = getopt_long(argc, argv, "+i:m:d:r:f:l:p:vhoncsx", long_options, nullptr);
        switch (c) {
        case -1: return;
        case appl_image_option: *imagename = optarg; return;
        case 'i': *imagename = optarg; break;
        case 'm': dictsize = convsize(optarg, vm::cell_size); break;
        case 'd': dsize = convsize(optarg, vm::cell_size); break;
        case 'r': rsize = convsize(optarg, vm::cell_size); break;
        case 'f': fsize = convsize(optarg, vm::float_size); break;
        case 'l': lsize = convsize(optarg, vm::cell_size); break;
        case 'p': *path = optarg; break;
        case 'o': offset_image = true; break;
        case 'n': offset_image = false; break;
        case 'c': clear_dictionary = true; break;
        case 's': die_on_signal = true; break;
        case 'x': debug = true; break;
        case 'v':
            std::fprintf(stderr, "morvak %s\n", version);
            fatal(0);
        case 'h':
            // The image sees the help option too, so it can print its own help.
            std::fprintf(stderr, usage_text, argv[0]);
            optind = word_of_last_option(before);
            return;
        default:
            // Unknown or incomplete: that word and the rest belong to the image.
            optind = word_of_last_option(before);
            return;
        }
    }
}

}  // namespace startup
