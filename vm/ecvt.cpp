#include "vm/ecvt.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vm {

namespace {

char scratch[ecvt_max_digits + 1];

// A non-negative integer of up to ecvt_max_digits decimal digits, in limbs of nine
// digits each, the least significant first. A double is f * 2^e with f below 2^53;
// that value times 10^(-e) when e < 0 (f * 5^-e), or f * 2^e itself, is such an
// integer, and its decimal digits are the exact digits of the double.
class Decimal {
public:
    explicit Decimal(std::uint64_t f) {
        while (f != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(f % limb_base);
            f /= limb_base;
        }
    }

    // Multiplies by m, which must stay below 2^32 so that a limb product fits.
    void multiply(std::uint32_t m) {
        std::uint64_t carry = 0;
        for (int k = 0; k < size_; ++k) {
            std::uint64_t t = static_cast<std::uint64_t>(limbs_[k]) * m + carry;
            limbs_[k] = static_cast<std::uint32_t>(t % limb_base);
            carry = t / limb_base;
        }
        while (carry != 0) {
            limbs_[size_++] = static_cast<std::uint32_t>(carry % limb_base);
            carry /= limb_base;
        }
    }

    void multiply_power(std::uint32_t factor, int chunk_factor, int chunk, int count) {
        for (; count >= chunk; count -= chunk) multiply(static_cast<std::uint32_t>(chunk_factor));
        for (; count > 0; --count) multiply(factor);
    }

    // The digits, most significant first, without leading zeros; returns their count.
    int digits(char* out) const {
        int n = 0;
        for (int k = size_ - 1; k >= 0; --k) {
            char nine[9];
            std::uint32_t v = limbs_[k];
            for (int d = 8; d >= 0; --d, v /= 10) nine[d] = static_cast<char>('0' + v % 10);
            int from = 0;
            if (n == 0)
                while (from < 8 && nine[from] == '0') ++from;
            for (int d = from; d < 9; ++d) out[n++] = nine[d];
        }
        return n;
    }

private:
    static constexpr std::uint32_t limb_base = 1000000000;
    // f * 5^1074 with f below 2^53, the longest, has 767 digits.
    std::uint32_t limbs_[ecvt_max_digits / 9 + 2] = {};
    int size_ = 0;
};

// The exact decimal digits of a positive finite x into scratch; returns their count
// and sets decpt to the exponent with the point before the first digit.
int exact_digits(double x, int& decpt) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t f = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        f |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    while ((f & 1) == 0) {
        f >>= 1;
        ++e;
    }
    Decimal n(f);
    if (e >= 0)
        n.multiply_power(2, 1 << 29, 29, e);
    else
        n.multiply_power(5, 244140625, 12, -e);   // 5^12
    int count = n.digits(scratch);
    decpt = e >= 0 ? count : count + e;
    return count;
}

// Cuts the count exact digits to ndigit, rounding half to even on the digits cut.
void round_to(int count, int ndigit, int& decpt) {
    char first_cut = scratch[ndigit];
    bool more = false;
    for (int k = ndigit + 1; k < count; ++k) more = more || scratch[k] != '0';
    bool odd = ndigit > 0 && (scratch[ndigit - 1] - '0') % 2 == 1;
    bool up = first_cut > '5' || (first_cut == '5' && (more || odd));
    if (!up || ndigit == 0) return;
    for (int k = ndigit - 1; k >= 0; --k) {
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
    if (x == 0) {
        std::memset(scratch, '0', ndigit);
        scratch[ndigit] = '\0';
        *decpt = 0;
        return scratch;
    }
    int count = exact_digits(x, *decpt);
    if (ndigit < count)
        round_to(count, ndigit, *decpt);
    else
        std::memset(scratch + count, '0', ndigit - count);
    scratch[ndigit] = '\0';
    return scratch;
}

}  // namespace vm
