"""Whether a program carries the address sanitizer's runtime. That runtime
checks every store and ends the process at the first one outside its block,
so a program that overwrites memory on purpose (to see what the engine does
with the wreck) is stopped before the engine ever sees the damage."""


def address_sanitized(program):
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()
