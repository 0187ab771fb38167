// Shared pieces of the start-up tests: the program under test (morvak for the
// -itc test binary, morvak-ditc for the -ditc one), a scratch directory, and small
// probe images that report one byte of what they see through their HALT status.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace test {

inline std::string program() { return MORVAK_PROGRAM; }
inline bool ditc() { return MORVAK_DITC != 0; }

// The status an in-image check sequence ends with when every check passed.
inline constexpr int all_passed = 100;

// A launch of the program under test as "pn", with the scratch directory as its
// working directory and no MORVAKPATH unless a test sets one.
inline Launch launch(const TempDir& dir, std::vector<std::string> args) {
    Launch l;
    l.program = program();
    l.argv0 = "pn";
    l.args = std::move(args);
    l.cwd = dir.path();
    l.env["MORVAKPATH"] = std::nullopt;
    l.env["MALLOC_PERTURB_"] = std::nullopt;
    return l;
}

// Writes the image to dir/img.fi and runs it with -i and then args.
inline Launch image_launch(const TempDir& dir, const ImageWriter& w, std::vector<std::string> args = {},
                           const ImageWriter::FileLayout& layout = {}) {
    w.save(dir.file("img.fi"), layout);
    std::vector<std::string> all = {"-i", dir.file("img.fi")};
    all.insert(all.end(), args.begin(), args.end());
    return launch(dir, all);
}
inline Outcome run_image(const TempDir& dir, const ImageWriter& w, std::vector<std::string> args = {},
                         const ImageWriter::FileLayout& layout = {}) {
    return run(image_launch(dir, w, std::move(args), layout));
}

// An image whose boot code halts with status.
inline ImageWriter halt_image(int status) {
    ImageWriter w;
    w.boot_here();
    w.halt(status);
    return w;
}

// Boot code that halts with byte k of the in-memory header cell `cell`.
inline ImageWriter header_byte_probe(int cell, int k) {
    ImageWriter w;
    w.boot_here();
    w.code({w.p("LIT"), w.a(cell * 4 + k), w.p("C@"), w.p("HALT")});
    return w;
}

// Boot code that halts with byte k of the cell at image offset `offset` of w.
inline ImageWriter cell_byte_probe(ImageWriter w, vm::Cell offset, int k) {
    w.boot_here();
    w.code({w.p("LIT"), w.a(offset + k), w.p("C@"), w.p("HALT")});
    return w;
}

// Runs w with each of its four probes and puts the bytes together; fixed
// addresses make every run load at the same place. Any run that does not exit
// normally makes the test fail.
inline vm::UCell cell_value(const TempDir& dir, const ImageWriter& w, vm::Cell offset,
                            const std::vector<std::string>& args = {}, bool fixed = false) {
    vm::UCell value = 0;
    for (int k = 0; k < 4; ++k) {
        Launch l = image_launch(dir, cell_byte_probe(w, offset, k), args);
        l.fixed_addresses = fixed;
        Outcome o = run(l);
        EXPECT_EQ(o.signal, 0) << o.err;
        EXPECT_GE(o.status, 0) << o.err;
        value |= static_cast<vm::UCell>(o.status & 0xff) << (8 * k);
    }
    return value;
}

// The in-memory value of header cell `cell` after loading with args.
inline vm::UCell header_value(const TempDir& dir, int cell, const std::vector<std::string>& args = {},
                              bool fixed = false) {
    return cell_value(dir, ImageWriter{}, cell * 4, args, fixed);
}

// The boot code sees ( c-addr u argv argc ). These probes halt with one piece.
inline ImageWriter argc_probe() {
    ImageWriter w;
    w.boot_here();
    w.code({w.p("HALT")});
    return w;
}
// Byte j of argv[i]; with j < 0, 1 if argv[i] is the null pointer, else 2.
inline ImageWriter argv_probe(int i, int j) {
    ImageWriter w;
    w.boot_here();
    w.code({w.p("DROP"), w.p("LIT"), w.n(4 * i), w.p("+"), w.p("@")});
    if (j >= 0) {
        w.code({w.p("LIT"), w.n(j), w.p("+"), w.p("C@"), w.p("HALT")});
    } else {
        w.code({w.p("?BRANCH")});
        vm::Cell null = w.branch_slot();
        w.halt(2);
        w.resolve(null, w.here());
        w.halt(1);
    }
    return w;
}
// The length of the path copy (j < 0) or its byte j.
inline ImageWriter path_probe(int j) {
    ImageWriter w;
    w.boot_here();
    w.code({w.p("DROP"), w.p("DROP")});
    if (j < 0) {
        w.code({w.p("HALT")});
    } else {
        w.code({w.p("DROP"), w.p("LIT"), w.n(j), w.p("+"), w.p("C@"), w.p("HALT")});
    }
    return w;
}

// The argument vector the image gets: argc, then each string read byte by byte,
// and whether argv[argc] is the null pointer.
struct ImageArgs {
    int argc = -1;
    std::vector<std::string> argv;
    bool null_terminated = false;
};

// Runs probes with the launch made by make(image path) and collects the image's
// arguments (strings of up to 64 bytes).
template <typename MakeLaunch>
ImageArgs image_args(const TempDir& dir, MakeLaunch make) {
    ImageArgs a;
    auto status = [&](const ImageWriter& w) {
        w.save(dir.file("probe.fi"));
        Outcome o = run(make(dir.file("probe.fi")));
        EXPECT_EQ(o.signal, 0) << o.err;
        return o.status;
    };
    a.argc = status(argc_probe());
    for (int i = 0; i < a.argc && i < 16; ++i) {
        std::string s;
        for (int j = 0; j < 64; ++j) {
            int c = status(argv_probe(i, j));
            if (c <= 0) break;
            s += static_cast<char>(c);
        }
        a.argv.push_back(s);
    }
    if (a.argc >= 0) a.null_terminated = status(argv_probe(a.argc, -1)) == 1;
    return a;
}

}  // namespace test
