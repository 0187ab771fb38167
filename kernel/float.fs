\ Floating point: the words around the float primitives (arithmetic, the
\ elementary functions, F@ F! SF@ DF@ FLOOR FROUND REPRESENT >FLOAT ... are
\ primitives under their standard names), float literals in the text
\ interpreter, and float output.

: s>f ( n -- ) ( F: -- r ) s>d d>f ;
: f>s ( -- n ) ( F: r -- ) f>d drop ;
: ftrunc ( F: r1 -- r2 ) fdup f0< if fnegate floor fnegate else floor then ;
: fdepth ( -- +n ) fp0 @ fp@ - 3 rshift ;

8 constant float   \ the size of a float in address units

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

internal
\ A float literal in threaded code: (FLIT) followed by the float's 8 bytes,
\ one instruction, so that the word after it may fuse with it.
: compile-float ( F: r -- ) ['] (flit) compile, f, instruction-end ;
public
: fliteral ( F: r -- ) compile-float ; immediate compile-only

internal
\ An FVALUE's body starts with the address of this variable (see 2VALUE).
variable fvalue-tag
public
: fvalue ( "name" -- ) ( F: r -- )
  create fvalue-tag , falign f, does> cell+ faligned f@ ;
internal
: fvalue? ( xt -- flag )
  dup does-field@ if >body @ fvalue-tag = else drop false then ;

\ TO on an FVALUE stores the float.
: fvalue-data ( xt -- f-addr xt-store true | xt false )
  dup fvalue? if >body cell+ faligned ['] f! true else false then ;
create fvalue-kind  to-kinds @ ,  ' fvalue-data ,
fvalue-kind to-kinds !

public
: ffield: ( n1 "name" -- n2 ) faligned create dup , float+ does> @ + ;
: sffield: ( n1 "name" -- n2 ) sfaligned create dup , sfloat+ does> @ + ;
: dffield: ( n1 "name" -- n2 ) dfaligned create dup , dfloat+ does> @ + ;

internal
\ F~ with its three cases: a positive r3 is an absolute tolerance, zero asks
\ for identical encodings (so 0E and -0E differ), a negative r3 is a tolerance
\ relative to the sum of the magnitudes.
2variable f~a   2variable f~b
public
: f~ ( -- flag ) ( F: r1 r2 r3 -- )
  fdup f0= if fdrop f~a f! f~b f! f~a 2@ f~b 2@ d= exit then
  fdup f0< if
    fabs f~a f!  fover fover f- fabs frot fabs frot fabs f+ f~a f@ f* f<
  else
    f~a f! f- fabs f~a f@ f<
  then ;

internal
\ Digits and signs, for >FLOAT and the float literals.
: starts-with-digit? ( c-addr u -- flag ) if c@ [char] 0 - 10 u< else drop false then ;
: digit-run ( c-addr u -- c-addr' u' n )
  0 >r begin 2dup starts-with-digit? while 1 /string r> 1+ >r repeat r> ;
: sign? ( char -- flag ) dup [char] + = swap [char] - = or ;
: skip-sign ( c-addr u -- c-addr' u' ) dup if over c@ sign? if 1 /string then then ;
\ >FLOAT takes the standard's syntax and nothing else: a significand of
\ [sign] digits [. [digits]] or [sign] . digits, then an optional exponent
\ (E, e, D or d with an optional sign, or a sign alone) whose digits may be
\ missing (1E, 1.5+3 and 3+ are numbers). A string of blanks is zero. The
\ primitive converts the checked text: the significand alone when the
\ exponent has no digits, a copy with an E put in when the exponent is a sign.
: all-blank? ( c-addr u -- flag ) bl skip nip 0= ;
: e-char? ( char -- flag ) 32 or dup [char] e = swap [char] d = or ;
: float-significand ( c-addr u -- c-addr' u' n )   \ n: its digits
  skip-sign digit-run >r
  dup if over c@ [char] . = if 1 /string digit-run r> + >r then then r> ;
: exponent-end ( c-addr u -- n true | false )   \ digits and nothing after
  digit-run >r nip 0= dup if r> swap else rdrop then ;
: float-exponent ( c-addr u -- n sign-form? true | false )
  over c@ e-char? if 1 /string skip-sign exponent-end if false true else false then exit then
  over c@ sign? if 1 /string exponent-end if true true else false then exit then
  2drop false ;
\ The string with an E after its first k characters, in a new block a.
: e-inserted ( c-addr u k a -- a u+1 )
  dup >r 1+ swap >r  over >r  swap move  r> r> r>   ( u k a )
  dup 1+ over 3 pick move  tuck + [char] E swap c!  swap 1+ ;
: convert-with-e ( c-addr u k -- flag ) ( F: -- r | )
  over 1+ allocate throw dup >r e-inserted >float  r> free drop ;
redefine >float
public
: >float ( c-addr u -- true | false ) ( F: -- r | )
  2dup all-blank? if 2drop 0 s>f true exit then
  2dup float-significand 0= if 2drop 2drop false exit then   ( c-addr u rest u-rest )
  dup 0= if 2drop >float exit then
  dup >r float-exponent 0= if rdrop 2drop false exit then    ( c-addr u n sign-form? )
  over 0= if 2drop r> - >float exit then
  nip if r> over swap - convert-with-e else rdrop >float then ;

internal
\ Float literals: [sign] digits [. [digits]] E|e [sign] [digits], recognised
\ only while BASE is decimal. The integer and double conversions run first,
\ so "1.5" never gets here and stays a double.
: float-syntax? ( c-addr u -- flag )
  base @ 10 <> if 2drop false exit then
  skip-sign digit-run 0= if 2drop false exit then
  dup if over c@ [char] . = if 1 /string digit-run drop then then
  dup 0= if 2drop false exit then
  over c@ 32 or [char] e <> if 2drop false exit then
  1 /string skip-sign digit-run drop nip 0= ;

public
: float-literal ( c-addr u -- flag )
  2dup float-syntax? 0= if 2drop false exit then
  >float 0= if false exit then
  state @ if compile-float then true ;
' float-literal is number-fallback

internal
\ Output. REPRESENT gives PRECISION significant digits, rounded, and the
\ decimal exponent n of the point before the first digit.
variable #precision  15 #precision !
public
: precision ( -- u ) #precision @ ;
: set-precision ( u -- ) 1 max 63 min #precision ! ;

internal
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

\ REPRESENT calls -0 not negative (it is not less than zero), but it is
\ printed with its sign, as the C library prints it.
create sign-probe 8 allot
: negative-zero? ( -- flag ) ( F: r -- r )
  fdup f0= if fdup sign-probe f! sign-probe cell+ @ 0< else false then ;
: float-digits ( F: r -- ) ( -- sign special? )
  fdigits 64 0 fill  negative-zero? >r
  special? if 16 else #fdigits then  fdigits swap represent ( n sign ok )
  rot represent-exp !  swap r> or swap  0= ;

\ Significant digits left after dropping trailing zeros.
: trimmed ( -- u )
  #fdigits begin dup 0> if dup 1- fdigit [char] 0 = else false then while 1- repeat ;

: .sign ( flag -- ) if [char] - emit then ;
: .exp ( n -- )
  [char] E emit  base @ >r decimal  s>d tuck dabs <# #s rot sign #> type
  r> base ! ;

public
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

internal
\ The largest finite double, by its bits (low cell first).
create max-float-bits  -1 , $7fefffff ,
public
build-current environment-wordlist
: floating true ;
: floating-ext true ;
: floating-stack ( -- n ) image-fp-stack-size image-cell 8 / ;
: max-float ( F: -- r ) max-float-bits f@ ;
build-current forth-wordlist
