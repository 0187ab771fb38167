\ Word lists and the search order. A word list (its wid is the address of
\ its structure) is: the newest header, the width of its hash key in bits,
\ the link to the word list made before it, its name header (or 0), then the
\ hash table: one chain of two-cell nodes (next node, header) per key.
\ Headers are linked newest first; a header is: link, count byte (the length
\ under NAME-LENGTH-MASK and the flags NAME-IMMEDIATE, NAME-ALIAS: the xt is in
\ the cell after the name, NAME-COMPILE-ONLY), the name, padding, then the
\ code field. The WORDLIST-, NAME- and NODE- offsets are the builder's.

variable current
internal
variable voc-link
public
create context 16 cells allot
internal
variable #order
forth-wordlist current !
forth-wordlist voc-link !
forth-wordlist context !
1 #order !

: wid-bucket ( c-addr u wid -- a-addr ) >r r@ wordlist-bits + @ string-hash cells r> wordlist-chains + + ;
: search-nt ( c-addr u wid -- nt | 0 ) >r 2dup r> wid-bucket @ (find-hashed) ;

: name-flags ( nt -- u ) name-count + c@ ;
public
: name>string ( nt -- c-addr u ) name-count + count name-length-mask and ;
: name>xt ( nt -- xt )
  dup name-flags dup >r name-length-mask and + name-chars + aligned r> name-alias and if @ then ;
: name>interpret ( nt -- xt ) name>xt ;
internal
: immediate? ( nt -- flag ) name-flags name-immediate and 0<> ;
public
: name>compile ( nt -- xt1 xt2 )
  dup name>xt swap immediate? if ['] execute else ['] compile, then ;

: find-name ( c-addr u -- nt | 0 )
  #order @ 0 ?do
    2dup context i cells + @ search-nt ?dup if nip nip unloop exit then
  loop 2drop 0 ;

: search-wordlist ( c-addr u wid -- 0 | xt 1 | xt -1 )
  search-nt dup if dup name>xt swap immediate? if 1 else -1 then then ;

: wordlist ( -- wid )
  align here >r  wordlist-chains 32 cells + dup allot r@ swap erase
  5 r@ wordlist-bits + !  voc-link @ r@ wordlist-link + !
  r@ voc-link ! r> ;

: get-current ( -- wid ) current @ ;
: set-current ( wid -- ) current ! ;
: get-order ( -- widn ... wid1 n )
  #order @ 0 ?do #order @ i - 1- cells context + @ loop #order @ ;
: only ( -- ) forth-wordlist context ! 1 #order ! ;
: set-order ( widn ... wid1 n -- )
  dup -1 = if drop only exit then
  dup 16 u> if -49 throw then
  dup #order ! 0 ?do context i cells + ! loop ;
: also ( -- )
  #order @ 16 = if -49 throw then
  context dup cell+ #order @ cells move  1 #order +! ;
\ The last word list stays: without it nothing would be found, not even ONLY.
: previous ( -- )
  #order @ 2 < if -50 throw then
  context cell+ context #order @ 1- cells move  -1 #order +! ;
: forth ( -- ) forth-wordlist context ! ;
: definitions ( -- ) context @ current ! ;
