\ What SEE shows, word by word: the whole output must be see-output.out.
decimal warnings off
: nested ( n -- m ) dup 0< if negate else dup 10 > if 10 - else 1+ then then ;
see nested
: early ( n -- m ) dup 0= if drop exit then 1- 2 * ;
see early
: count-down ( n -- ) begin dup 0> while dup . 1- repeat drop ;
see count-down
: two-whiles ( n -- m ) begin dup while dup 5 > while 1- repeat drop 1 else drop 2 then ;
see two-whiles
: forever ( -- ) begin key? until begin 1 again ;
see forever
: loops ( -- )
  10 0 do i 5 = if leave then i . loop
  10 0 ?do i 7 > ?leave i 2 +loop
  0 10 -do i . 1 -loop  3 for i . next  10 0 u+do i j + . loop ;
see loops
: classify ( n -- c-addr u )
  case 1 of s" one" endof 2 of s" two" endof [char] x of s" ex" endof s" many" rot endcase ;
see classify
: strings ( -- )
  s" plain" type ." shown" c" counted" count type
  s\" tab\there \"quoted\"\n" type abort" bad thing" ;
see strings
: floats ( F: -- r ) 1.5e 0.1e f+ -2.5e-3 f* 1e100 f/ -0e f+ ;
see floats
: words-as-data ( -- ) ['] dup execute postpone dup postpone if ['] + compile, ;
see words-as-data
: fact ( n -- n! ) dup 1 > if dup 1- recurse * then ;
see fact
: quote ( -- n ) 5 [: dup * ;] execute ;
see quote
: maker ( x "name" -- ) create , does> @ 1+ ;
see maker
7 maker seven-plus
see seven-plus
variable var   5 constant five
: fused ( a b -- ) var @ 5 var ! 4 + @ cells + + @ over over < if five + then dup 5 < if 1 then ;
see fused
: fused-loops ( n -- n ) begin dup 5 < while 1+ repeat begin 1- dup 3 > until ;
see fused-loops
\ A branch that no control structure compiles shows as itself.
: unstructured ( -- ) ahead begin 5 [ 1 cs-roll ] then 1 until ;
see unstructured
\ The code ends before a nameless definition that follows it.
: before-noname ( -- n ) 1 ;  :noname 2 ; drop
see before-noname
: with-locals {: a b | c -- d :} a b + to c c a 0> if {: e :} e c + then ;
see with-locals
: old-locals ( x y -- z ) locals| p q | p q - ;
see old-locals
: locals-exit {: a :} a 0< if exit then a 1+ ;
see locals-exit
: locals-leave 5 0 do i {: x :} x 3 = if leave then x . loop ;
see locals-leave
: at-once ( -- ) 1 ; immediate
see at-once
: long-line ( -- n )
  1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30
  + + + + + + + + + + + + + + + + + + + + + + + + + + + + + ;
see long-line
5 value a-value          see a-value
variable a-variable  42 a-variable !   see a-variable
2variable a-2variable  1 2 a-2variable 2!   see a-2variable
-3 constant a-constant   see a-constant
1 2 2constant a-2constant   see a-2constant
3 4 2value a-2value      see a-2value
1.5e fvalue a-fvalue     see a-fvalue
0.1e fconstant a-fconstant  see a-fconstant
fvariable a-fvariable  2.5e a-fvariable f!   see a-fvariable
create a-table 1 , 2 , 3 ,   see a-table
create a-buffer 100 allot    see a-buffer
create nothing-yet           see nothing-yet
defer a-defer            see a-defer
' dup is a-defer         see a-defer
:noname 1+ ; is a-defer  see a-defer
synonym a-synonym over   see a-synonym
8 12 +field a-field drop see a-field
marker a-marker          see a-marker
see dup
see +
:noname ( n -- n' ) 2* ; xt-see
bye
