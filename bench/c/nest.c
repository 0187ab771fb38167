/* The nested loop of bench/forth/nest.fs. */
#include <stdint.h>
#include <stdio.h>

static int32_t __attribute__((noinline)) nest(int32_t acc) {
    for (int32_t j = 0; j < 1000; ++j)
        for (int32_t i = 0; i < 1000; ++i) {
            __asm__("" : "+r"(acc)); /* one step at a time, as the Forth does */
            acc = (acc + ((i ^ j) + i - j)) & 1048575;
        }
    return acc;
}

int main(void) {
    int32_t acc = 0;
    for (int r = 0; r < 50; ++r) acc = nest(acc);
    printf("checksum %d\n", acc);
    return 0;
}
