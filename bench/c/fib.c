/* Recursive Fibonacci, as bench/forth/fib.fs. */
#include <stdio.h>

/* Computes fib(36) by plain double recursion, whose repeated calls are the workload. */
static int __attribute__((noinline)) fib(int n) {
    if (n < 2) return n;
    return fib(n - 1) + fib(n - 2);
}

int main(void) {
    printf("checksum %d\n", fib(36));
    return 0;
}
