\ Floating point: a dot product of two 1000-element vectors, and a scalar loop
\ summing 1/(k*k) with the counter on the float stack.
1000 constant fn
create va fn floats allot
create vb fn floats allot

: finit ( -- )
  fn 0 do
    i 7 mod s>d d>f      va i floats + f!
    i 5 mod 2 - s>d d>f  vb i floats + f!
  loop ;

: dot ( F: -- r )
  0e  fn 0 do  va i floats + f@  vb i floats + f@  f* f+  loop ;

: dots ( n -- ) ( F: -- r ) 0e 0 do dot f+ loop ;

: basel ( n -- ) ( F: -- r )
  0e 1e  0 do  fdup fdup f* 1e fswap f/  frot f+ fswap  1e f+  loop  fdrop ;

: checksum ( -- x )
  finit 10000 dots f>d d>s
  10000000 basel 1e9 f* f>d d>s + ;

.( checksum ) checksum . cr
bye
