\ Extended characters in UTF-8: an xchar is a Unicode code point, stored in
\ one to four bytes. Decoding is bounded by the string it reads: a sequence
\ that is malformed, overlong, a surrogate or cut off by the end of the
\ string counts as one xchar of one byte, the byte's value, and no word
\ reads past the end of its string.

: xc-size ( xchar -- u )
  dup $80 u< if drop 1 exit then
  dup $800 u< if drop 2 exit then
  $10000 u< if 3 else 4 then ;

internal
: continuation? ( char -- flag ) $C0 and $80 = ;
\ The length of the sequence a byte starts; 1 for a byte that starts none.
: lead-size ( char -- u )
  dup $C2 $E0 within if drop 2 exit then
  dup $E0 $F0 within if drop 3 exit then
  $F0 $F5 within if 4 else 1 then ;
\ Encoded in its shortest form, no surrogate, at most U+10FFFF.
: well-formed? ( xchar u -- flag )
  over xc-size =  over $D800 $E000 within 0= and  swap $110000 u< and ;

\ The n bytes at c-addr (n from 2 to 4, all of them in the string) as one
\ xchar; false at the first byte that does not continue the sequence.
: xc-sequence ( c-addr n -- xchar true | false )
  over c@ $FF 2 pick 1+ rshift and   ( c-addr n x )
  over 1 ?do
    2 pick i + c@ dup continuation? 0= if 2drop 2drop false unloop exit then
    $3F and swap 6 lshift or
  loop
  rot drop tuck swap well-formed? dup 0= if nip then ;

\ The first xchar of a string of u bytes (u at least 1) and its size.
: xc-decode ( c-addr u -- xchar u' )
  over c@ lead-size tuck u< if drop c@ 1 exit then
  dup 1 = if drop c@ 1 exit then
  2dup xc-sequence if -rot nip exit then
  drop c@ 1 ;

public
\ XC@+ has no length: it reads a sequence up to its first byte that does
\ not continue it.
: xc@+ ( xc-addr1 -- xc-addr2 xchar ) dup 4 xc-decode rot + swap ;
: xchar+ ( xc-addr1 -- xc-addr2 ) xc@+ drop ;
: xchar- ( xc-addr1 -- xc-addr2 )
  1- 3 begin over c@ continuation? over 0> and while 1- swap 1- swap repeat drop ;

: xc!+ ( xchar xc-addr1 -- xc-addr2 )
  over xc-size dup 1 = if drop tuck c! 1+ exit then  ( xchar xc-addr n )
  >r  1 r@ 1- do
    over $3F and $80 or over i + c!  swap 6 rshift swap
  -1 +loop
  swap $FF00 r@ rshift $FF and or over c!  r> + ;
: xc!+? ( xchar xc-addr1 u1 -- xc-addr2 u2 flag )
  2 pick xc-size over u> if rot drop false exit then
  >r dup >r xc!+ dup r> - r> swap - true ;
: xc, ( xchar -- ) dup xc-size ensure-room  here xc!+ here - allot ;

: x-size ( xc-addr u1 -- u2 ) dup if xc-decode nip else nip then ;
: +x/string ( xc-addr1 u1 -- xc-addr2 u2 ) 2dup x-size /string ;

internal
\ Where the last sequence of a string starts: back over at most three
\ continuation bytes, never before the string.
: back-start ( c-addr u -- k )
  dup 4 - 0 max >r 1-
  begin dup r@ > if 2dup + c@ continuation? else false then while 1- repeat
  rdrop nip ;
\ The size of the last xchar of a string of u bytes (u at least 1).
: last-size ( c-addr u -- n )
  2dup back-start /string tuck xc-decode nip over = if else drop 1 then ;
public
: x\string- ( xc-addr u1 -- xc-addr u2 ) dup if 2dup last-size - then ;
\ Drops a sequence that the end of the string cuts off.
: -trailing-garbage ( xc-addr u1 -- xc-addr u2 )
  dup 0= if exit then
  2dup back-start  2 pick over + c@ lead-size  2 pick 2 pick - > if nip else drop then ;
