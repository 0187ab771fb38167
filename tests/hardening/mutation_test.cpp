// Exhaustive mutations of a real image (tests/hardening/sample.fs, built by
// morvak-image): every truncation, and every byte of the magic chunk, the header
// and the relocation bitmap set to 0x00, to 0xFF and with one bit flipped. Each
// run ends with a start-up message and status 1 or 254, or the image runs; none
// ends by a signal or with a sanitizer report.
#include <gtest/gtest.h>

#include <string>

#include "hardening/harness.h"

namespace {

using hardening::expect_orderly;
using hardening::run;

constexpr std::size_t magic_bytes = 8;
constexpr std::size_t header_bytes = 64;

struct Sample {
    std::string bytes;
    std::size_t bitmap_start;  // the file has no preamble: magic, image, bitmap
};

Sample sample() {
    Sample s{hardening::read_file(hardening::sample_image()), 0};
    vm::Cell image_size;
    std::memcpy(&image_size, s.bytes.data() + magic_bytes + 8, sizeof image_size);
    s.bitmap_start = magic_bytes + static_cast<std::size_t>(image_size);
    return s;
}

// The image runs: the sample halts with 42, or with 77 when its code was changed
// so much that it faults and the throw entry halts.
testing::AssertionResult ran_or_refused(const test::Outcome& o) {
    if (o.status == 1 || o.status == 254) {
        std::string last = hardening::last_line(o.err);
        if (last.rfind("pn: ", 0) == 0 || last.rfind("whereas the machine is ", 0) == 0) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "status " << o.status << " without its message: " << o.err;
    }
    return testing::AssertionSuccess();
}

TEST(Mutation, TheSampleRunsUnchanged) {
    test::TempDir dir;
    auto o = run({"-i", hardening::sample_image()}, dir.path());
    EXPECT_EQ(o.status, 42) << o.err;
    EXPECT_EQ(o.err, "");
}

TEST(Mutation, EveryTruncationIsRefusedWithAMessage) {
    Sample s = sample();
    test::TempDir dir;
    std::string path = dir.file("cut.fi");
    for (std::size_t length = 0; length < s.bytes.size(); ++length) {
        SCOPED_TRACE("truncated to " + std::to_string(length) + " bytes");
        test::ImageWriter::write_file(path, s.bytes.substr(0, length));
        auto o = run({"-i", path}, dir.path());
        expect_orderly(o);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(hardening::last_line(o.err).rfind("pn: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(path), std::string::npos) << "the message names the file: " << o.err;
    }
}

TEST(Mutation, EveryByteOfMagicHeaderAndBitmapSetOrFlipped) {
    Sample s = sample();
    test::TempDir dir;
    std::string path = dir.file("mutant.fi");
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < magic_bytes + header_bytes; ++i) positions.push_back(i);
    for (std::size_t i = s.bitmap_start; i < s.bytes.size(); ++i) positions.push_back(i);
    int ran = 0, refused = 0;
    for (std::size_t at : positions) {
        const unsigned char original = static_cast<unsigned char>(s.bytes[at]);
        const unsigned char values[] = {0x00, 0xff, static_cast<unsigned char>(original ^ (1u << (at % 8)))};
        for (unsigned char v : values) {
            if (v == original) continue;
            SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(v));
            std::string mutant = s.bytes;
            mutant[at] = static_cast<char>(v);
            test::ImageWriter::write_file(path, mutant);
            // Fixed addresses: a mutant that runs wild does the same every time.
            auto o = run({"-i", path}, dir.path(), true);
            expect_orderly(o);
            EXPECT_TRUE(ran_or_refused(o));
            if (o.status == 1 || o.status == 254) ++refused;
            if (o.status == 42 || o.status == 77) ++ran;
        }
    }
    // A damaged magic or size gives 1, the format byte 254: refusals occur.
    EXPECT_GT(refused, 0);
    // Harmless changes (the reserved cells, unused bits) and code that the throw
    // entry catches both run to their HALT.
    EXPECT_GT(ran, 0);
}

}  // namespace
