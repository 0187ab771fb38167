// Double-cell helpers for the arithmetic primitives: joining and splitting the
// two cells of a double, and the three double-by-single divisions. They are
// inline because the bodies that use them sit in the hot engine function.
#pragma once

#include "vm/types.h"

namespace vm {

// The double whose less significant cell is lo and more significant cell is hi.
inline DCell make_double(Cell lo, Cell hi) {
    return static_cast<DCell>((static_cast<UDCell>(static_cast<UCell>(hi)) << 32) | static_cast<UCell>(lo));
}
inline Cell low_cell(DCell d) { return static_cast<Cell>(static_cast<UCell>(static_cast<UDCell>(d))); }
inline Cell high_cell(DCell d) { return static_cast<Cell>(static_cast<UCell>(static_cast<UDCell>(d) >> 32)); }

// Executes a real 32-bit hardware division by zero, so that the host raises the
// arithmetic trap. The 64-bit divisions below are library calls on i386 that
// would not trap by themselves. Both operands are volatile: with a known
// dividend such as 1 the compiler replaces the division by a comparison.
inline void raise_division_trap() {
    volatile Cell dividend = 1;
    volatile Cell zero = 0;
    volatile Cell quotient = dividend / zero;
    (void)quotient;
}

// Remainder and quotient of a double-by-single division; only the low cell of
// the quotient is kept, an oversized quotient wraps silently.
struct RemQuot {
    Cell rem;
    Cell quot;
};

// Symmetric division: quotient truncated toward zero, remainder of the dividend's sign.
inline RemQuot sm_rem(DCell d, Cell n) {
    if (n == 0) raise_division_trap();
    // d / -1 is the one 64-bit division whose quotient (2^63) overflows the host
    // type; its low cell is that of -d and the remainder is 0.
    if (n == -1) return {0, low_cell(static_cast<DCell>(0 - static_cast<UDCell>(d)))};
    return {static_cast<Cell>(d % n), low_cell(d / n)};
}

// Floored division: the symmetric result, moved toward minus infinity when the
// signs of dividend and divisor differ and the remainder is not zero.
inline RemQuot fm_mod(DCell d, Cell n) {
    RemQuot r = sm_rem(d, n);
    if ((d < 0) != (n < 0) && r.rem != 0) {
        r.quot -= 1;
        r.rem += n;
    }
    return r;
}

// Unsigned division of a double by a single.
inline RemQuot um_mod(UDCell ud, UCell u) {
    if (u == 0) raise_division_trap();
    return {static_cast<Cell>(static_cast<UCell>(ud % u)), static_cast<Cell>(static_cast<UCell>(ud / u))};
}

}  // namespace vm
