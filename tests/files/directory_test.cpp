// OPEN-DIRECTORY, READ-DIRECTORY (also into a short buffer), CLOSE-DIRECTORY and
// FILENAME-MATCH.
#include <algorithm>
#include <set>

#include "files/scratch.h"

namespace test {
namespace {

// Reads every entry of the directory with a buffer of u1 characters; checks the
// flag and the ior of each call and that nothing is stored beyond u2.
std::multiset<std::string> read_all(Machine& r, Cell dirid, Cell u1) {
    // A multiset, because the order of directory entries is not fixed and names that are cut short
    // can be equal.
    std::multiset<std::string> names;
    // Bounds the loop in case the end of the directory is never reported.
    for (int guard = 0; guard < 1000; ++guard) {
        // One character more than the primitive may use, so even a name that fills all u1
        // characters has a # after it.
        std::string buf(u1 + 1, '#');
        auto out = r("READ-DIRECTORY", {addr(buf), u1, dirid});
        EXPECT_EQ(out.size(), 3u);
        EXPECT_EQ(out[2], 0);
        // The flag alone marks the end. A length of 0 does not, since with u1 = 0 each real entry
        // has that length too.
        if (out[1] == 0) {
            EXPECT_EQ(out[0], 0);
            return names;
        }
        EXPECT_EQ(out[1], -1);
        EXPECT_LE(out[0], u1);
        // The first character after the name has to be untouched, which also rules out a stored
        // terminator.
        EXPECT_EQ(buf[out[0]], '#');
        names.insert(buf.substr(0, out[0]));
    }
    ADD_FAILURE() << "READ-DIRECTORY never ended";
    return names;
}

TEST(Directories, ListEntriesWholeAndCutShort) {
    TempDir scratch;
    scratch.write("abcdef", "");
    scratch.write("xy", "");
    Machine r;
    const std::string& dir = scratch.path();
    // With 3 characters abcdef is cut to abc; with 1, both . and .. read as a single dot; with 0,
    // four empty names still arrive with a true flag.
    for (auto [u1, expected] : {std::pair<Cell, std::multiset<std::string>>{80, {".", "..", "abcdef", "xy"}},
                                {3, {".", "..", "abc", "xy"}},
                                {1, {".", ".", "a", "x"}},
                                {0, {"", "", "", ""}}}) {
        SCOPED_TRACE("u1 " + std::to_string(u1));
        auto opened = r("OPEN-DIRECTORY", {addr(dir), Cell(dir.size())});
        ASSERT_EQ(opened[1], 0);
        ASSERT_NE(opened[0], 0);
        EXPECT_EQ(read_all(r, opened[0], u1), expected);
        // The end is lasting: another read still gives the false flag.
        std::string buf(4, '#');
        EXPECT_EQ(r("READ-DIRECTORY", {addr(buf), 4, opened[0]}), (std::vector<Cell>{0, 0, 0}));
        EXPECT_EQ(r("CLOSE-DIRECTORY", {opened[0]}), std::vector<Cell>{0});
    }
}

TEST(Directories, OpenFailuresGiveZeroAndErrno) {
    TempDir scratch;
    Machine r;
    std::string missing = scratch.file("none");
    std::string file = scratch.write("plain", "x");
    EXPECT_EQ(r("OPEN-DIRECTORY", {addr(missing), Cell(missing.size())}), (std::vector<Cell>{0, ior_of(ENOENT)}));
    EXPECT_EQ(r("OPEN-DIRECTORY", {addr(file), Cell(file.size())}), (std::vector<Cell>{0, ior_of(ENOTDIR)}));
}

TEST(Directories, TildeNameIsExpanded) {
    TempDir scratch;
    scratch.write("marker", "");
    const char* home = std::getenv("HOME");
    // Copies the value, because the pointer from getenv may no longer hold it once setenv has run.
    std::string old = home ? home : "";
    ::setenv("HOME", scratch.path().c_str(), 1);
    Machine r;
    std::string name = "~";
    auto opened = r("OPEN-DIRECTORY", {addr(name), 1});
    // Restored before the first ASSERT, which could leave the test early. The name is expanded
    // while opening, so the later reads do not need HOME.
    if (home) ::setenv("HOME", old.c_str(), 1); else ::unsetenv("HOME");
    ASSERT_EQ(opened[1], 0);
    auto names = read_all(r, opened[0], 80);
    EXPECT_EQ(names.count("marker"), 1u);
    r("CLOSE-DIRECTORY", {opened[0]});
}

struct MatchCase {
    std::string name, pattern;
    bool match;
};

TEST(FilenameMatch, PatternsOfTheHostMatcher) {
    // The wildcards also match a slash and a leading dot, a backslash makes the star literal, case
    // counts, and ~ stands for itself.
    const MatchCase cases[] = {
        {"x.fs", "*.fs", true},     {"x.fs", "*.fth", false}, {".x", "*", true},
        {"a/b", "a*b", true},       {"a/b", "a?b", true},     {"abc", "a[bx]c", true},
        {"axc", "a[!b]c", true},    {"abc", "a[!b]c", false}, {"*", "\\*", true},
        {"a", "\\*", false},        {"", "", true},           {"", "*", true},
        {"x", "", false},           {"ABC", "abc", false},    {"~/x", "~/x", true},
        {"x.fs", "x.fs", true},
    };
    Machine r;
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name + " against " + c.pattern);
        // Both strings sit in larger buffers: only their lengths count.
        std::string name = c.name + "zz", pat = c.pattern + "q*";
        // Passes the lengths without the added tails: x.fs goes in as 4 characters of x.fszz.
        // Reading further would change the outcome of rows such as x.fs against itself.
        auto out = r("FILENAME-MATCH", {addr(name), Cell(c.name.size()), addr(pat), Cell(c.pattern.size())});
        EXPECT_EQ(out, std::vector<Cell>{c.match ? -1 : 0});
    }
}

}  // namespace
}  // namespace test
