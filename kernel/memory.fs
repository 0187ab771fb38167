\ Dynamic memory. ALLOCATE and FREE are primitives with the standard stack
\ effects and iors. The REALLOC primitive answers 0 when it cannot resize; the
\ block is then still allocated and unchanged, and RESIZE hands back its
\ original address with the ior.

: resize ( a-addr1 u -- a-addr2 ior )
  over >r realloc dup if nip r> swap else r> drop then ;

build-current environment-wordlist
: memory-alloc true ;
: memory-alloc-ext true ;
build-current forth-wordlist
