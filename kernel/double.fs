\ Double-cell numbers: output, constants, variables and values, mixed
\ multiply-divide. The arithmetic and comparisons (D+ D- DNEGATE D2* D2/ D=
\ D< D0= D0< DU< M+ 2ROT ...) are primitives already.

: d>s ( d -- n ) drop ;
: dmax ( d1 d2 -- d3 ) 2over 2over d< if 2swap then 2drop ;
: dmin ( d1 d2 -- d3 ) 2over 2over d< 0= if 2swap then 2drop ;

: d. ( d -- ) (d.) type space ;
: d.r ( d n -- ) >r (d.) r> over - spaces type ;

internal
\ M*/ keeps the product of d1 and n1 as a 96-bit triple (t0 t1 t2, t0 least
\ significant) so that no bits are lost before the division. The quotient is
\ truncated toward zero, as / and SM/REM truncate.
: ut* ( ud u -- t0 t1 t2 )
  tuck um* >r >r        ( lo u )         ( R: hi*u.hi hi*u.lo )
  um* 0 r> r> d+ ;      \ lo*u.hi + hi*u as a double: t1 t2
: ut/ ( t0 t1 t2 u -- ud )
  dup >r um/mod         ( t0 r1 q1 )     \ the high part fits when t2 < u
  r> swap >r um/mod nip r> ;
public
: m*/ ( d1 n1 +n2 -- d2 )
  >r  2dup xor 0< >r    ( d1 n1 )        ( R: n2 negative? )
  abs >r dabs r> ut*  r> r> swap >r ut/  r> if dnegate then ;

: 2literal ( x1 x2 -- ) swap postpone literal postpone literal ; immediate compile-only

: 2constant ( x1 x2 "name" -- ) create , , does> 2@ ;

internal
\ A 2VALUE's body starts with the address of this variable, so that TO can
\ tell it from other words made by CREATE ... DOES>.
variable 2value-tag
public
: 2value ( x1 x2 "name" -- ) create 2value-tag , , , does> cell+ 2@ ;
internal
: 2value? ( xt -- flag )
  dup does-field@ if >body @ 2value-tag = else drop false then ;

\ TO on a 2VALUE stores the pair.
: 2value-data ( xt -- a-addr xt-store true | xt false )
  dup 2value? if >body cell+ ['] 2! true else false then ;
create 2value-kind  to-kinds @ ,  ' 2value-data ,
2value-kind to-kinds !

public
build-current environment-wordlist
: double true ;
: double-ext true ;
build-current forth-wordlist
