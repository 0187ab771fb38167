// TIME&DATE against the host clock, the microsecond clocks, and MS: it waits at
// least its time and sleeps rather than spins (little CPU time for a long wait).
#include <sys/resource.h>
#include <sys/time.h>

#include <ctime>

#include "files/scratch.h"
#include "host/clock.h"

namespace test {
namespace {

std::uint64_t now_us() {
    struct timeval tv;
    ::gettimeofday(&tv, nullptr);
    return host::timeval2us(&tv);
}

std::uint64_t cpu_us() {
    struct rusage ru;
    ::getrusage(RUSAGE_SELF, &ru);
    return host::timeval2us(&ru.ru_utime) + host::timeval2us(&ru.ru_stime);
}

vm::UDCell double_at(const std::vector<Cell>& v, std::size_t i) {
    return vm::UDCell(vm::UCell(v[i + 1])) << 32 | vm::UCell(v[i]);
}

TEST(TimeAndDate, IsTheLocalTimeOfTheHostClock) {
    // A zone five hours east of UTC, so that local time differs from UTC and the
    // expected fields can be computed without localtime.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    ::setenv("TZ", "XYZ-5", 1);
    ::tzset();
    Machine r;
    std::vector<Cell> got;
    std::time_t before = 0, after = 1;
    for (int tries = 0; tries < 5 && before != after; ++tries) {  // until no second boundary fell inside
        before = std::time(nullptr);
        got = r("TIME&DATE", {});
        after = std::time(nullptr);
    }
    if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
    ASSERT_EQ(before, after);
    std::time_t shifted = before + 5 * 3600;
    struct tm t;
    ::gmtime_r(&shifted, &t);
    EXPECT_EQ(got, (std::vector<Cell>{t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon + 1, t.tm_year + 1900}));
}

TEST(UsecClock, NonDecreasingAndOnTheHostClock) {
    Machine r;
    std::vector<Cell> code;
    for (int i = 0; i < 50; ++i) code.push_back(r.prim("USEC-CLOCK"));
    std::uint64_t before = now_us();
    auto out = r.run_on({}, code);
    std::uint64_t after = now_us();
    ASSERT_EQ(out.size(), 100u);
    vm::UDCell last = before;
    for (std::size_t i = 0; i < out.size(); i += 2) {
        vm::UDCell t = double_at(out, i);
        EXPECT_GE(t, last);
        last = t;
    }
    EXPECT_LE(last, after);
}

TEST(UsecClock, PairHasZeroOnTop) {
    Machine r;
    std::uint64_t before = now_us();
    auto out = r("USEC-CLOCK-PAIR", {});
    std::uint64_t after = now_us();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_GE(double_at(out, 0), before);
    EXPECT_LE(double_at(out, 0), after);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0);
}

TEST(Ms, WaitsAtLeastItsTimeAndSleeps) {
    Machine r;
    for (Cell ms : {300, 1200}) {
        SCOPED_TRACE(std::to_string(ms) + " MS");
        std::uint64_t wall0 = now_us(), cpu0 = cpu_us();
        EXPECT_EQ(r("MS", {5, ms}), std::vector<Cell>{5});
        std::uint64_t wall = now_us() - wall0, cpu = cpu_us() - cpu0;
        EXPECT_GE(wall, std::uint64_t(ms) * 1000);
        // A loop on the clock would burn about the whole wait in CPU time.
        EXPECT_LT(cpu, std::uint64_t(ms) * 1000 / 4) << "CPU time " << cpu << " us";
    }
}

TEST(Ms, ZeroAndNegativeReturn) {
    Machine r;
    for (Cell ms : {0, -5, -1500, Cell(0x80000000u)}) {
        EXPECT_EQ(r("MS", {9, ms}), std::vector<Cell>{9});
    }
}

}  // namespace
}  // namespace test
