\ Float literals, the float defining words, F~ and the conversions, checked
\ with the T{ ... -> ... }T tester (loaded first). Ends with the error count.
s" tester.fr" included decimal

\ Literals: an E makes a float; a number ending in '.' stays a double cell.
T{ 1e 1 s>f f= -> true }T
T{ 1E 1 s>f f= -> true }T
T{ 1.5e-3 15 s>f 10000 s>f f/ f= -> true }T
T{ -2E+10 -20000 s>f 1000000 s>f f* f= -> true }T
T{ +3.e 3 s>f f= -> true }T
T{ 25e-1 5 s>f 2 s>f f/ f= -> true }T
T{ 15. -> 15 0 }T
T{ -15. -> -15 -1 }T
T{ fdepth -> 0 }T
T{ 1e fdepth fdrop -> 1 }T
\ Only while BASE is decimal: in hex, 1E is a number.
T{ hex 1E decimal -> 30 }T
T{ hex 1E0 decimal -> 480 }T
\ Compiled literals.
: lit-a 2.5e ;  : lit-b -0.125e 1e3 ;
T{ lit-a 5 s>f 2 s>f f/ f= -> true }T
T{ lit-b 1000 s>f f= -125 s>f 1000 s>f f/ f= -> true true }T
: lit-c [ 7 s>f ] fliteral ;
T{ lit-c f>s -> 7 }T

\ Words that are not floats are still unknown.
T{ s" e5" ' evaluate catch nip nip 0<> -> true }T
T{ s" 1.5f3" ' evaluate catch nip nip 0<> -> true }T

\ >FLOAT
T{ s" 1.5E2" >float -> true }T  T{ f>s -> 150 }T
T{ s" 1.5d2" >float -> true }T  T{ f>s -> 150 }T
T{ s" abc" >float -> false }T
T{ s" 1,5" >float -> false }T
\ A string of blanks is zero; an exponent can be a bare sign.
T{ s"    " >float -> true }T  T{ 0e f= -> true }T
T{ s" 1.5+3" >float -> true }T  T{ f>s -> 1500 }T
T{ s" 25-1" >float -> true }T  T{ 2.5e f= -> true }T
T{ s" -5.e1" >float -> true }T  T{ f>s -> -50 }T
T{ s" 1+2+3" >float -> false }T
T{ s" 1.5E+" >float -> true }T  T{ 1.5e f= -> true }T
T{ s" 2.5d-" >float -> true }T  T{ 2.5e f= -> true }T
T{ s" 3+" >float -> true }T  T{ f>s -> 3 }T
T{ s" +" >float -> false }T
T{ 1.5e+ 1.5e f= -> true }T

\ Conversions.
T{ 7 s>f f>s -> 7 }T
T{ -7 s>f f>s -> -7 }T
T{ -2.5e f>s -> -2 }T
T{ 2.5e fround f>s -> 2 }T
T{ 3.5e fround f>s -> 4 }T
T{ -2.5e floor f>s -> -3 }T
T{ -2.5e ftrunc f>s -> -2 }T
T{ 2.5e ftrunc f>s -> 2 }T
T{ 1000000000000. d>f f>d -> 1000000000000. }T

\ FVARIABLE FCONSTANT FVALUE TO, alignment.
fvariable fv
T{ fv faligned -> fv }T
T{ 3.25e fv f! fv f@ 3.25e f= -> true }T
4.5e fconstant fc
T{ fc 4.5e f= -> true }T
6.5e fvalue fval
T{ fval 6.5e f= -> true }T
T{ 7.5e to fval fval 7.5e f= -> true }T
: set-fval to fval ;
T{ 8.5e set-fval fval 8.5e f= -> true }T
T{ here falign here faligned = -> true }T
T{ here dfalign here dfaligned = -> true }T
T{ here sfalign here sfaligned = -> true }T
T{ 1 floats -> 8 }T
T{ 0 float+ -> 8 }T
T{ 0 sfloat+ -> 4 }T
T{ 0 dfloat+ -> 8 }T
\ Plain values and 2VALUEs still work with TO.
0 value plain-v
T{ 5 to plain-v plain-v -> 5 }T
1 2 2value two-v
T{ 3 4 to two-v two-v -> 3 4 }T

\ Float fields.
0 ffield: fld-a ffield: fld-b constant /frec
T{ /frec -> 16 }T
T{ 100 fld-b -> 108 }T

\ F~ : absolute, exact and relative comparisons.
T{ 1e 1.05e 0.1e f~ -> true }T
T{ 1e 1.2e 0.1e f~ -> false }T
T{ 1e 1e 0e f~ -> true }T
T{ 0e -0e 0e f~ -> false }T
T{ 0e 0e 0e f~ -> true }T
T{ 100e 101e -0.01e f~ -> true }T
T{ 100e 103e -0.01e f~ -> false }T
T{ 0e 0e f/ fdup 0e f~ -> true }T

\ Float stack words (primitives) keep their standard names.
T{ 1e 2e fswap f>s f>s -> 1 2 }T
T{ 1e 2e 3e frot f>s f>s f>s -> 1 3 2 }T
T{ 2e fsqrt fdup f* 2e f- fabs 1e-15 f< -> true }T
T{ 1e 2e fmax f>s -> 2 }T
T{ 0e fcos f>s -> 1 }T
T{ 2e 10e f** f>s -> 1024 }T
\ The kernel's helpers hide none of them: FEXP is the primitive.
T{ 1e fexp 2.718281828459045e 1e-15 f~ -> true }T
T{ 0e fexp 1e f= -> true }T
\ DIGIT? is still the number conversion's ( char -- u true | false ).
T{ char 7 digit? -> 7 true }T
T{ hex char f digit? decimal -> 15 true }T
T{ char a digit? -> false }T
T{ fdepth -> 0 }T

cr .( float input errors: ) #errors @ . cr
bye
