/* Integer matrix multiply, 100 x 100, as bench/forth/matmul.fs. */
#include <stdint.h>
#include <stdio.h>

/* Fills two matrices once, then multiplies them 20 times, adding a digest of the product to the
   checksum after each round. */
#define N 100
static int32_t ma[N * N], mb[N * N], mc[N * N];

static void init(void) {
    for (int i = 0; i < N * N; ++i) {
        /* Entries span -6 to 6 here and -8 to 8 in mb, so no product cell exceeds 4800 in
           magnitude. */
        ma[i] = i * 7 % 13 - 6;
        mb[i] = i * 11 % 17 - 8;
    }
}

static void __attribute__((noinline)) mmul(void) {
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            int32_t sum = 0;
            for (int k = 0; k < N; ++k) sum += ma[r * N + k] * mb[k * N + c];
            mc[r * N + c] = sum;
        }
}

static int32_t digest(void) {
    int32_t sum = 0;
    /* The mask wraps negative totals modulo 2^24, keeping each digest non-negative. */
    for (int i = 0; i < N * N; ++i) sum = (sum + mc[i]) & 16777215;
    return sum;
}

int main(void) {
    int32_t sum = 0;
    init();
    for (int r = 0; r < 20; ++r) {
        mmul();
        sum += digest();
        __asm__ volatile("" ::: "memory"); /* keep every round */
    }
    printf("checksum %d\n", sum);
    return 0;
}
