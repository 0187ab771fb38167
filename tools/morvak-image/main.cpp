// morvak-image: builds image files from source and describes them.
//   morvak-image build [--preamble TEXT] SRC... -o FILE.fi
//   morvak-image info FILE.fi
//   morvak-image save -o APP.fi [--entry WORD] [--script] [--engine NAME] [--] FILE...
//   morvak-image words
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cross_compiler.h"
#include "image_info.h"
#include "image_save.h"
#include "image_writer.h"

namespace {

// Status 2 marks a wrong command line; a build that fails gives 1.
int usage() {
    std::fprintf(stderr,
                 "Usage: morvak-image build [--preamble TEXT] SRC... -o FILE.fi\n"
                 "       morvak-image info FILE.fi\n"
                 "       morvak-image save -o APP.fi [--entry WORD] [--script] [--engine NAME] [--] FILE...\n"
                 "       morvak-image words\n");
    return 2;
}

// Compiles the sources in command-line order into one image. The output file is opened only after
// finish() has succeeded, so a compile error leaves an earlier output file as it was.
int build(int argc, char** argv) {
    std::vector<std::string> sources;
    std::string output, preamble;
    for (int i = 2; i < argc; ++i) {
        // If -o is given twice, the last one counts.
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc) output = argv[++i];
        else if (!std::strcmp(argv[i], "--preamble") && i + 1 < argc) preamble = std::string(argv[++i]) + "\n";
        else sources.push_back(argv[i]);
    }
    if (output.empty() || sources.empty()) return usage();
    mkimage::TargetImage image;
    mkimage::CrossCompiler compiler(image);
    try {
        // One compiler takes all the sources, so its state carries over from one file to the next.
        for (const auto& s : sources) compiler.compile_file(s);
        compiler.finish();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvak-image: %s\n", e.what());
        return 1;
    }
    // Warnings do not change the exit status.
    for (const auto& w : compiler.warnings()) std::fprintf(stderr, "morvak-image: warning: %s\n", w.c_str());
    return mkimage::write_image(output, image, preamble) ? 0 : 1;
}

// The builder's own words: name, the state they act in, stack effect and meaning.
int list_words() {
    using State = mkimage::CrossCompiler::State;
    // The image stays unused: the compiler's constructor needs one, and only its table of words is
    // read.
    mkimage::TargetImage image;
    const mkimage::CrossCompiler compiler(image);
    for (const auto& w : compiler.builtins()) {
        const char* state = w.state == State::interpret ? "interpret" : w.state == State::compile ? "compile" : "both";
        std::printf("%-18s %-9s %s\n", w.name.c_str(), state, w.effect.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "build")) return build(argc, argv);
    if (argc == 3 && !std::strcmp(argv[1], "info")) return mkimage::print_info(argv[2]);
    // Shifted by one, so that save() finds "save" in argv[0] and its options from argv[1] on.
    if (argc >= 2 && !std::strcmp(argv[1], "save")) return mkimage::save(argc - 1, argv + 1);
    if (argc == 2 && !std::strcmp(argv[1], "words")) return list_words();
    return usage();
}
