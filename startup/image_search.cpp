#include "startup/image_search.h"

#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "host/hoststring.h"
#include "startup/fatal.h"
#include "startup/options.h"

namespace startup {

namespace {

// Length of the directory part of a file name: the position of its last '/' or
// '\', 0 if there is none (a separator at position 0 does not count).
std::size_t onlypath(const char* name) {
    std::size_t last = 0;
    for (std::size_t i = 1; name[i] != '\0'; ++i)
        if (name[i] == '/' || name[i] == '\\') last = i;
    return last;
}

// Opens a file name (with ~ expanded) for binary reading; nullptr if it fails.
std::FILE* openimage(const char* name) {
    const char* expanded = host::tilde_cstr(name, std::strlen(name), 1);
    if (expanded == nullptr) return nullptr;
    std::FILE* f = std::fopen(expanded, "rb");
    if (f != nullptr && debug) std::fprintf(stderr, "Opened image file: %s\n", expanded);
    return f;
}

// Tries directory/name; the directory is len characters, not terminated. An empty
// directory stands for the current one.
std::FILE* checkimage(const char* dir, std::size_t len, const char* name) {
    // An empty element of the search path (";a", "a;;b") means the current directory.
    std::string candidate = len == 0 ? std::string(".") : std::string(dir, len);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    return openimage(candidate.c_str());
}

// The directory of the running program with links resolved, so that a program
// started by name from PATH or through a link finds the image installed with it;
// empty when the host cannot tell.
std::string real_program_directory() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof buffer) return {};
    std::string exe(buffer, static_cast<std::size_t>(n));
    std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

// After the program's directory as it was called and the search path: beside the
// real program, in the data directory relative to it (an installation moved as a
// whole), then in the data directory it was installed for.
std::FILE* open_installed_image(const char* name) {
    std::string here = real_program_directory();
    std::FILE* f = nullptr;
    if (!here.empty()) {
        f = checkimage(here.data(), here.size(), name);
        std::string data = here + MORVAK_BINDIR_TO_DATADIR;
        if (f == nullptr) f = checkimage(data.data(), data.size(), name);
    }
    if (f == nullptr) f = checkimage(MORVAK_DATADIR, std::strlen(MORVAK_DATADIR), name);
    return f;
}

}  // namespace

std::FILE* open_image_file(const char* name, const char* path) {
    std::FILE* f = nullptr;
    if (std::strchr(name, '/') != nullptr) {
        f = openimage(name);
    } else {
        if (std::size_t dirlen = onlypath(progname); dirlen > 0) f = checkimage(progname, dirlen, name);
        for (const char* rest = path; f == nullptr && *rest != '\0';) {
            const char* sep = std::strchr(rest, ';');
            std::size_t len = sep != nullptr ? static_cast<std::size_t>(sep - rest) : std::strlen(rest);
            f = checkimage(rest, len, name);
            rest += len;
            if (*rest == ';') ++rest;
        }
        if (f == nullptr) f = open_installed_image(name);
    }
    if (f == nullptr) fail(1, "cannot open image file %s in path %s for reading\n", name, path);
    return f;
}

}  // namespace startup
