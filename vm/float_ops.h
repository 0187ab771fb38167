// Floating-point helpers for the float primitives: the conversions between floats
// and double cells (done without the x87 unit, so they round once), and the long
// primitives (REPRESENT, >FLOAT, FDOT, F*+!), which live out of the engine.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "vm/types.h"

namespace vm {

// Sets the process's floating-point environment once at start-up: round to
// nearest, every exception masked (x87 and SSE), x87 at its 64-bit precision.
void init_float_environment();

inline Cell flag(bool b) { return b ? forth_true : forth_false; }

// The double nearest to the double cell hi:lo. hi * 2^32 and the unsigned lo are
// exact doubles, so the one SSE addition is the only rounding (a C conversion of
// a 64-bit integer goes through the x87 unit on this target).
inline Float d_to_f(Cell lo, Cell hi) {
    Float low = static_cast<Float>(static_cast<Cell>(static_cast<UCell>(lo) ^ 0x80000000u)) + 2147483648.0;
    return static_cast<Float>(hi) * 4294967296.0 + low;
}

// r truncated toward zero as a double cell; -2^63 when that does not fit in 64
// bits and for a NaN. Done on the bits: a C conversion of an out-of-range double
// is undefined, and SSE2 has no 64-bit truncation in 32-bit mode.
inline DCell f_to_d(Float r) {
    constexpr DCell too_big = static_cast<DCell>(UINT64_C(1) << 63);
    UDCell bits = std::bit_cast<UDCell>(r);
    int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    if (exponent < 0) return 0;
    // 2^63 and beyond, infinities and NaNs; -2^63 itself is the same value.
    if (exponent >= 63) return too_big;
    UDCell mantissa = (bits & ((UINT64_C(1) << 52) - 1)) | (UINT64_C(1) << 52);
    UDCell magnitude = exponent >= 52 ? mantissa << (exponent - 52) : mantissa >> (52 - exponent);
    return static_cast<DCell>((bits >> 63) ? UDCell{0} - magnitude : magnitude);
}

// What REPRESENT leaves on the data stack.
struct Represented {
    Cell n;
    Cell flag1;
    Cell flag2;
};
// REPRESENT: the u leading digits of r at dest (exactly u characters written).
Represented represent(Float r, Byte* dest, UCell u);

// >FLOAT: converts the u characters at text; false when they are not a number.
bool to_float(const char* text, UCell u, Float& result);

// FDOT: the sum of x(i) * y(i) for i < count, kept in extended precision and
// rounded once. Element i of a vector lies at its address + i * its stride.
Float fdot(Cell x, Cell xstride, Cell y, Cell ystride, UCell count);
// F*+!: y(i) := ra * x(i) + y(i) for i = 0, 1, ... count - 1 in this order.
void f_star_plus_store(Float ra, Cell x, Cell xstride, Cell y, Cell ystride, UCell count);

}  // namespace vm
