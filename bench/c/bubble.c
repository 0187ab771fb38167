/* Bubble sort of 1000 pseudo-random cells, as bench/forth/bubble.fs. */
#include <stdint.h>
#include <stdio.h>

/* Each of 40 rounds seeds the generator with its round number before filling the array, then sorts
   it in place and adds a digest to the printed checksum. */
#define N 1000
static int32_t data[N];
static uint32_t seed;

static uint32_t random31(void) {
    seed = (seed * 1103515245u + 12345u) & 2147483647u;
    return seed;
}

static void fill_data(void) {
    for (int i = 0; i < N; ++i) data[i] = (int32_t)(random31() >> 16);
}

static void __attribute__((noinline)) bubble(void) {
    for (int i = 1; i < N; ++i)
        for (int j = 0; j < N - i; ++j)
            if (data[j] > data[j + 1]) {
                int32_t t = data[j];
                data[j] = data[j + 1];
                data[j + 1] = t;
            }
}

static int32_t digest(void) {
    int32_t sum = 0;
    /* Values are at most 32767, so 32767 * 1000 plus the masked sum still fits in 32 bits. */
    for (int i = 0; i < N; ++i) sum = (sum + data[i] * (i + 1)) & 16777215;
    /* A single adjacent pair out of order zeroes the digest. */
    for (int i = 1; i < N; ++i)
        if (data[i - 1] > data[i]) sum = 0;
    return sum;
}

int main(void) {
    int32_t sum = 0;
    for (int r = 0; r < 40; ++r) {
        seed = (uint32_t)r;
        fill_data();
        bubble();
        sum += digest();
    }
    printf("checksum %d\n", sum);
    return 0;
}
