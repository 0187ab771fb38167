// Command-line fuzzing: random argument vectors made of the engine's options,
// their prefixes, sizes with every unit and some that are no unit, missing
// arguments and stray words. None crashes: each ends with its message or runs
// the sample image, which halts with 42 (77 if a tiny stack made it fault).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hardening/harness.h"

namespace {

const char* const long_names[] = {
    "appl-image",      "image-file",        "dictionary-size", "data-stack-size", "return-stack-size",
    "fp-stack-size",   "locals-stack-size", "path",            "version",         "help",
    "offset-image",    "no-offset-im",      "clear-dictionary", "die-on-signal",  "debug",
};
// The order matters to add_one: the first seven letters take a value, and positions 9 to 13 (o, n,
// c, s, x) are the ones it may append to a flag.
const char short_letters[] = "imdrflpvhoncsx";
const char* const units[] = {"", "b", "e", "k", "M", "G", "T", "K", "kb", "x", " ", "k ", "bb", "-"};

// Every choice draws from the one generator rng_, so adding, removing or reordering a draw changes
// all the vectors that follow it.
class ArgvMaker {
public:
    ArgvMaker(unsigned seed, std::string image) : rng_(seed), image_(std::move(image)) {}

    // Up to six steps, not arguments: a step may push an option and its value, so the result holds
    // at most twelve strings. With zero steps the program starts without arguments and depends on
    // the default image name.
    std::vector<std::string> make() {
        std::vector<std::string> argv;
        int n = pick(0, 6);
        for (int i = 0; i < n; ++i) add_one(argv);
        return argv;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // Covers the spellings a number parser must tell apart. The digits after "0x" and "0" are
    // drawn as decimal, so 4095 becomes "0x4095", and "0" may precede an 8 or 9, which is not
    // octal. Case 5 gives 1 to 8 thousand million, on both sides of the 32-bit limit; the empty
    // default leaves a unit with no number.
    std::string number() {
        switch (pick(0, 7)) {
        case 0: return std::to_string(pick(0, 9));
        case 1: return std::to_string(pick(1, 4096));
        case 2: return "0x" + std::to_string(pick(1, 0xfff));
        case 3: return "0" + std::to_string(pick(1, 777));
        case 4: return "-" + std::to_string(pick(1, 100));
        case 5: return std::to_string(pick(1, 8)) + "000000000";
        case 6: return "4294967295";
        default: return "";
        }
    }
    std::string size() {
        // Big sizes are rare: they are valid and cost real memory.
        std::string n = number();
        std::string u = units[pick(0, sizeof units / sizeof *units - 1)];
        // About 85 in 100 draws of M or G become k; the other units pass unchanged.
        if ((u == "M" || u == "G") && !chance(15)) u = "k";
        return n + u;
    }
    std::string value_for(char letter) {
        switch (letter) {
        case 'i': return chance(70) ? image_ : (chance(50) ? "no-such.fi" : "~/x/y.fi");
        case 'p': return chance(50) ? "." : (chance(50) ? "a;b;" : "");
        default: return size();
        }
    }
    // Needs the full name, so add_one calls it before abbreviating. 0 means that the option is
    // given no value.
    static char letter_of(const std::string& name) {
        static const std::pair<const char*, char> letters[] = {
            {"image-file", 'i'}, {"dictionary-size", 'm'}, {"data-stack-size", 'd'}, {"return-stack-size", 'r'},
            {"fp-stack-size", 'f'}, {"locals-stack-size", 'l'}, {"path", 'p'}, {"appl-image", 'i'}};
        for (auto& [n, c] : letters)
            if (name == n) return c;
        return 0;
    }

    void add_one(std::vector<std::string>& argv) {
        switch (pick(0, 9)) {
        case 0: case 1: case 2: {  // a long option, perhaps abbreviated
            std::string name = long_names[pick(0, sizeof long_names / sizeof *long_names - 1)];
            char letter = letter_of(name);
            // A prefix can be as short as one letter and so fit several names: "d" begins four of
            // them. The value still suits the name first drawn, whatever option the prefix is
            // taken for.
            std::string spelt = chance(60) ? name : name.substr(0, pick(1, static_cast<int>(name.size())));
            if (chance(10)) spelt += "x";
            if (letter == 0) {
                argv.push_back("--" + spelt);
            } else if (chance(50)) {
                argv.push_back("--" + spelt + "=" + value_for(letter));
            } else {
                argv.push_back("--" + spelt);
                // Without its value, the option is followed by whatever the next step pushes, or
                // by the end of the vector.
                if (chance(85)) argv.push_back(value_for(letter));  // else missing
            }
            break;
        }
        case 3: case 4: case 5: {  // a short option, its value attached, apart or missing
            // sizeof counts the terminating NUL, so the last letter is at sizeof - 2, here 13.
            char c = short_letters[pick(0, sizeof short_letters - 2)];
            bool takes = std::string("imdrflp").find(c) != std::string::npos;
            if (!takes) {
                std::string flags = std::string("-") + c;
                if (chance(30)) flags += short_letters[pick(9, 13)];
                argv.push_back(flags);
            } else if (chance(40)) {
                // An empty value leaves the bare option, the same as a missing one.
                argv.push_back(std::string("-") + c + value_for(c));
            } else {
                argv.push_back(std::string("-") + c);
                if (chance(85)) argv.push_back(value_for(c));
            }
            break;
        }
        case 6: argv.push_back("--"); break;
        case 7: argv.push_back(chance(50) ? "" : "-"); break;
        case 8: argv.push_back("--" + std::string(pick(1, 3), '-')); break;
        default: argv.push_back(chance(50) ? "foo.fs" : "-q"); break;
        }
    }

    std::mt19937 rng_;
    std::string image_;
};

// The quotes make empty arguments and trailing blanks visible in a failure's trace.
std::string shown(const std::vector<std::string>& argv) {
    std::string s = "pn";
    for (const auto& a : argv) s += " '" + a + "'";
    return s;
}

TEST(CommandLineFuzz, RandomArgumentVectorsNeverCrash) {
    test::TempDir dir;
    // Found by the default image name as well as by -i.
    test::ImageWriter::write_file(dir.file("morvak.fi"), hardening::read_file(hardening::sample_image()));
    // The fixed seed makes a failing round repeatable with the same standard library; the
    // distribution's algorithm may differ between libraries.
    ArgvMaker maker(20261222, hardening::sample_image());
    int versions = 0, refusals = 0, runs = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> argv = maker.make();
        SCOPED_TRACE(shown(argv));
        auto o = hardening::run(argv, dir.path());
        hardening::expect_orderly(o);
        // The sample halts with 42 or 77, so 0 can only come from the version option. Status 254,
        // which expect_orderly accepts, fails in the last branch: the image here is undamaged.
        if (o.status == 0) {
            EXPECT_EQ(o.err, "morvak " MORVAK_VERSION "\n");
            ++versions;
        } else if (o.status == 1) {
            EXPECT_EQ(hardening::last_line(o.err).rfind("pn: ", 0), 0u) << o.err;
            ++refusals;
        } else {
            EXPECT_TRUE(o.status == 42 || o.status == 77) << o.status << "\n" << o.err;
            ++runs;
        }
    }
    // The mix reaches each kind of ending.
    EXPECT_GT(versions, 0);
    EXPECT_GT(refusals, 0);
    EXPECT_GT(runs, 0);
}

}  // namespace
