/* The float kernels of bench/forth/float.fs: a dot product and a scalar loop. */
#include <stdint.h>
#include <stdio.h>

/* Adds 10000 dot products and a long partial sum of 1/k^2 into one printed integer, so both
   results are used. */
#define FN 1000
static double va[FN], vb[FN];

static double __attribute__((noinline)) dot(void) {
    double sum = 0.0;
    for (int i = 0; i < FN; ++i) sum = sum + va[i] * vb[i];
    return sum;
}

static double __attribute__((noinline)) basel(int n) {
    double sum = 0.0, k = 1.0;
    for (int i = 0; i < n; ++i) {
        sum = sum + 1.0 / (k * k);
        k = k + 1.0;
    }
    return sum;
}

int main(void) {
    for (int i = 0; i < FN; ++i) {
        va[i] = (double)(i % 7);
        vb[i] = (double)(i % 5 - 2);
    }
    double dots = 0.0;
    for (int r = 0; r < 10000; ++r) {
        dots = dots + dot();
        /* Memory counts as changed here, so dot() cannot be computed once and reused. */
        __asm__ volatile("" ::: "memory");
    }
    /* Every 35 products cancel and the last 20 add to 5, so dots is 50000; the total stays below
       2^31. */
    int32_t sum = (int32_t)(int64_t)dots + (int32_t)(int64_t)(basel(10000000) * 1e9);
    printf("checksum %d\n", sum);
    return 0;
}
