/* The byte sieve, as bench/forth/sieve.fs. */
#include <stdio.h>
#include <string.h>

/* Counts primes 1500 times over odd numbers only: flags[i] stands for 2i + 3, and flags still set
   when reached are counted. */
#define SIZE 8190
static char flags[SIZE];

static int __attribute__((noinline)) primes(void) {
    int count = 0;
    memset(flags, 1, SIZE);
    for (int i = 0; i < SIZE; ++i) {
        if (flags[i]) {
            int prime = i + i + 3;
            /* Starts at three times the prime: for 3, index 3 is 9, then 15. */
            for (int k = prime + i; k < SIZE; k += prime) flags[k] = 0;
            ++count;
        }
    }
    return count;
}

int main(void) {
    int sum = 0;
    for (int r = 0; r < 1500; ++r) sum += primes();
    printf("checksum %d\n", sum);
    return 0;
}
