#include "startup/image_search.h"

#include <cstring>
#include <string>

#include "host/hoststring.h"
#include "startup/fatal.h"
#include "startup/options.h"

namespace startup {

std::size_t onlypath(const char* name) {
    std::size_t last = 0;
    for (std::size_t i = 1; name[i] != '\0'; ++i)
        if (name[i] == '/' || name[i] == '\\') last = i;
    return last;
}

std::FILE* openimage(const char* name) {
    const char* expanded = host::tilde_cstr(name, std::strlen(name), 1);
    if (expanded == nullptr) return nullptr;
    std::FILE* f = std::fopen(expanded, "rb");
    if (f != nullptr && debug) std::fprintf(stderr, "Opened image file: %s\n", expanded);
    return f;
}

std::FILE* checkimage(const char* dir, std::size_t len, const char* name) {
    // An empty element of the search path (";a", "a;;b") means the current directory.
    std::string candidate = len == 0 ? std::string(".") : std::string(dir, len);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    return openimage(candidate.c_str());
}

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
    }
    if (f == nullptr) {
        std::fprintf(stderr, "%s: cannot open image file %s in path %s for reading\n", progname, name, path);
        fatal(1);
    }
    return f;
}

}  // namespace startup
