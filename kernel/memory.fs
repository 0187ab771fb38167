\ Dynamic memory. ALLOCATE and FREE are primitives with the standard stack
\ effects and iors; RESIZE is in core.fs, built on the REALLOC primitive: when
\ the block cannot be resized REALLOC answers 0 and leaves it allocated and
\ unchanged, and RESIZE hands back the block's original address with the ior.

build-current environment-wordlist
: memory-alloc true ;
: memory-alloc-ext true ;
build-current forth-wordlist
