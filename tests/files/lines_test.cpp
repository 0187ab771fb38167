// READ-LINE and READ-LINE-COUNT on real files: every line end (LF, CR LF, lone
// CR, end of file), a full buffer, a zero-length buffer; READ-FILE at the end.
#include "files/scratch.h"

namespace test {
namespace {

// Plays tables of expected reads against real files and compares the cells each Forth word leaves
// with the expected ones. The contents of a LineCase go to a file that is opened once, then its
// steps run in order on that one stream, so each step starts where the one before it stopped.
// Result vectors hold the top of the stack last, which is why the ior is at out.back() with or
// without a count. The closing tests put a stream into its error state, where the line readers and
// READ-FILE differ in whether the error indicator outlives the call.
struct Step {
    Cell u1;           // buffer size for this call
    std::string text;  // characters stored
    Cell flag;
    // Includes the terminator, and running into the end of the file adds one as well: "abc" with
    // no terminator gives 4, and a read with nothing left gives 1.
    Cell consumed;  // u3 of READ-LINE-COUNT
};
struct LineCase {
    const char* what;
    std::string contents;
    std::vector<Step> steps;
};

const Cell T = -1, F = 0;

// With u1 = 2, "ab\nx" fills the buffer before its LF is looked at, so the next call returns an
// empty line and consumes 1. The last row gives its lengths explicitly because a NUL would
// otherwise end the literal early.
const std::vector<LineCase> line_cases = {
    {"CR LF, lone CR, CR at the end", "ab\r\nc\rd\r", {{80, "ab", T, 4}, {80, "c", T, 2}, {80, "d", T, 2}, {80, "", F, 1}}},
    {"full buffer splits a line", "abc\n", {{2, "ab", T, 2}, {2, "c", T, 2}, {2, "", F, 1}}},
    {"terminator right after a full buffer", "ab\nx", {{2, "ab", T, 2}, {2, "", T, 1}, {2, "x", T, 2}, {2, "", F, 1}}},
    {"last line without terminator", "abc", {{80, "abc", T, 4}, {80, "", F, 1}}},
    {"empty lines with LF", "x\n\ny\n", {{80, "x", T, 2}, {80, "", T, 1}, {80, "y", T, 2}, {80, "", F, 1}}},
    {"CR CR LF: the second CR is pushed back", "a\r\r\nb", {{80, "a", T, 2}, {80, "", T, 2}, {80, "b", T, 2}, {80, "", F, 1}}},
    {"u1 = 0 reads nothing", "abc\n", {{0, "", T, 0}, {0, "", T, 0}, {80, "abc", T, 4}, {80, "", F, 1}}},
    {"empty file", "", {{80, "", F, 1}, {80, "", F, 1}}},
    {"bytes above 127 and NUL are data", std::string("\xff\0z\n", 4), {{80, std::string("\xff\0z", 3), T, 4}, {80, "", F, 1}}},
};

class LineReads : public ::testing::TestWithParam<bool> {};  // param: READ-LINE-COUNT?

TEST_P(LineReads, EachCaseStepByStep) {
    bool counting = GetParam();
    TempDir scratch;
    Machine r;
    for (const LineCase& c : line_cases) {
        SCOPED_TRACE(c.what);
        // The string must outlive the OPEN-FILE call, which gets a bare pointer to its characters.
        std::string name = scratch.write("lines", c.contents);
        auto opened = r("OPEN-FILE", {addr(name), Cell(name.size()), 0});
        ASSERT_EQ(opened.size(), 2u);
        ASSERT_EQ(opened[1], 0);
        Cell fid = opened[0];
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            // 100 characters exceed the largest u1 in the table, 80, so buf[u2] is inside the
            // string even after a full read.
            std::string buf(100, '#');  // guard bytes show any store beyond u2
            auto out = r(counting ? "READ-LINE-COUNT" : "READ-LINE", {addr(buf), s.u1, fid});
            ASSERT_EQ(out.size(), counting ? 4u : 3u);
            Cell u2 = out[0];
            EXPECT_EQ(std::string(buf.data(), u2), s.text);
            // Also shows that the terminator was consumed without being stored after the text.
            EXPECT_EQ(buf[u2], '#');
            EXPECT_EQ(out[1], s.flag);
            if (counting) {
                EXPECT_EQ(out[2], s.consumed);
            }
            EXPECT_EQ(out.back(), 0);  // ior
        }
        EXPECT_EQ(r("CLOSE-FILE", {fid}), std::vector<Cell>{0});
    }
}

// The generated names drop the hyphens because GoogleTest takes only letters, digits and
// underscores in them.
INSTANTIATE_TEST_SUITE_P(ReadLineAndCount, LineReads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ReadLineCount" : "ReadLine"; });

TEST(LineReads, StreamErrorGivesMinus37AndStays) {
    // Reading from a write-only stream sets the error indicator; the line readers
    // report it and leave it set, so the next call reports it again.
    TempDir scratch;
    Machine r;
    std::string name = scratch.write("w", "data\n");
    auto opened = r("OPEN-FILE", {addr(name), Cell(name.size()), 4});
    ASSERT_EQ(opened[1], 0);
    std::string buf(10, '#');
    for (int i = 0; i < 2; ++i) {
        auto out = r("READ-LINE", {addr(buf), 10, opened[0]});
        EXPECT_EQ(out, (std::vector<Cell>{0, F, -37}));
    }
    auto out = r("READ-LINE-COUNT", {addr(buf), 10, opened[0]});
    // The failed attempt counts as one consumed, just like the end of file in the table.
    EXPECT_EQ(out, (std::vector<Cell>{0, F, 1, -37}));
    r("CLOSE-FILE", {opened[0]});
}

TEST(ReadFile, ShortCountAtTheEndIsNoFailure) {
    TempDir scratch;
    Machine r;
    std::string name = scratch.write("ten", "0123456789");
    auto opened = r("OPEN-FILE", {addr(name), Cell(name.size()), 1});
    ASSERT_EQ(opened[1], 0);
    std::string buf(100, '#');
    EXPECT_EQ(r("READ-FILE", {addr(buf), 100, opened[0]}), (std::vector<Cell>{10, 0}));
    EXPECT_EQ(buf.substr(0, 11), "0123456789#");
    // At the end of the file the count is 0 and so is the ior; only the ior tells this from an
    // error.
    EXPECT_EQ(r("READ-FILE", {addr(buf), 100, opened[0]}), (std::vector<Cell>{0, 0}));
    EXPECT_EQ(r("READ-FILE", {addr(buf), 0, opened[0]}), (std::vector<Cell>{0, 0}));
    EXPECT_EQ(r("CLOSE-FILE", {opened[0]}), std::vector<Cell>{0});
}

TEST(ReadFile, StreamErrorGivesMinus37AndIsCleared) {
    TempDir scratch;
    Machine r;
    std::string name = scratch.write("w", "data");
    auto opened = r("OPEN-FILE", {addr(name), Cell(name.size()), 5});
    ASSERT_EQ(opened[1], 0);
    // The file id is the FILE pointer itself, so the indicator can be examined directly, but only
    // until CLOSE-FILE ends the stream.
    std::FILE* f = vm::to_ptr<std::FILE>(opened[0]);
    std::string buf(10, '#');
    EXPECT_EQ(r("READ-FILE", {addr(buf), 10, opened[0]}), (std::vector<Cell>{0, -37}));
    EXPECT_FALSE(std::ferror(f));  // cleared for the next transfer
    r("CLOSE-FILE", {opened[0]});
}

}  // namespace
}  // namespace test
