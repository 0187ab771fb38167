// Helpers shared by the float tests: comparing doubles bit for bit (so that -0
// differs from +0 and NaNs match) and describing them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/machine.h"

namespace floattest {

using test::Cell;
using test::Float;

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Equal bit for bit, or both NaN (whatever their payloads).
inline bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

inline Cell addr(const void* p) { return vm::to_cell(const_cast<void*>(p)); }

// Describes a double for failure messages: its value and its bits.
inline std::string show(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g [%016llx]", x, static_cast<unsigned long long>(bits(x)));
    return text;
}

inline constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

}  // namespace floattest
