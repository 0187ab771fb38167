\ Floating point: the words around the float primitives (arithmetic, the
\ elementary functions, F@ F! SF@ DF@ FLOOR FROUND REPRESENT >FLOAT ... are
\ primitives under their standard names), float literals in the text
\ interpreter, and float output.

: s>f ( n -- ) ( F: -- r ) s>d d>f ;
: f>s ( -- n ) ( F: r -- ) f>d drop ;
: ftrunc ( F: r1 -- r2 ) fdup f0< if fnegate floor fnegate else floor then ;
: fdepth ( -- +n ) fp0 fp@ - 3 rshift ;

: sfloat+ ( sf-addr1 -- sf-addr2 ) 4 + ;
: dfloat+ ( df-addr1 -- df-addr2 ) 8 + ;
: falign ( -- ) here faligned here - allot ;
: sfalign ( -- ) here sfaligned here - allot ;
: dfalign ( -- ) here dfaligned here - allot ;
: f, ( F: r -- ) here 1 floats allot f! ;

\ CREATE puts the body wherever the header ends, so these words align the
\ float inside the body and find it again with FALIGNED.
: fvariable ( "name" -- ) create falign 0 , 0 , does> faligned ;
: fconstant ( "name" -- ) ( F: r -- ) create falign f, does> faligned f@ ;

