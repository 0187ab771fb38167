// Shared pieces of the hardening tests: the program under test (morvak for the
// -itc binary, morvak-ditc for the -ditc one), its launch, and the check that a
// run ended in an orderly way.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startup/fixture.h"

namespace hardening {

using test::Outcome;
using test::TempDir;

inline std::string program() { return MORVAK_PROGRAM; }
inline std::string sample_image() { return SAMPLE_IMAGE; }

using test::Child;

// A launch of the program under test as "pn", without MORVAKPATH.
inline test::Launch launch(std::vector<std::string> args, std::string cwd = "") {
    test::Launch l;
    l.program = program();
    l.argv0 = "pn";
    l.args = std::move(args);
    l.cwd = std::move(cwd);
    l.env["MORVAKPATH"] = std::nullopt;
    return l;
}

// Runs the program to its end with standard input at end of file.
inline Outcome run(const std::vector<std::string>& args, const std::string& cwd = "", bool fixed = false) {
    test::Launch l = launch(args, cwd);
    l.fixed_addresses = fixed;
    return test::run(l);
}

// The last line of a message text (a usage text, a trace or warnings may come
// before the message that ends the run).
inline std::string last_line(const std::string& err) {
    std::string s = err;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    std::size_t nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}

// A sanitizer report, whatever the runtime: each begins its report this way.
// (A warning such as "AddressSanitizer failed to allocate" before a malloc that
// returns null is no report: the loader then says why it stops.)
inline bool has_sanitizer_report(const std::string& err) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: "})
        if (err.find(mark) != std::string::npos) return true;
    return false;
}

// What every run must end in: either a start-up failure, reported by a message
// and status 1 or 254, or the image ran and halted. Never a signal, never a
// sanitizer report, never a hang.
inline void expect_orderly(const Outcome& o) {
    EXPECT_EQ(o.signal, 0) << "ended by signal " << o.signal << "\n" << o.err;
    EXPECT_GE(o.status, 0) << o.err;
    EXPECT_FALSE(has_sanitizer_report(o.err)) << o.err;
    EXPECT_EQ(o.err.find("(killed: did not end)"), std::string::npos);
    if (o.status == 1 || o.status == 254) {
        EXPECT_FALSE(o.err.empty()) << "a failure without a message";
    }
}

// A field of /proc/<pid>/status as a number (the kB sizes, or a hex mask).
inline unsigned long long proc_number(pid_t pid, const std::string& field, int base = 10) {
    std::string v = test::proc_status_field(pid, field);
    return v.empty() ? 0 : std::stoull(v, nullptr, base);
}

// Emits code that halts with status when the top item is not `expected`.
inline void expect_top(test::ImageWriter& w, vm::Cell expected, int status) {
    w.code({w.p("LIT"), w.n(expected), w.p("="), w.p("?BRANCH")});
    vm::Cell bad = w.branch_slot();
    w.code({w.p("BRANCH")});
    vm::Cell good = w.branch_slot();
    w.resolve(bad, w.here());
    w.halt(status);
    w.resolve(good, w.here());
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace hardening
