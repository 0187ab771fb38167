#include "vm/float_ops.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/hoststring.h"
#include "vm/ecvt.h"

namespace vm {

// Done by the instructions themselves rather than the C library's fenv calls,
// which test the processor's features through the dynamic loader's own data:
// the programs link the math library statically, and it cannot reach that data.
void init_float_environment() {
    // x87: every exception masked, round to nearest, 64-bit precision, no
    // exception flags (the control word 0x37f).
    asm volatile("fninit");
    // SSE: every exception masked, round to nearest, no flags, no flushing of
    // subnormals to zero. A trap from an image's arithmetic would be a crash,
    // not a Forth exception.
    unsigned mxcsr = 0x1f80;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}

Represented represent(Float r, Byte* dest, UCell u) {
    int decpt = 0;
    int sign = 0;
    // u goes to ecvt as a signed count, as the digit routine takes it.
    const char* digits = ecvt(r, static_cast<int>(u), &decpt, &sign);
    bool finite = std::isfinite(r);
    UCell len = static_cast<UCell>(std::strlen(digits));
    if (len > u) len = u;
    std::memcpy(dest, digits, len);
    // Past the digits ecvt keeps a finite value continues with zeros (exactly: a
    // double has fewer significant digits than that); the text of an
    // infinity or a NaN is padded with blanks. Never more than u characters.
    std::memset(dest + len, finite ? '0' : ' ', u - len);
    Represented out;
    out.n = r == 0 ? 1 : decpt;
    out.flag1 = flag(sign == 1);
    out.flag2 = flag(digits[0] >= '0' && digits[0] <= '9');
    return out;
}

namespace {

bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtod over the whole text: true when it converted every character.
bool convert_all(char* text, char* text_end, double& value, char*& stop) {
    value = std::strtod(text, &stop);
    return stop == text_end;
}

}  // namespace

bool to_float(const char* text, UCell u, Float& result) {
    char* s = host::cstr(text, u, 1);
    // A text that cannot be copied is no number; a NUL inside the text is no
    // part of one either.
    if (s == nullptr || std::strlen(s) != u) return false;
    UCell len = u;
    bool negative = len > 0 && s[0] == '-';
    if (negative) {
        ++s;
        --len;
    }
    // Trailing white space goes, and so does an exponent letter left without
    // digits ("1.5E", "1.5d"); the first character always stays.
    if (len > 0) {
        UCell last = len - 1;
        while (last > 0 && is_white(s[last])) --last;
        char c = s[last];
        len = (c == 'D' || c == 'E' || c == 'd' || c == 'e') ? last : last + 1;
        s[len] = '\0';
    }
    double value;
    char* stop;
    bool ok = convert_all(s, s + len, value, stop);
    // strtod knows no D exponent: make it an E and try once more.
    if (!ok && (*stop == 'd' || *stop == 'D')) {
        *stop = 'E';
        ok = convert_all(s, s + len, value, stop);
    }
    if (ok) result = negative ? -value : value;
    return ok;
}

namespace {

Float load(UCell addr) {
    Float r;
    std::memcpy(&r, to_ptr<Byte>(static_cast<Cell>(addr)), sizeof r);
    return r;
}

void store(UCell addr, Float r) {
    std::memcpy(to_ptr<Byte>(static_cast<Cell>(addr)), &r, sizeof r);
}

}  // namespace

// The addresses advance in unsigned arithmetic so that any stride, negative ones
// included, wraps modulo 2^32 like every other address computation.
Float fdot(Cell x, Cell xstride, Cell y, Cell ystride, UCell count) {
    long double sum = 0;
    UCell p = static_cast<UCell>(x);
    UCell q = static_cast<UCell>(y);
    for (UCell i = 0; i < count; ++i) {
        sum += static_cast<long double>(load(p)) * static_cast<long double>(load(q));
        p += static_cast<UCell>(xstride);
        q += static_cast<UCell>(ystride);
    }
    return static_cast<Float>(sum);
}

void f_star_plus_store(Float ra, Cell x, Cell xstride, Cell y, Cell ystride, UCell count) {
    long double factor = ra;
    UCell p = static_cast<UCell>(x);
    UCell q = static_cast<UCell>(y);
    for (UCell i = 0; i < count; ++i) {
        long double xi = load(p);
        store(q, static_cast<Float>(factor * xi + static_cast<long double>(load(q))));
        p += static_cast<UCell>(xstride);
        q += static_cast<UCell>(ystride);
    }
}

}  // namespace vm
