\ The first word list, with a header for every primitive of the engine.
\ A primitive has no code field in the dictionary: its header carries its
\ execution token in the cell after the name (the flag NAME-ALIAS).

10 hashed-wordlist forth-wordlist
\ The kernel's helpers, which users reach with ALSO INTERNALS: the words
\ between INTERNAL and PUBLIC in the kernel's files go there.
8 internal-wordlist internals-wordlist

\ R@ is the loop index primitive: the top return-stack cell either way.
synonym r@ i
\ The primitive EXIT, for code that compiles it after EXIT became immediate.
synonym (exit) exit

primitive-headers
\ The primitives in parentheses are internal by their names; these are
\ internal too: the parts of compiled code, the locals frame, the engine's
\ hooks, and the raw forms behind the words that users call.
internal-names lit branch ?branch branch-lp ?branch-lp add-under to-upper -text-nocase upper-sum string-hash
internal-names code-field@ does-field@ code-field! does-field! does-mark! /does-mark threading-scheme
internal-names realloc strerror strsignal call-host putc local@ local0@ local1@ local2@ local3@
internal-names flocal@ flocal0@ flocal1@ local-addr lp+lit lp-4 lp+8 lp+16 lp! >locals f>locals
internal-names 2drop-0 3drop-0 up! call-host-sp
internal-names line-terminator usec-clock usec-clock-pair fdot f*+! read-line-count (exit)
