\ Calling C: libc's strlen and snprintf (six and eight arguments), libm's
\ cos, pow and ldexp (float arguments and results). Checked with the T{ ... }T tester.
s" tester.fr" included decimal
s" libc.so.6" open-lib constant libc
s" libm.so.6" open-lib constant libm
T{ libc 0<> libm 0<> -> true true }T
T{ s" no-such-library.so" open-lib -> 0 }T
T{ libc s" no_such_function_here" lib-sym -> 0 }T
T{ libc s" strlen" lib-sym 0<> -> true }T

\ The C library's own symbol lookup picks the default version of a name, as
\ dlsym does on the C library itself (not on the default scope, where a
\ sanitizer runtime puts its own dlopen and popen first), through the GNU hash
\ table and through the SysV one.
\ (The lookup is one of the kernel's internal words.)
also internals
T{ s" dlopen" libc-symbol  libc s" dlopen" lib-sym = -> true }T
T{ s" dlsym" libc-symbol  libc s" dlsym" lib-sym = -> true }T
\ realpath and popen have an older version first in the table.
T{ s" realpath" libc-symbol  libc s" realpath" lib-sym = -> true }T
T{ s" popen" libc-symbol  libc s" popen" lib-sym = -> true }T
T{ s" no_such_symbol_at_all" libc-symbol -> 0 }T
: sysv-symbol ( c-addr u -- addr )
  dyn-gnuhash @ >r  0 dyn-gnuhash !  libc-symbol  r> dyn-gnuhash ! ;
T{ s" dlopen" sysv-symbol  libc s" dlopen" lib-sym = -> true }T
T{ s" strtol" sysv-symbol  libc s" strtol" lib-sym = -> true }T
T{ s" realpath" sysv-symbol  libc s" realpath" lib-sym = -> true }T
T{ s" no_such_symbol_at_all" sysv-symbol -> 0 }T
previous

libc s" strlen" c-function c-strlen ( a -- n )
T{ s" hello, world" >c-string c-strlen -> 12 }T
T{ s" " >c-string c-strlen -> 0 }T
\ The primitive directly, with the address from lib-sym.
T{ s" abc" >c-string  libc s" strlen" lib-sym call1 -> 3 }T

create cbuf 64 allot
libc s" snprintf" c-function c-snprintf6 ( a n a n n n -- n )
libc s" snprintf" c-function c-snprintf8 ( a n a n n n n n -- n )
T{ cbuf 64 s" %d-%d-%d" >c-string 1 22 333 c-snprintf6 -> 8 }T
T{ cbuf 8 s" 1-22-333" compare -> 0 }T
T{ cbuf 64 s" %d%d%d%d%d" >c-string 1 2 3 4 5 c-snprintf8 -> 5 }T
T{ cbuf 5 s" 12345" compare -> 0 }T
\ A format with a double: the float goes in as two cells.
libc s" snprintf" c-function c-snprintf-f ( a n a f -- n )
T{ cbuf 64 s" %.3f" >c-string 2.5e c-snprintf-f -> 5 }T
T{ cbuf 5 s" 2.500" compare -> 0 }T

libm s" cos" c-function c-cos ( f -- f )
libm s" pow" c-function c-pow ( f f -- f )
libm s" ldexp" c-function c-ldexp ( f n -- f )
T{ 0e c-cos 1e f= -> true }T
T{ 1e c-cos 1e fcos f= -> true }T
T{ 2e 10e c-pow 1024e f= -> true }T
T{ 1.5e 3 c-ldexp 12e f= -> true }T
\ Three doubles fill six cells (FCALL6); one more cell goes through FCALL20.
libm s" fma" c-function c-fma ( f f f -- f )
libm s" fma" c-function c-fma+ ( f f f n -- f )
T{ 2e 3e 4e c-fma 10e f= -> true }T
T{ 2e 3e 4e 99 c-fma+ 10e f= -> true }T
\ A double-cell argument goes in as a C long long, low cell first.
libc s" llabs" c-function c-llabs ( d -- n )
T{ -5. c-llabs -> 5 }T
T{ -4294967296. c-llabs -> 0 }T
T{ fdepth -> 0 }T

\ A void result leaves nothing.
libc s" srand" c-function c-srand ( n -- )
T{ 1 c-srand -> }T

cr .( C call errors: ) #errors @ . cr
bye
