\ Word lists and the search order. A word list (its wid is the address of
\ its structure) is: the newest header, the width of its hash key in bits,
\ the link to the word list made before it, its name header (or 0), then the
\ hash table: one chain of two-cell nodes (next node, header) per key.
\ Headers are linked newest first; a header is: link, count byte (length in
\ bits 0-4, $20 immediate, $40 alias: the xt is in the cell after the name,
\ $80 compile only), the name, padding, then the code field.

variable current
variable voc-link
create context 16 cells allot
variable #order
forth-wordlist current !
forth-wordlist voc-link !
forth-wordlist context !
1 #order !

: wid-bucket ( c-addr u wid -- a-addr ) >r r@ cell+ @ string-hash cells r> 16 + + ;
: search-nt ( c-addr u wid -- nt | 0 ) >r 2dup r> wid-bucket @ (find-hashed) ;

: name>string ( nt -- c-addr u ) cell+ count 31 and ;
: name>xt ( nt -- xt )
  dup cell+ c@ dup >r 31 and + 5 + aligned r> $40 and if @ then ;
: name>interpret ( nt -- xt ) name>xt ;
: immediate? ( nt -- flag ) cell+ c@ $20 and 0<> ;
: name>compile ( nt -- xt1 xt2 )
  dup name>xt swap immediate? if ['] execute else ['] compile, then ;

: find-name ( c-addr u -- nt | 0 )
  #order @ 0 ?do
    2dup context i cells + @ search-nt ?dup if nip nip unloop exit then
  loop 2drop 0 ;

: search-wordlist ( c-addr u wid -- 0 | xt 1 | xt -1 )
  search-nt dup if dup name>xt swap immediate? if 1 else -1 then then ;

: wordlist ( -- wid )
  align here >r  0 , 5 , voc-link @ , 0 ,
  here 32 cells dup allot erase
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
: previous ( -- )
  #order @ 0= if -50 throw then
  context cell+ context #order @ 1- cells move  -1 #order +! ;
: forth ( -- ) forth-wordlist context ! ;
: definitions ( -- ) context @ current ! ;
