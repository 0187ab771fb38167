/* COMPARE and SEARCH over a pseudo-random text, as bench/forth/strings.fs. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define LEN 4096
static unsigned char text[LEN], copy[LEN];
static uint32_t seed;

static uint32_t random31(void) {
    seed = (seed * 1103515245u + 12345u) & 2147483647u;
    return seed;
}

/* The Forth COMPARE: -1, 0 or 1, the shorter string first when one is a prefix. */
static int compare(const unsigned char* a, int alen, const unsigned char* b, int blen) {
    int n = alen < blen ? alen : blen;
    int c = memcmp(a, b, (size_t)n);
    if (c != 0) return c < 0 ? -1 : 1;
    return alen < blen ? -1 : alen > blen;
}

/* The Forth SEARCH: the length of the text from the first match on, or 0 if none. */
static int search(const unsigned char* t, int tlen, const unsigned char* p, int plen) {
    for (int i = 0; i + plen <= tlen; ++i)
        if (memcmp(t + i, p, (size_t)plen) == 0) return tlen - i;
    return 0;
}

static int32_t __attribute__((noinline)) round_(int32_t sum) {
    for (int i = 0; i < 100; ++i) {
        int n = compare(text + i, 2000, copy + i, 2000) + 1;
        n += compare(text, 2000, copy + 1, 2000);
        sum += n;
        sum += search(text, LEN, text + (i * 7) % 3000, 6);
        sum &= 16777215;
    }
    return sum;
}

int main(void) {
    seed = 1;
    for (int i = 0; i < LEN; ++i) text[i] = (unsigned char)('a' + ((random31() >> 16) & 3));
    memcpy(copy, text, LEN);
    int32_t sum = 0;
    for (int r = 0; r < 400; ++r) {
        sum = round_(sum);
        __asm__ volatile("" ::: "memory");
    }
    printf("checksum %d\n", sum);
    return 0;
}
