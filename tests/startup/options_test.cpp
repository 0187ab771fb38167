// Engine options: the --help and --version texts, the option table with the
// parser's prefix and stop rules, and sizes with their units.
#include "fixture.h"

namespace test {
namespace {

const char expected_usage[] =
    "Usage: pn [engine options] ['--'] [image arguments]\n"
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

TEST(Options, VersionPrintsTheVersionLineAndExitsAtOnce) {
    TempDir dir;
    for (std::vector<std::string> args : {std::vector<std::string>{"--version"}, {"-v"}, {"--vers"}, {"-v", "-m", "1T"}}) {
        Outcome o = run(launch(dir, args));
        EXPECT_EQ(o.status, 0) << args[0];
        EXPECT_EQ(o.err, "morvak " MORVAK_VERSION "\n") << args[0];
        EXPECT_EQ(o.out, "");
    }
}

TEST(Options, HelpPrintsTheUsageAndPassesTheHelpOptionToTheImage) {
    TempDir dir;
    for (const char* help : {"--help", "-h", "--he"}) {
        argc_probe().save(dir.file("img.fi"));
        Outcome o = run(launch(dir, {"-i", dir.file("img.fi"), help, "more"}));
        EXPECT_EQ(o.err, expected_usage) << help;
        EXPECT_EQ(o.status, 3) << help;  // pn, the help option, more
        ImageArgs a = image_args(dir, [&](const std::string& img) { return launch(dir, {"-i", img, help}); });
        EXPECT_EQ(a.argv, (std::vector<std::string>{"pn", help}));
    }
}

// Size options, checked through the header cell the loader fills in with the
// size in effect (rounded up to a multiple of 8).
struct SizeCase {
    std::vector<std::string> args;
    int cell;
    vm::UCell expected;
};

TEST(Options, SizeOptionsSetTheSizesInEffect) {
    const SizeCase cases[] = {
        {{"-m", "100"}, 3, 400},
        {{"-f", "100"}, 5, 800},
        {{"-m", "100b"}, 3, 104},
        {{"-d", "2k"}, 4, 2048},
        {{"-r", "0x10k"}, 6, 16384},
        {{"-l", "100"}, 7, 400},
        {{"-l", "010"}, 7, 32},          // octal
        {{"-d", "100b"}, 4, 104},
        {{"-d", "0"}, 4, 4096},          // 0: the header's size
        {{"-m", "1M"}, 3, 1048576},
        {{"-m", "3e"}, 3, 88},           // 12 bytes, raised to the 84-byte image
        {{"--dict=1M"}, 3, 1048576},
        {{"--dictionary-size", "64k"}, 3, 65536},
        {{"-m64k"}, 3, 65536},
        {{"-m", "1k", "-m", "2k"}, 3, 2048},
        {{"--fp-stack-size=2"}, 5, 16},
        {{"--return=1k"}, 6, 1024},
        {{"--locals-stack-size", "1k"}, 7, 1024},
        {{"--data-stack-size=12b"}, 4, 24},   // the boot arguments need 24 bytes
    };
    TempDir dir;
    for (const SizeCase& c : cases) {
        std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(header_value(dir, c.cell, c.args), c.expected) << shown;
    }
}

struct BadSizeCase {
    std::vector<std::string> args;
    std::string message;
};

TEST(Options, BadSizesEndTheProcess) {
    const BadSizeCase cases[] = {
        {{"-m", "64K"}, "pn: cannot grok size specification 64K: invalid unit \"K\"\n"},
        {{"-m", "12kb"}, "pn: cannot grok size specification 12kb: invalid unit \"kb\"\n"},
        {{"-d", "7 b"}, "pn: cannot grok size specification 7 b: invalid unit \" b\"\n"},
        {{"-m", "1T"}, "pn: size specification \"T\" too large for this machine\n"},
        // Products beyond 32 bits are refused, not wrapped.
        {{"-m", "5G"}, "pn: size specification \"5G\" too large for this machine\n"},
        {{"-d", "4G"}, "pn: size specification \"4G\" too large for this machine\n"},
        {{"-m", "1073741824"}, "pn: size specification \"1073741824\" too large for this machine\n"},
        {{"-f", "536870912e"}, "pn: size specification \"536870912e\" too large for this machine\n"},
        {{"-r", "4194304k"}, "pn: size specification \"4194304k\" too large for this machine\n"},
        {{"-l", "4294967296b"}, "pn: size specification \"4294967296b\" too large for this machine\n"},
        {{"--dict=99999999999999999999"}, "pn: size specification \"99999999999999999999\" too large for this machine\n"},
    };
    TempDir dir;
    argc_probe().save(dir.file("img.fi"));
    for (const BadSizeCase& c : cases) {
        std::vector<std::string> args = {"-i", dir.file("img.fi")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = run(launch(dir, args));
        EXPECT_EQ(o.status, 1) << c.args.back();
        EXPECT_EQ(o.err, c.message);
    }
}

TEST(Options, TheLargestSizeThatFitsIsTakenAndThenFailsToAllocate) {
    // 4294967292 bytes fit a cell; no block of that size exists in 32 bits.
    TempDir dir;
    Outcome o = run_image(dir, argc_probe(), {"-m", "1073741823"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "pn: Cannot allocate memory\n");
    // So close to 2^32 that rounding up to 8 does not fit either.
    o = run_image(dir, argc_probe(), {"-d", "4294967295b"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "pn: Cannot allocate memory\n");
}

// Where the engine options end: the image's argv for a command line.
struct StopCase {
    std::vector<std::string> before;   // words before -i
    std::vector<std::string> after;    // words after -i FILE
    std::vector<std::string> image_argv;
};

TEST(Options, TheEngineOptionsEndAtTheRightWord) {
    const StopCase cases[] = {
        {{}, {}, {"pn"}},
        {{}, {"--no-offset-image", "x"}, {"pn", "--no-offset-image", "x"}},
        {{}, {"--d"}, {"pn", "--d"}},                       // ambiguous prefix
        {{}, {"--di", "1"}, {"pn", "--di", "1"}},           // dictionary-size or die-on-signal
        {{}, {"-q", "-m", "1M"}, {"pn", "-q", "-m", "1M"}}, // unknown letter
        {{}, {"-m"}, {"pn", "-m"}},                         // missing argument
        {{}, {"--path"}, {"pn", "--path"}},
        {{}, {"--", "-x"}, {"pn", "-x"}},
        {{}, {"-m", "1M", "foo", "bar"}, {"pn", "foo", "bar"}},
        {{}, {"foo", "-m", "1M"}, {"pn", "foo", "-m", "1M"}},
        {{}, {"-x", "--help=no"}, {"pn", "--help=no"}},     // an argument the option does not take
        {{}, {"-qx"}, {"pn", "-qx"}},                       // unknown letter opening a cluster
        {{}, {"-xq"}, {"pn", "-xq"}},                       // and closing one
        {{}, {"-hx", "y"}, {"pn", "-hx", "y"}},             // help opening a cluster
        {{}, {"-xh", "y"}, {"pn", "-xh", "y"}},             // and closing one
        {{"-m", "1M"}, {"-", "y"}, {"pn", "-", "y"}},
    };
    TempDir dir;
    for (const StopCase& c : cases) {
        ImageArgs a = image_args(dir, [&](const std::string& img) {
            std::vector<std::string> args = c.before;
            args.push_back("-i");
            args.push_back(img);
            args.insert(args.end(), c.after.begin(), c.after.end());
            return launch(dir, args);
        });
        std::string shown = c.after.empty() ? "(none)" : c.after[0];
        EXPECT_EQ(a.argc, static_cast<int>(c.image_argv.size())) << shown;
        EXPECT_EQ(a.argv, c.image_argv) << shown;
        EXPECT_TRUE(a.null_terminated) << shown;
    }
}

TEST(Options, ApplImageEndsTheOptionsAfterItsFile) {
    TempDir dir;
    ImageArgs a = image_args(dir, [&](const std::string& img) { return launch(dir, {"--appl-image", img, "-m", "1M"}); });
    EXPECT_EQ(a.argv, (std::vector<std::string>{"pn", "-m", "1M"}));
    // -m after the image file was the image's: the header's size stays in effect.
    header_byte_probe(3, 2).save(dir.file("p.fi"));
    Outcome o = run(launch(dir, {"--appl-image", dir.file("p.fi"), "-m", "1M"}));
    EXPECT_EQ(o.status, 0);  // byte 2 of 16384, not of 1048576
}

TEST(Options, FirstWordNotAnOptionStopsParsingAtOnce) {
    TempDir dir;
    header_byte_probe(3, 2).save(dir.file("morvak.fi"));
    Launch l = launch(dir, {"foo.fs", "-m", "1M"});
    l.env["MORVAKPATH"] = dir.path();
    Outcome o = run(l);
    EXPECT_EQ(o.status, 0) << o.err;  // 1M would have made byte 2 of cell 3 0x10
}

TEST(Options, FlagLettersAndLongFlags) {
    TempDir dir;
    // -x and --debug switch the trace on, -xc as a cluster sets both flags.
    for (std::vector<std::string> args : {std::vector<std::string>{"-x"}, {"--debug"}, {"--deb"}, {"-xc"}, {"-cx"}}) {
        Outcome o = run_image(dir, argc_probe(), args);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_NE(o.err.find("\npagesize="), std::string::npos) << args[0];
    }
    for (std::vector<std::string> args : {std::vector<std::string>{"-c"}, {"-o"}, {"-n"}, {"-s"}, {"--clear"}, {"--no-offset-im"}}) {
        Outcome o = run_image(dir, argc_probe(), args);
        EXPECT_EQ(o.status, 1) << args[0];
        EXPECT_EQ(o.err, "") << args[0];
    }
}

}  // namespace
}  // namespace test
