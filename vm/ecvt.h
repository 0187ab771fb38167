// Decimal digits of a double, for REPRESENT.
#pragma once

namespace vm {

// Most digits ecvt produces; its buffer holds them and a NUL. A double has at most
// 767 significant decimal digits, so every digit after these is a zero.
constexpr int ecvt_max_digits = 800;

// The ndigit (at most ecvt_max_digits) leading decimal digits of the exact value of
// value, correctly rounded (half to even on the exact binary value, as printf's %e
// rounds), as a NUL-terminated string in a static buffer that the next call
// overwrites. decpt receives the decimal exponent with the point before the first
// digit, sign 1 for a negative value (not for -0) and 0 otherwise. For a non-zero
// finite value the first digit is always 1 to 9; zero gives zeros and decpt 0. An
// infinity or a NaN gives the text "Inf" or "NaN" (cut to ndigit characters) and
// decpt 0. Lives in namespace vm so that it never replaces the C library's ecvt.
char* ecvt(double value, int ndigit, int* decpt, int* sign);

}  // namespace vm
