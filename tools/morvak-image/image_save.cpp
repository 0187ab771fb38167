#include "image_save.h"

#include <sys/personality.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dump_compare.h"
#include "image_writer.h"
#include "session_dump.h"
#include "session_runs.h"

namespace mkimage {

namespace {

// The first line of a script image: the engine found on PATH loads the file
// itself and hands every argument after it to the image.
constexpr const char* script_line = "#!/usr/bin/env -S morvak --appl-image\n";
constexpr std::size_t max_reported = 20;

struct SaveOptions {
    std::string output;
    std::string entry;
    std::string engine = "morvak";
    bool script = false;
    std::vector<std::string> files;
};

int usage() {
    std::fprintf(stderr,
                 "Usage: morvak-image save -o APP.fi [--entry WORD] [--script] [--engine morvak|morvak-ditc] "
                 "[--] FILE...\n");
    return 2;
}

bool parse(int argc, char** argv, SaveOptions& o) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "-o" && has_value) o.output = argv[++i];
        else if (a == "--entry" && has_value) o.entry = argv[++i];
        else if (a == "--engine" && has_value) o.engine = argv[++i];
        else if (a == "--script") o.script = true;
        else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "morvak-image: unknown option %s\n", a.c_str());
            return false;
        }
        else break;
    }
    for (; i < argc; ++i) o.files.push_back(argv[i]);
    return !o.output.empty() && !o.files.empty();
}

// A Forth name: no white space, at most 31 characters.
bool valid_word(const std::string& w) {
    if (w.empty() || w.size() > 31) return false;
    for (unsigned char c : w)
        if (c <= ' ') return false;
    return true;
}

// Without address-space randomisation (for the whole host, or for this
// process and so its children) an address in a library that the program
// keeps reads the same in every run and cannot be told from data.
void warn_without_randomisation() {
    std::ifstream in("/proc/sys/kernel/randomize_va_space");
    int level = 2;
    const bool off_here = (personality(0xffffffff) & ADDR_NO_RANDOMIZE) != 0;
    if (off_here || (in >> level && level == 0))
        std::fprintf(stderr, "morvak-image: warning: address-space randomisation is off, so addresses in "
                             "libraries that the program keeps cannot be found\n");
}

// A directory for the dumps, removed again by its destructor.
struct DumpDirectory {
    std::string path;
    DumpDirectory() {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = (tmp && *tmp && !std::strchr(tmp, '"')) ? tmp : "/tmp";
        std::string pattern = base + "/morvak-save-XXXXXX";
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~DumpDirectory() {
        if (path.empty()) return;
        for (const std::string& dump : dumps()) std::remove(dump.c_str());
        rmdir(path.c_str());
    }
    // One for each run of the program. The host places a library or a mapping at
    // one of a few hundred places in a 32-bit address space, so two runs now and
    // then agree on one; a host address that a third run moves again is found.
    std::vector<std::string> dumps() const { return {path + "/a.dump", path + "/b.dump", path + "/c.dump"}; }
};

bool make_executable(const std::string& path) {
    const mode_t mask = umask(0);
    umask(mask);
    return chmod(path.c_str(), 0777 & ~mask) == 0;
}

}  // namespace

int save(int argc, char** argv) {
    SaveOptions o;
    if (!parse(argc, argv, o)) return usage();
    if (o.engine != "morvak" && o.engine != "morvak-ditc") {
        std::fprintf(stderr, "morvak-image: unknown engine %s\n", o.engine.c_str());
        return usage();
    }
    if (!o.entry.empty() && !valid_word(o.entry)) {
        std::fprintf(stderr, "morvak-image: %s is no word name\n", o.entry.c_str());
        return 2;
    }
    SessionRequest request{engine_beside_me(o.engine), o.files, o.entry};
    if (request.engine.empty()) {
        std::fprintf(stderr, "morvak-image: no %s beside morvak-image\n", o.engine.c_str());
        return 1;
    }
    DumpDirectory dir;
    if (dir.path.empty()) {
        std::perror("morvak-image: cannot make a directory for the dumps");
        return 1;
    }
    warn_without_randomisation();
    const std::vector<std::string> paths = dir.dumps();
    if (!run_sessions(request, paths)) return 1;

    SessionDump a, b, c;
    std::string error;
    if (!read_dump(paths[0], a, error) || !read_dump(paths[1], b, error) || !read_dump(paths[2], c, error)) {
        std::fprintf(stderr, "morvak-image: %s; nothing saved\n", error.c_str());
        return 1;
    }
    TargetImage image, again;
    std::vector<std::string> errors;
    if (!compare_dumps(a, b, image, errors) || !compare_dumps(a, c, again, errors)) {
        for (std::size_t i = 0; i < errors.size() && i < max_reported; ++i)
            std::fprintf(stderr, "morvak-image: %s\n", errors[i].c_str());
        if (errors.size() > max_reported)
            std::fprintf(stderr, "morvak-image: ... and %zu more cells\n", errors.size() - max_reported);
        std::fprintf(stderr, "morvak-image: nothing saved\n");
        return 1;
    }
    if (!write_image(o.output, image, o.script ? script_line : "")) return 1;
    if (o.script && !make_executable(o.output)) {
        std::perror(("morvak-image: cannot make " + o.output + " executable").c_str());
        return 1;
    }
    return 0;
}

}  // namespace mkimage
