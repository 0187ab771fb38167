// Boot: finding the image along the search path, the image's arguments (the
// argc/argv window and the path copy) and the stacks it starts with.
#include <cstdlib>
#include <filesystem>

#include "fixture.h"

namespace test {
namespace {

// Starts the engine in temporary directories with small images made for the purpose and judges it
// by exit status and error output. An image can report only through its status, so one ends with a
// known number, another gives one byte of the search path per run, and another ends with the
// number of a failed check. The search cases are tables of files, environment and arguments. Since
// the directory is known only at run time, their expected names contain %D, which is replaced here
// by its path.
std::string expand_dir(std::string s, const TempDir& dir) {
    for (std::size_t at; (at = s.find("%D")) != std::string::npos;) s.replace(at, 2, dir.path());
    return s;
}

// One start of the engine. A nonempty opened means the image must be found and run; an empty one
// means status 1 and exactly message as the error output.
struct SearchCase {
    const char* what;
    std::vector<std::string> files;          // relative to the working directory
    // Unset and empty differ: unset gives the default path, which finds ./morvak.fi, while an
    // empty string leaves no directory to search.
    std::optional<std::string> morvakpath;   // unset when absent
    std::string argv0;
    std::vector<std::string> args;           // engine options before -x
    std::string opened;                      // the trace line's file, or "" for a failure
    std::string message;                     // the failure message
};

TEST(Boot, TheImageIsSearchedForInTheRightPlaces) {
    // An empty element stands for the working directory when it leads or lies inside the path, but
    // a trailing ; adds no element: ";a" finds ./morvak.fi and "a;" does not. A name with a slash
    // is not looked up along the path. The directory in argv0 comes before the path, and either
    // kind of slash ends it.
    const SearchCase cases[] = {
        {"second path element", {"b/morvak.fi"}, "a;b", "pn", {}, "b/morvak.fi", ""},
        {"first one wins", {"a/morvak.fi", "b/morvak.fi"}, "a;b", "pn", {}, "a/morvak.fi", ""},
        {"trailing slash", {"a/morvak.fi"}, "a/", "pn", {}, "a/morvak.fi", ""},
        {"trailing ; adds nothing", {"morvak.fi"}, "a;", "pn", {}, "",
         "pn: cannot open image file morvak.fi in path a; for reading\n"},
        {"empty path", {"morvak.fi"}, "", "pn", {}, "", "pn: cannot open image file morvak.fi in path  for reading\n"},
        {"leading empty element", {"morvak.fi"}, ";a", "pn", {}, "./morvak.fi", ""},
        {"empty element inside", {"morvak.fi"}, "a;;b", "pn", {}, "./morvak.fi", ""},
        {"default path", {"morvak.fi"}, std::nullopt, "pn", {}, "./morvak.fi", ""},
        {"program directory first", {"bin/morvak.fi", "c/morvak.fi"}, "c", "bin/pn", {}, "bin/morvak.fi", ""},
        {"backslash program directory", {"bin/morvak.fi", "c/morvak.fi"}, "c", "bin\\pn", {}, "bin/morvak.fi", ""},
        {"separator at position 0", {"c/morvak.fi"}, "c", "/pn", {}, "c/morvak.fi", ""},
        {"-p replaces MORVAKPATH", {"a/morvak.fi", "b/morvak.fi"}, "a", "pn", {"-p", "b"}, "b/morvak.fi", ""},
        {"name without slash", {"a/x.fi"}, "a", "pn", {"-i", "x.fi"}, "a/x.fi", ""},
        {"name with slash", {"lib/x.fi"}, "a", "pn", {"-i", "lib/x.fi"}, "lib/x.fi", ""},
        {"name with slash, no path search", {"a/lib/x.fi"}, "a", "pn", {"-i", "lib/x.fi"}, "",
         "pn: cannot open image file lib/x.fi in path a for reading\n"},
        {"appl-image", {"a/y.fi"}, "a", "pn", {"--appl-image", "y.fi"}, "a/y.fi", ""},
        {"tilde name", {"x.fi"}, "a", "pn", {"-i", "~/x.fi"}, "%D/x.fi", ""},
        {"tilde path element", {"sub/morvak.fi"}, "~/sub", "pn", {}, "%D/sub/morvak.fi", ""},
        {"nothing anywhere", {}, "a;b", "pn", {}, "", "pn: cannot open image file morvak.fi in path a;b for reading\n"},
    };
    for (const SearchCase& c : cases) {
        // A new directory for each case, so that images of an earlier case cannot be found.
        TempDir dir;
        for (const std::string& f : c.files) {
            std::filesystem::create_directories(std::filesystem::path(dir.file(f)).parent_path());
            // Status 61 differs from the 1 of a failed search, so it shows that the image was not
            // only opened but also run.
            halt_image(61).save(dir.file(f));
        }
        // The case's options follow -x, so {"-p", "b"} gives -x -p b.
        std::vector<std::string> args = {"-x"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Launch l = launch(dir, args);
        l.argv0 = c.argv0;
        l.env["MORVAKPATH"] = c.morvakpath;
        // Makes ~ expand to the temporary directory, which the cases with %D expect.
        l.env["HOME"] = dir.path();
        Outcome o = run(l);
        if (!c.opened.empty()) {
            EXPECT_EQ(o.status, 61) << c.what << ": " << o.err;
            // rfind with position 0 tests for a prefix, so further output after the first line is
            // allowed.
            EXPECT_EQ(o.err.rfind("Opened image file: " + expand_dir(c.opened, dir) + "\n", 0), 0u) << c.what << ": " << o.err;
        } else {
            EXPECT_EQ(o.status, 1) << c.what;
            EXPECT_EQ(o.err, c.message) << c.what;
        }
    }
}

// The argc/argv window, with the image found along MORVAKPATH.
struct WindowCase {
    // Arguments after argv0, both those for the engine and those for the image.
    std::vector<std::string> args;
    // What the image must see: argv0 and then everything the engine did not take.
    std::vector<std::string> image_argv;
};

TEST(Boot, TheImageGetsAWindowOfTheArgumentVector) {
    // The first -- ends the engine's options and is itself removed. After it "-x" is passed on as
    // plain text, and so is a second "--". Without --, the first word that is no option ends them,
    // as foo does after -m 1M.
    const WindowCase cases[] = {
        {{}, {"pn"}},
        {{"-m", "1M", "foo", "bar"}, {"pn", "foo", "bar"}},
        {{"--", "-x"}, {"pn", "-x"}},
        {{"-c", "--", "--", "a b"}, {"pn", "--", "a b"}},
        {{"foo"}, {"pn", "foo"}},
        {{"-x", "-c", "-o", "x", "y", "z"}, {"pn", "x", "y", "z"}},
    };
    TempDir dir;
    for (const WindowCase& c : cases) {
        ImageArgs a = image_args(dir, [&](const std::string& img) {
            // The image is put where the search finds it, so no option naming it has to be added
            // to the arguments under test. All cases share the directory, hence the overwriting.
            std::filesystem::copy_file(img, dir.file("morvak.fi"), std::filesystem::copy_options::overwrite_existing);
            Launch l = launch(dir, c.args);
            l.env["MORVAKPATH"] = dir.path();
            return l;
        });
        EXPECT_EQ(a.argc, static_cast<int>(c.image_argv.size()));
        EXPECT_EQ(a.argv, c.image_argv);
        EXPECT_TRUE(a.null_terminated);
    }
}

struct PathCase {
    std::optional<std::string> morvakpath;
    std::vector<std::string> args;
    std::string copy;  // the bytes, the final zero included
};

TEST(Boot, TheImageGetsItsSearchPathWithZeroBytesForSeparators) {
    // The lengths are given because a string made from the bare literal would end at its first
    // zero byte. ".;q;" becomes '.', 0, 'q', 0 and the final 0, five bytes; the trailing separator
    // keeps its own zero.
    const PathCase cases[] = {
        {std::nullopt, {}, std::string(".\0", 2)},
        {"a;.", {}, std::string("a\0.\0", 4)},
        {".;;b", {}, std::string(".\0\0b\0", 5)},
        {"q", {"-p", ".;q;"}, std::string(".\0q\0\0", 5)},
        {"x", {"--path=;"}, std::string("\0\0", 2)},
    };
    TempDir dir;
    for (const PathCase& c : cases) {
        // An exit status holds a single byte, so the image is written anew and started once for
        // each value asked for. -1 asks for the length, other numbers for the byte at that index.
        auto probe = [&](int j) {
            path_probe(j).save(dir.file("morvak.fi"));
            Launch l = launch(dir, c.args);
            l.env["MORVAKPATH"] = c.morvakpath;
            Outcome o = run(l);
            EXPECT_EQ(o.signal, 0);
            return o.status;
        };
        // The length does not count the final zero: "a;." is stored in 4 bytes and gives 3.
        EXPECT_EQ(probe(-1), static_cast<int>(c.copy.size()) - 1);
        std::string seen;
        for (std::size_t j = 0; j < c.copy.size(); ++j) seen += static_cast<char>(probe(static_cast<int>(j)));
        EXPECT_EQ(seen, c.copy);
    }
}

TEST(Boot, TheStacksStartWhereTheHeaderSays) {
    ImageWriter w;
    w.boot_here();
    int check = 0;
    // Adds code to the image that compares what a and b leave, under the next number from 1 up.
    // The order of the calls thus decides which number a failure reports.
    auto expect = [&](const std::vector<ImageWriter::Item>& a, const std::vector<ImageWriter::Item>& b) {
        w.check_equal(a, b, ++check);
    };
    // Builds code that adds the base and the size read from two header cells, plus delta, and so
    // gives an address relative to the end of that stack. Cells are 4 bytes, so top(12, 4, -20)
    // reads the header at bytes 48 and 16.
    auto top = [&](int base_cell, int size_cell, vm::Cell delta) {
        return std::vector<ImageWriter::Item>{w.p("LIT"), w.a(base_cell * 4), w.p("@"), w.p("LIT"), w.a(size_cell * 4),
                                              w.p("@"),   w.p("+"),           w.p("LIT"), w.n(delta),            w.p("+")};
    };
    // Data stack: argc at sp0 - 20, then argv, u, c-addr; sp0 - 4 untouched.
    expect({w.p("SP@")}, top(12, 4, -20));
    // DUP and OVER look at the values the image was started with, so each check must leave the
    // data stack as it found it.
    expect({w.p("DUP")}, {w.p("LIT"), w.n(1)});  // argc
    // The address of argv is not known when the image is written, so OVER is compared with the
    // cell at sp0 - 16 itself.
    std::vector<ImageWriter::Item> argv_cell = top(12, 4, -16);
    argv_cell.push_back(w.p("@"));
    expect({w.p("OVER")}, argv_cell);
    // The stacks are fresh anonymous mappings (startup/stacks.h): an untouched
    // cell still reads 0.
    expect({w.p("LIT"), w.a(12 * 4), w.p("@"), w.p("LIT"), w.n(4096 - 4), w.p("+"), w.p("@")}, {w.p("LIT"), w.n(0)});
    // The other three start empty at the top of their areas.
    expect({w.p("RP@")}, top(14, 6, 0));
    expect({w.p("FP@")}, top(13, 5, 0));
    // LOCAL-ADDR with offset 0 yields lp itself.
    expect({w.p("LOCAL-ADDR"), w.n(0)}, top(15, 7, 0));
    // Reached only when no check has ended the image before.
    w.halt(all_passed);
    TempDir dir;
    Launch l = image_launch(dir, w);
    Outcome o = run(l);
    EXPECT_EQ(o.status, all_passed) << "check " << o.status << " failed";
}

}  // namespace
}  // namespace test