\ A float literal in threaded code: (FLIT) followed by the float's 8 bytes.
: (flit) ( F: -- r ) r> dup float+ >r f@ ;
: compile-float ( F: r -- ) ['] (flit) compile, f, ;
: fliteral ( F: r -- ) compile-float ; immediate compile-only

\ An FVALUE's body starts with the address of this variable (see 2VALUE).
variable fvalue-tag
: fvalue ( "name" -- ) ( F: r -- )
  create fvalue-tag , falign f, does> cell+ faligned f@ ;
: fvalue? ( xt -- flag )
  dup does-field@ if >body @ fvalue-tag = else drop false then ;

\ TO on an FVALUE stores the float.
: fvalue-data ( xt -- f-addr xt-store true | xt false )
  dup fvalue? if >body cell+ faligned ['] f! true else false then ;
create fvalue-kind  to-kinds @ ,  ' fvalue-data ,
fvalue-kind to-kinds !

: ffield: ( n1 "name" -- n2 ) faligned create dup , float+ does> @ + ;
: sffield: ( n1 "name" -- n2 ) sfaligned create dup , sfloat+ does> @ + ;
: dffield: ( n1 "name" -- n2 ) dfaligned create dup , dfloat+ does> @ + ;

\ F~ with its three cases: a positive r3 is an absolute tolerance, zero asks
\ for identical encodings (so 0E and -0E differ), a negative r3 is a tolerance
\ relative to the sum of the magnitudes.
2variable f~a   2variable f~b
: f~ ( -- flag ) ( F: r1 r2 r3 -- )
  fdup f0= if fdrop f~a f! f~b f! f~a 2@ f~b 2@ d= exit then
  fdup f0< if
    fabs f~a f!  fover fover f- fabs frot fabs frot fabs f+ f~a f@ f* f<
  else
    f~a f! f- fabs f~a f@ f<
  then ;

\ >FLOAT as the standard has it, on top of the primitive: a string of
\ blanks is zero, an exponent may be a bare sign (1.5+3 is 1.5E+3), and the
\ exponent's digits may be missing after its sign (1.5E+ is 1.5). The
\ primitive's conversion knows neither form, so the text goes to it with an
\ E put in front of such a sign and without a sign that ends it.
: all-blank? ( c-addr u -- flag ) bl skip nip 0= ;
: sign? ( char -- flag ) dup [char] + = swap [char] - = or ;
: sign-exponent-at ( c-addr u -- k | 0 )
  dup 2 < if 2drop 0 exit then
  1 ?do
    dup i + c@ sign?
    over i + 1- c@ dup [char] 0 - 10 u< swap [char] . = or and
    if drop i unloop exit then
  loop drop 0 ;
create float-text 80 allot
variable #float-text
: float-text+ ( c-addr u -- )
  dup >r float-text #float-text @ + swap move  r> #float-text +! ;
: float-text-last ( i -- char ) #float-text @ swap - float-text + c@ ;
redefine >float
: >float ( c-addr u -- true | false ) ( F: -- r | )
  2dup all-blank? if 2drop 0 s>f true exit then
  dup 78 > if >float exit then
  0 #float-text !
  2dup sign-exponent-at ?dup if
    >r over r@ float-text+  s" E" float-text+  r> /string
  then float-text+
  #float-text @ 2 < 0= if
    1 float-text-last sign?  2 float-text-last 32 or dup [char] e = swap [char] d = or
    and if -1 #float-text +! then
  then
  float-text #float-text @ >float ;

\ Float literals: [sign] digits [. [digits]] E|e [sign] [digits], recognised
\ only while BASE is decimal. The integer and double conversions run first,
\ so "1.5" never gets here and stays a double.
: starts-with-digit? ( c-addr u -- flag ) if c@ [char] 0 - 10 u< else drop false then ;
: digit-run ( c-addr u -- c-addr' u' n )
  0 >r begin 2dup starts-with-digit? while 1 /string r> 1+ >r repeat r> ;
: skip-sign ( c-addr u -- c-addr' u' )
  dup if over c@ dup [char] + = swap [char] - = or if 1 /string then then ;
: float-syntax? ( c-addr u -- flag )
  base @ 10 <> if 2drop false exit then
  skip-sign digit-run 0= if 2drop false exit then
  dup if over c@ [char] . = if 1 /string digit-run drop then then
  dup 0= if 2drop false exit then
  over c@ 32 or [char] e <> if 2drop false exit then
  1 /string skip-sign digit-run drop nip 0= ;

: float-literal ( c-addr u -- flag )
  2dup float-syntax? 0= if 2drop false exit then
  >float 0= if false exit then
  state @ if compile-float then true ;
' float-literal is number-fallback

\ Output. REPRESENT gives PRECISION significant digits, rounded, and the
\ decimal exponent n of the point before the first digit.
variable #precision  15 #precision !
: precision ( -- u ) #precision @ ;
: set-precision ( u -- ) 1 max 63 min #precision ! ;

create fdigits 64 allot
variable represent-exp   \ the decimal exponent REPRESENT gave
: #fdigits ( -- u ) precision ;
: fdigit ( i -- char ) dup #fdigits < if fdigits + c@ else drop [char] 0 then ;
: .fdigits ( from to -- ) swap 2dup > if do i fdigit emit loop else 2drop then ;
: .zeros ( n -- ) 0 max 0 ?do [char] 0 emit loop ;

\ Infinities and NaNs: REPRESENT reports them with flag2 false and leaves
\ their text in the buffer, which is cleared before the call.
: special? ( -- flag ) ( F: r -- r ) fdup fdup f- f0= 0= ;
: ftext ( -- c-addr u )
  fdigits dup begin dup c@ dup 0<> swap bl <> and while char+ repeat over - ;
: .ftext ( sign -- )
  ftext rot if over c@ [char] - <> if [char] - emit then then type ;

: float-digits ( F: r -- ) ( -- sign special? )
  fdigits 64 0 fill
  special? if 16 else #fdigits then  fdigits swap represent ( n sign ok )
  rot represent-exp !  0= ;

\ Significant digits left after dropping trailing zeros.
: trimmed ( -- u )
  #fdigits begin dup 0> if dup 1- fdigit [char] 0 = else false then while 1- repeat ;

: .sign ( flag -- ) if [char] - emit then ;
: .exp ( n -- )
  [char] E emit  base @ >r decimal  s>d tuck dabs <# #s rot sign #> type
  r> base ! ;

: f. ( F: r -- )
  float-digits if .ftext space exit then  .sign
  represent-exp @ trimmed  ( n u )
  over 0 > 0= if
    [char] 0 emit [char] . emit  swap negate .zeros  0 swap .fdigits
  else 2dup < 0= if
    0 over .fdigits  - .zeros [char] . emit
  else
    over 0 swap .fdigits [char] . emit .fdigits
  then then space ;

: fs. ( F: r -- )
  float-digits if .ftext space exit then  .sign
  0 1 .fdigits [char] . emit  1 #fdigits .fdigits  represent-exp @ 1- .exp space ;

: fe. ( F: r -- )
  float-digits if .ftext space exit then  .sign
  represent-exp @ 1- s>d 3 fm/mod 3 * swap 1+   ( e3 k )
  0 over .fdigits [char] . emit  #fdigits .fdigits  .exp space ;

: f.s ( -- )
  [char] < emit fdepth 0 .r [char] > emit space
  fdepth dup 0 ?do dup i - 1- fpick f. loop drop ;

\ The largest finite double, by its bits (low cell first).
create max-float-bits  -1 , $7fefffff ,
build-current environment-wordlist
: floating true ;
: floating-ext true ;
: floating-stack ( -- n ) image-base 5 cells + @ 8 / ;
: max-float ( F: -- r ) max-float-bits f@ ;
build-current forth-wordlist
