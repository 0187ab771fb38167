// The elementary functions against the host library, and the floating-point
// environment: no operation traps, and none changes the environment.
#include <fenv.h>
#include <fpu_control.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "float_support.h"
#include "vm/float_ops.h"

namespace {

using namespace floattest;

struct Function {
    const char* name;
    double (*host)(double);
};

const Function functions[] = {
    {"FACOS", [](double x) { return std::acos(x); }},
    {"FASIN", [](double x) { return std::asin(x); }},
    {"FATAN", [](double x) { return std::atan(x); }},
    {"FCOS", [](double x) { return std::cos(x); }},
    {"FEXP", [](double x) { return std::exp(x); }},
    {"FEXPM1", [](double x) { return std::expm1(x); }},
    {"FLN", [](double x) { return std::log(x); }},
    {"FLNP1", [](double x) { return std::log1p(x); }},
    {"FLOG", [](double x) { return std::log10(x); }},
    {"FALOG", [](double x) { return ::exp10(x); }},
    {"FSIN", [](double x) { return std::sin(x); }},
    {"FSQRT", [](double x) { return std::sqrt(x); }},
    {"FTAN", [](double x) { return std::tan(x); }},
    {"FSINH", [](double x) { return std::sinh(x); }},
    {"FCOSH", [](double x) { return std::cosh(x); }},
    {"FTANH", [](double x) { return std::tanh(x); }},
    {"FASINH", [](double x) { return std::asinh(x); }},
    {"FACOSH", [](double x) { return std::acosh(x); }},
    {"FATANH", [](double x) { return std::atanh(x); }},
};

// Inside and outside the domains, poles, overflow, signed zeros, infinities and NaNs.
const double samples[] = {0.0, -0.0, 0.5, -0.5, 1, -1, 2, -2, 0.1, 3.141592653589793, 10, 22.5,
                          -7.25, 1e-10, 710, -750, 1e300, -1e300, infinity, -infinity, qnan};

TEST(FloatFunctions, MatchTheHostLibrary) {
    test::Machine m;
    for (const Function& f : functions) {
        for (double x : samples) {
            auto r = m.primitive(f.name, {4.0, x});
            ASSERT_EQ(r.floats.size(), 2u) << f.name;
            EXPECT_EQ(r.floats[0], 4.0);
            double want = f.host(x);
            EXPECT_TRUE(same(r.floats[1], want)) << f.name << " " << show(x) << " gave " << show(r.floats[1]) << " host " << show(want);
        }
    }
}

TEST(FloatFunctions, KnownValues) {
    const std::pair<const char*, std::pair<double, double>> known[] = {
        {"FALOG", {2, 100}}, {"FALOG", {-1, 0.1}}, {"FSQRT", {2, 1.4142135623730951}},
        {"FSQRT", {-1, qnan}}, {"FLN", {0.0, -infinity}}, {"FLN", {-1, qnan}}, {"FACOS", {2, qnan}},
        {"FATANH", {1, infinity}}, {"FEXP", {1000, infinity}}, {"FLOG", {1000, 3}}, {"FEXP", {0.0, 1}},
    };
    test::Machine m;
    for (auto [name, io] : known) {
        auto r = m.primitive(name, {io.first});
        ASSERT_EQ(r.floats.size(), 1u);
        EXPECT_TRUE(same(r.floats[0], io.second)) << name << " " << io.first << " gave " << show(r.floats[0]);
    }
}

TEST(FloatFunctions, Atan2TakesTheDeeperOperandFirst) {
    const std::pair<double, double> args[] = {{1, 0.0}, {0.0, -1}, {-0.0, -1}, {1, 1}, {-3, 2}, {0.0, 0.0}, {infinity, -infinity}, {qnan, 1}};
    test::Machine m;
    for (auto [y, x] : args) {
        auto r = m.primitive("FATAN2", {y, x});
        ASSERT_EQ(r.floats.size(), 1u);
        EXPECT_TRUE(same(r.floats[0], std::atan2(y, x))) << y << " " << x;
    }
    auto r = m.primitive("FATAN2", {1, 0.0});
    EXPECT_EQ(r.floats.at(0), std::acos(0.0));
}

TEST(FloatFunctions, SinCosLeavesSineBelowCosine) {
    test::Machine m;
    for (double x : samples) {
        auto r = m.primitive("FSINCOS", {6.0, x});
        ASSERT_EQ(r.floats.size(), 3u);
        EXPECT_EQ(r.floats[0], 6.0);
        EXPECT_TRUE(same(r.floats[1], std::sin(x))) << show(x);
        EXPECT_TRUE(same(r.floats[2], std::cos(x))) << show(x);
    }
}

// Operations that raise every IEEE exception, run through the engine. Returns
// true when each result is the IEEE default one.
bool exceptional_results_are_defaults(test::Machine& m) {
    auto F = [&](const char* name) { return m.prim(name); };
    bool ok = true;
    auto r = m.primitive("F/", {1, 0.0});                     // division by zero
    ok = ok && r.floats.at(0) == infinity;
    r = m.primitive("F/", {-1, 0.0});
    ok = ok && r.floats.at(0) == -infinity;
    r = m.primitive("F/", {0.0, 0.0});                        // invalid
    ok = ok && std::isnan(r.floats.at(0));
    r = m.primitive("F*", {1e308, 10});                       // overflow
    ok = ok && r.floats.at(0) == infinity;
    r = m.primitive("F*", {1e-308, 1e-308});                  // underflow, inexact
    ok = ok && r.floats.at(0) == 0;
    r = m.primitive("FSQRT", {-1});
    ok = ok && std::isnan(r.floats.at(0));
    r = m.primitive("FLN", {0.0});
    ok = ok && r.floats.at(0) == -infinity;
    r = m.primitive("FACOS", {2});
    ok = ok && std::isnan(r.floats.at(0));
    r = m.primitive("FEXP", {1e4});
    ok = ok && r.floats.at(0) == infinity;
    r = m.primitive("F<", {qnan, 1});                          // an ordered compare of a NaN
    ok = ok && r.data.at(0) == 0;
    r = m.primitive("F>D", {qnan});
    ok = ok && r.data.at(1) == static_cast<Cell>(0x80000000u);
    r = m.primitive("F>D", {1e300});
    ok = ok && r.data.at(1) == static_cast<Cell>(0x80000000u);
    float single;
    r = m.primitive("SF!", {1e40}, {addr(&single)});
    ok = ok && single == HUGE_VALF;
    r = m.primitive("FROUND", {qnan});
    ok = ok && std::isnan(r.floats.at(0));
    r = m.primitive("F**", {-8, 0.5});
    ok = ok && std::isnan(r.floats.at(0));
    double big[2] = {1e308, infinity};
    m.floats_in = {};
    m.data_in = {addr(big), 8, addr(big), 8, 2};
    r = m.run({F("FDOT")});
    ok = ok && r.floats.at(0) == infinity;
    double zero[1] = {0.0};
    m.floats_in = {infinity};
    m.data_in = {addr(zero), 8, addr(zero), 8, 1};
    r = m.run({F("F*+!")});
    ok = ok && std::isnan(zero[0]);
    char text[8];
    r = m.primitive("REPRESENT", {qnan}, {addr(text), 8});
    ok = ok && r.data.at(2) == 0;
    const char huge[] = "1e999";
    r = m.primitive(">FLOAT", {}, {addr(huge), 5});
    ok = ok && r.floats.at(0) == infinity;
    return ok;
}

TEST(FloatEnvironment, NothingTrapsInTheDefaultEnvironment) {
    // Nothing is unmasked first: this is the environment every process starts with.
    int round = fegetround();
    int enabled = fegetexcept();
    test::Machine m;
    EXPECT_TRUE(exceptional_results_are_defaults(m));
    EXPECT_EQ(fegetround(), round);
    EXPECT_EQ(fegetexcept(), enabled);
}

// Unmasks every exception, sets another rounding mode and cuts the x87 unit to
// double precision, then sets up the engine's environment as main does and runs
// the exceptional operations. Exits 0 when all is as it should be; a trap ends
// the process with SIGFPE.
[[noreturn]] void run_after_hostile_environment() {
    feclearexcept(FE_ALL_EXCEPT);   // flags raised earlier would trap at once
    feenableexcept(FE_ALL_EXCEPT & ~FE_INEXACT);
    fesetround(FE_UPWARD);
    fpu_control_t cw;
    _FPU_GETCW(cw);
    cw = (cw & ~_FPU_EXTENDED) | _FPU_DOUBLE;
    _FPU_SETCW(cw);

    vm::init_float_environment();
    test::Machine m;
    bool ok = exceptional_results_are_defaults(m);
    ok = ok && fegetround() == FE_TONEAREST && fegetexcept() == 0;
    // To nearest: 1/3 rounds down here, it would round up under FE_UPWARD.
    auto r = m.primitive("F/", {1, 3});
    ok = ok && r.floats.at(0) == 0.33333333333333331;
    // 1e16 + 1 - 1e16 is 1 only with the 64-bit significand.
    double x[3] = {1e16, 1, -1e16}, y[3] = {1, 1, 1};
    m.floats_in = {};
    m.data_in = {addr(x), 8, addr(y), 8, 3};
    r = m.run({m.prim("FDOT")});
    ok = ok && r.floats.at(0) == 1.0;
    std::exit(ok ? 0 : 1);
}

TEST(FloatEnvironment, StartUpMasksWhatWasUnmasked) {
    EXPECT_EXIT(run_after_hostile_environment(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
