#include "vm/ecvt.h"

#include <cmath>
#include <cstring>

namespace vm {

namespace {

char scratch[ecvt_max_digits + 1];

// Adds one unit in the last of the n digits; a carry out of the first digit turns
// 99..9 into 10..0 and raises the exponent.
void round_up(int n, int& decpt) {
    for (int k = n - 1; k >= 0; --k) {
        if (scratch[k] != '9') {
            ++scratch[k];
            return;
        }
        scratch[k] = '0';
    }
    scratch[0] = '1';
    ++decpt;
}

// The text for an infinity or a NaN, cut to n characters.
char* non_finite(double x, int n, int* decpt) {
    const char* text = std::isnan(x) ? "NaN" : "Inf";
    int len = static_cast<int>(std::strlen(text));
    if (n > len) n = len;
    std::memcpy(scratch, text, n);
    scratch[n] = '\0';
    *decpt = 0;
    return scratch;
}

}  // namespace

char* ecvt(double value, int ndigit, int* decpt, int* sign) {
    if (ndigit > ecvt_max_digits) ndigit = ecvt_max_digits;
    if (ndigit < 0) ndigit = 0;
    double x = value;
    *sign = x < 0 ? 1 : 0;
    if (x < 0) x = -x;
    if (!std::isfinite(x)) return non_finite(x, ndigit, decpt);

    int e = x == 0 ? -1 : static_cast<int>(std::floor(std::log10(x)));
    long double a = x / exp10l(static_cast<long double>(e));
    // floor(log10(x)) can be one off next to a power of ten. Bring a into [1, 10):
    // dividing or multiplying by 10 is monotonic, so neither loop can overshoot
    // and the first digit is the true leading digit.
    if (x != 0) {
        while (a >= 10) { a /= 10; ++e; }
        while (a < 1) { a *= 10; --e; }
    }
    ++e;

    int i = 0;
    for (; i < ndigit; ++i) {
        double c = std::floor(static_cast<double>(a));
        // Rounding a to a double for floor can land on the next integer: below 0
        // after an earlier such step, or 10 when a is within a double's rounding
        // of 10 (16 nines in a row, as in 1E23). Clamp to a decimal digit.
        if (c < 0) c = 0;
        if (c > 9) c = 9;
        a -= c;
        scratch[i] = static_cast<char>('0' + static_cast<int>(c));
        a *= 10;
    }
    if (i > 0 && a >= 5) round_up(i, e);
    scratch[i] = '\0';
    *decpt = e;
    return scratch;
}

}  // namespace vm
