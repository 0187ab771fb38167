// REPRESENT and the digit routine under it: the exact digits of the binary value,
// rounded half to even, compared with the C library's %e on a large sample; the
// carry that adds a digit, zero, u = 0, infinities and NaNs, long digit counts, and
// the first digit next to powers of ten.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "float_support.h"
#include "vm/ecvt.h"

namespace {

using namespace floattest;

struct Case {
    double r;
    Cell u;
    std::string text;   // exactly the u characters REPRESENT stores
    Cell n;
    bool negative, digits;
};

const Case cases[] = {
    {2.5, 1, "2", 1, false, true},                    // a tie goes to the even digit
    {3.5, 1, "4", 1, false, true},
    {-1.25, 2, "12", 1, true, true},
    {0.125, 2, "12", 0, false, true},
    {0.3, 17, "29999999999999999", 0, false, true},   // the double just below 0.3
    {9.96, 2, "10", 2, false, true},                  // the carry adds a digit
    {9.99, 2, "10", 2, false, true},
    {9.5, 1, "1", 2, false, true},                   // "10" cut to one digit
    {-0.0995, 2, "10", 0, true, true},
    {0.0, 4, "0000", 1, false, true},
    {-0.0, 3, "000", 1, false, true},                 // -0 is not negative
    {0.0, 0, "", 1, false, false},
    {2.5, 0, "", 1, false, false},                    // u = 0: nothing stored
    {1.0, 3, "100", 1, false, true},
    {0.5, 1, "5", 0, false, true},
    {1e-5, 2, "10", -4, false, true},
    {123.0, 10, "1230000000", 3, false, true},
    {12345.678, 5, "12346", 5, false, true},
    {-12345.678, 3, "123", 5, true, true},
    {1.7976931348623157e308, 17, "17976931348623157", 309, false, true},
    {4.9406564584124654e-324, 5, "49407", -323, false, true},
    {1e23, 5, "10000", 24, false, true},              // the double is 9.99...e22
    {1e23, 16, "9999999999999999", 23, false, true},
    {100.0, 1, "1", 3, false, true},
};

struct Stored {
    test::Result result;
    std::string text;       // the u characters at c-addr
    bool beyond_intact;     // nothing written after them
};

Stored represent(test::Machine& m, double r, Cell u) {
    std::vector<char> buffer(static_cast<std::size_t>(u) + 16, '#');
    auto result = m.primitive("REPRESENT", {r}, {77, addr(buffer.data()), u});
    bool intact = true;
    for (std::size_t k = static_cast<std::size_t>(u); k < buffer.size(); ++k) intact = intact && buffer[k] == '#';
    return {result, std::string(buffer.data(), static_cast<std::size_t>(u)), intact};
}

TEST(Represent, DigitsExponentAndFlags) {
    test::Machine m;
    for (const Case& c : cases) {
        Stored s = represent(m, c.r, c.u);
        SCOPED_TRACE(show(c.r) + " u=" + std::to_string(c.u));
        EXPECT_EQ(s.text, c.text);
        EXPECT_TRUE(s.beyond_intact);
        EXPECT_EQ(s.result.data, std::vector<Cell>({77, c.n, c.negative ? -1 : 0, c.digits ? -1 : 0}));
        EXPECT_TRUE(s.result.floats.empty());
    }
}

struct NonFinite {
    double r;
    Cell u;
    std::string text;
    bool negative;
};

const NonFinite non_finite_cases[] = {
    {infinity, 5, "Inf  ", false},
    {-infinity, 5, "Inf  ", true},
    {qnan, 4, "NaN ", false},
    {-qnan, 3, "NaN", false},                  // a NaN is not negative
    {infinity, 2, "In", false},                    // never more than u characters
    {-infinity, 0, "", true},
    {qnan, 70, "NaN" + std::string(67, ' '), false},
};

TEST(Represent, InfinityAndNaNGiveTextAndNoDigits) {
    test::Machine m;
    for (const NonFinite& c : non_finite_cases) {
        Stored s = represent(m, c.r, c.u);
        SCOPED_TRACE(show(c.r) + " u=" + std::to_string(c.u));
        EXPECT_EQ(s.text, c.text);
        EXPECT_TRUE(s.beyond_intact);
        ASSERT_EQ(s.result.data.size(), 4u);
        EXPECT_EQ(s.result.data[2], c.negative ? -1 : 0);
        EXPECT_EQ(s.result.data[3], 0);          // flag2: no digits
    }
}

// The true leading digits of x: printf converts the exact binary value.
std::string printf_digits(double x, int ndigit, int& decpt) {
    char text[1024];
    std::snprintf(text, sizeof text, "%.*e", ndigit - 1, x);
    std::string digits;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    decpt = std::atoi(p + 1) + 1;
    return digits;
}

TEST(Represent, LongCountsAreExactThenZeros) {
    // A double has at most 767 significant digits: up to there the digits are those
    // of printf, after them zeros.
    test::Machine m;
    for (Cell u : {63, 64, 65, 100, 300, 767, 800, 1000}) {
        for (double r : {0.5, 1.0 / 3, -123.25, 0.0, 4.9406564584124654e-324, 2.2250738585072009e-308,
                         1.7976931348623157e308}) {
            Stored s = represent(m, r, u);
            SCOPED_TRACE(show(r) + " u=" + std::to_string(u));
            EXPECT_TRUE(s.beyond_intact);
            ASSERT_EQ(s.text.size(), static_cast<std::size_t>(u));
            int decpt;
            std::string want = printf_digits(r, std::min<int>(u, 780), decpt);
            want.resize(static_cast<std::size_t>(u), '0');
            EXPECT_EQ(s.text, want);
            if (r != 0) {
                EXPECT_EQ(s.result.data[1], decpt);
            }
        }
    }
    Stored half = represent(m, 0.5, 70);
    EXPECT_EQ(half.text, "5" + std::string(69, '0'));
}

// Every power of ten from 1E-300 to 1E300 (the double nearest to it, which may lie
// on either side) and the double just below it.
std::vector<double> near_powers_of_ten() {
    std::vector<double> xs;
    for (int k = -300; k <= 300; ++k) {
        double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        xs.push_back(p);
        xs.push_back(std::nextafter(p, 0.0));
    }
    return xs;
}

TEST(Ecvt, FirstDigitNextToPowersOfTen) {
    for (double x : near_powers_of_ten()) {
        int exact_decpt;
        printf_digits(x, 30, exact_decpt);
        for (int ndigit = 1; ndigit <= 22; ++ndigit) {
            int decpt = 0, sign = 1;
            std::string digits = vm::ecvt(x, ndigit, &decpt, &sign);
            SCOPED_TRACE(show(x) + " ndigit=" + std::to_string(ndigit) + " digits=" + digits);
            ASSERT_EQ(digits.size(), static_cast<std::size_t>(ndigit));
            ASSERT_TRUE(digits[0] >= '1' && digits[0] <= '9');
            for (char c : digits) ASSERT_TRUE(c >= '0' && c <= '9');
            EXPECT_EQ(sign, 0);
            // Only a carry out of the first digit may raise the exponent.
            if (decpt == exact_decpt + 1) {
                EXPECT_EQ(digits, "1" + std::string(ndigit - 1, '0'));
            } else {
                EXPECT_EQ(decpt, exact_decpt);
            }
        }
    }
}

TEST(Ecvt, DigitsNextToPowersOfTenMatchTheExactValue) {
    // Up to 15 digits the extended-precision digits, rounded half up, agree with the
    // correctly rounded ones (no double here lies near a halfway point that close).
    for (double x : near_powers_of_ten()) {
        for (int ndigit : {1, 2, 7, 15}) {
            int want_decpt;
            std::string want = printf_digits(x, ndigit, want_decpt);
            int decpt, sign;
            std::string digits = vm::ecvt(-x, ndigit, &decpt, &sign);
            SCOPED_TRACE(show(x) + " ndigit=" + std::to_string(ndigit));
            EXPECT_EQ(digits, want);
            EXPECT_EQ(decpt, want_decpt);
            EXPECT_EQ(sign, 1);
        }
    }
}

TEST(Ecvt, LeadingNinesAreKeptBelowAPowerOfTen) {
    // 1E23 as a double is 99999999999999991611392: sixteen nines, which the
    // digit loop must not turn into a digit of value ten.
    int decpt, sign;
    std::string digits = vm::ecvt(1e23, 18, &decpt, &sign);
    EXPECT_EQ(digits, "999999999999999916");
    EXPECT_EQ(decpt, 23);
    digits = vm::ecvt(std::nextafter(1e23, 0.0), 17, &decpt, &sign);
    EXPECT_EQ(digits, "99999999999999975");
    EXPECT_EQ(decpt, 23);
}

TEST(Ecvt, CountsAreClampedAndZeroHasExponentZero) {
    int decpt, sign;
    std::string digits = vm::ecvt(0.25, vm::ecvt_max_digits + 100, &decpt, &sign);
    EXPECT_EQ(digits.size(), static_cast<std::size_t>(vm::ecvt_max_digits));
    EXPECT_EQ(digits.substr(0, 3), "250");
    EXPECT_EQ(decpt, 0);
    EXPECT_STREQ(vm::ecvt(0.25, -3, &decpt, &sign), "");
    EXPECT_STREQ(vm::ecvt(-0.0, 3, &decpt, &sign), "000");
    EXPECT_EQ(decpt, 0);
    EXPECT_EQ(sign, 0);
    EXPECT_STREQ(vm::ecvt(2.5, 1, &decpt, &sign), "2");   // ties to even
    EXPECT_EQ(decpt, 1);
    EXPECT_STREQ(vm::ecvt(1.25, 2, &decpt, &sign), "12");
    EXPECT_STREQ(vm::ecvt(9.96, 2, &decpt, &sign), "10");
    EXPECT_EQ(decpt, 2);
    EXPECT_STREQ(vm::ecvt(-infinity, 8, &decpt, &sign), "Inf");
    EXPECT_EQ(sign, 1);
}

}  // namespace

// Doubles of every kind: random bit patterns (normal and subnormal), powers of ten
// and their neighbours, and values that lie exactly halfway between two shorter
// decimals (an odd integer times a power of two: 2.5, 0.125, 1.5E-5 as a double ...).
std::vector<double> sample() {
    std::mt19937_64 rng(20261222);
    std::vector<double> xs = near_powers_of_ten();
    while (xs.size() < 5000) {
        double x = std::bit_cast<double>(rng() & 0x7fffffffffffffffULL);
        if (std::isfinite(x)) xs.push_back(x);
    }
    for (int k = 0; k < 1000; ++k) xs.push_back(std::bit_cast<double>(rng() & 0x000fffffffffffffULL));
    for (int k = 0; k < 2000; ++k) {
        double odd = static_cast<double>((rng() % 2000001) * 2 + 1);
        xs.push_back(std::ldexp(odd, static_cast<int>(rng() % 80) - 60));
    }
    for (double x : {5e-324, 1e-323, 2.2250738585072014e-308, 1.7976931348623157e308, 0.5, 1.5, 2.5,
                     1e22, 1e23, 9007199254740993.0, 0.3, 0.1})
        xs.push_back(x);
    return xs;
}

TEST(Ecvt, MatchesTheCLibraryAtEveryPrecision) {
    std::vector<int> precisions;
    for (int p = 1; p <= 40; ++p) precisions.push_back(p);
    for (int p : {50, 63, 64, 100, 200}) precisions.push_back(p);
    int failures = 0;
    for (double x : sample()) {
        for (int ndigit : precisions) {
            int want_decpt;
            std::string want = printf_digits(x, ndigit, want_decpt);
            int decpt, sign;
            std::string digits = vm::ecvt(x, ndigit, &decpt, &sign);
            if (digits != want || decpt != want_decpt) {
                ADD_FAILURE() << show(x) << " ndigit=" << ndigit << ": " << digits << " e" << decpt
                              << ", printf " << want << " e" << want_decpt;
                if (++failures > 20) return;
            }
        }
    }
}

TEST(Represent, MatchesTheCLibraryThroughThePrimitive) {
    test::Machine m;
    std::vector<double> xs = sample();
    for (std::size_t k = 0; k < xs.size(); k += 7) {
        for (Cell u : {1, 2, 15, 16, 17, 18, 25}) {
            double x = k % 2 ? -xs[k] : xs[k];
            Stored s = represent(m, x, u);
            int decpt;
            std::string want = printf_digits(x, u, decpt);
            SCOPED_TRACE(show(x) + " u=" + std::to_string(u));
            ASSERT_EQ(s.text, want);
            ASSERT_EQ(s.result.data, std::vector<Cell>({77, decpt, x < 0 ? -1 : 0, -1}));
        }
    }
}
