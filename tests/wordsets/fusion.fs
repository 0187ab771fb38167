\ The optimising compiler. Each row of the table names a source sequence, the
\ cells it compiles to, inputs and the results:
\   fusion: SOURCE | CELLS | INPUTS | RESULTS
\ The row defines FUSED-T from SOURCE and APART-T from the same words with
\ "[ ]" between them (which ends every chance of fusing), checks the cells of
\ FUSED-T's body up to its EXIT, and that both give RESULTS for INPUTS.
s" tester.fr" included decimal
\ The cells are named by the primitives they hold, which are internal words
\ of the compiler: their word list is searched too.
also internals

variable fusion-errors
2variable inputs  2variable results
variable fused-body
create text 512 allot  variable #text
: text0 ( -- ) #text 0! ;
: +text ( c-addr u -- ) tuck text #text @ + swap move #text +! ;
: run-text ( -- ) text #text @ evaluate ;

\ The next blank-delimited word of a string.
: next-word ( c-addr u -- c-addr' u' word-addr word-u )
  bl skip 2dup bl scan 2swap 2 pick - ;

: define-fused ( c-addr u -- )
  text0 s" : fused-t " +text +text s"  ; ' fused-t >body fused-body !" +text run-text ;
: define-apart ( c-addr u -- )
  text0 s" : apart-t " +text
  begin next-word dup while +text s"  [ ] " +text repeat 2drop 2drop
  s"  ;" +text run-text ;

: fusion-error ( c-addr u -- ) cr ." WRONG CELLS: " type  1 fusion-errors +! ;

\ The cells the expected text leaves on the stack, against the body.
variable depth-before
: check-cells ( c-addr u -- )
  2>r depth depth-before ! 2r@ evaluate depth depth-before @ -   ( x1 .. xn n )
  dup cells fused-body @ + @ ['] (exit) <> if 2r@ fusion-error then
  begin dup while
    1- swap over cells fused-body @ + @ <> if 2r@ fusion-error then
  repeat drop 2r> 2drop ;

: check-results ( c-addr u -- ) \ the name of the word to run
  text0 s" T{ " +text inputs 2@ +text s"  " +text +text
  s"  -> " +text results 2@ +text s"  }T" +text run-text ;

: fusion: ( "source|cells|inputs|results" -- )
  [char] | parse 2dup define-fused define-apart
  [char] | parse check-cells
  [char] | parse inputs 2!  [char] | parse results 2!
  s" fused-t" check-results  s" apart-t" check-results ;

7 constant seven   3 value three   variable var   create arr 10 , 20 , 30 ,
create pair 0 , 0 ,
: float-cells ( F: r -- x1 x2 ) pad f! pad @ pad cell+ @ ;
: my+ ( -- ) postpone + ; immediate
: compiles+ ( -- ) ['] + compile, ; immediate
: my-if ( -- orig ) postpone if ; immediate
: my-dup ( -- ) postpone dup ; immediate
: compiles- ( -- ) ['] - compile, ; immediate
: my-f+ ( -- ) postpone f+ ; immediate
: compiles-f/ ( -- ) ['] f/ compile, ; immediate
fvariable fv  2.5e fv f!
create farr  1.5e f, 2.5e f, 3.5e f,
farr constant farr-at
create fb  2 floats allot

\ Literal operands, and 1 + and 1 - as 1+ and 1-.
fusion: 5 +                 | ' (lit+) 5                  | 3      | 8
fusion: 5 -                 | ' (lit-) 5                  | 3      | -2
fusion: 7 *                 | ' (lit*) 7                  | -3     | -21
fusion: 12 and              | ' (lit-and) 12              | 10     | 8
fusion: 12 or               | ' (lit-or) 12               | 10     | 14
fusion: 12 xor              | ' (lit-xor) 12              | 10     | 6
fusion: 5 <                 | ' (lit<) 5                  | -7     | true
fusion: 5 >                 | ' (lit>) 5                  | 5      | false
fusion: 5 =                 | ' (lit=) 5                  | 5      | true
fusion: 1 +                 | ' 1+                        | 41     | 42
fusion: 1 -                 | ' 1-                        | 43     | 42
fusion: 1 + 1 +             | ' 1+ ' 1+                   | 40     | 42

\ Constants and variables are literals where that fuses; a value never is.
fusion: seven +             | ' (lit+) 7                  | 1      | 8
fusion: seven               | ' seven                     |        | 7
fusion: three +             | ' three ' +                 | 1      | 4
fusion: var ! var @         | ' (lit!) var ' (lit@) var   | 9      | 9
fusion: arr 4 + @           | ' arr ' (lit+@) 4           |        | 20

\ Compare and branch, without a flag in between.
fusion: < if 1 else 2 then  | ' (<?branch) 20 ' lit 1 ' branch 12 ' lit 2 | 1 2 | 1
fusion: < if 1 else 2 then  | ' (<?branch) 20 ' lit 1 ' branch 12 ' lit 2 | 2 1 | 2
fusion: > if 1 else 2 then  | ' (>?branch) 20 ' lit 1 ' branch 12 ' lit 2 | 2 1 | 1
fusion: = if 1 else 2 then  | ' (=?branch) 20 ' lit 1 ' branch 12 ' lit 2 | 3 3 | 1
fusion: <> if 1 else 2 then | ' (<>?branch) 20 ' lit 1 ' branch 12 ' lit 2 | 3 3 | 2
fusion: 0= if 1 else 2 then | ' (0=?branch) 20 ' lit 1 ' branch 12 ' lit 2 | 0 | 1
fusion: u< if 1 else 2 then | ' (u<?branch) 20 ' lit 1 ' branch 12 ' lit 2 | -1 1 | 2
fusion: 5 < if 1 else 2 then | ' (lit<?branch) 5 20 ' lit 1 ' branch 12 ' lit 2 | 4 | 1
fusion: 5 > if 1 else 2 then | ' (lit>?branch) 5 20 ' lit 1 ' branch 12 ' lit 2 | 4 | 2
fusion: 5 = if 1 else 2 then | ' (lit=?branch) 5 20 ' lit 1 ' branch 12 ' lit 2 | 5 | 1
fusion: begin dup 10 < while 1+ repeat | ' (dup-lit<?branch) 10 16 ' 1+ ' branch -20 | 2 | 10

\ Loop bodies.
fusion: 3 0 do i + loop     | ' lit 3 ' lit 0 ' (do) ' (i+) ' (loop) -8 ' unloop   | 10  | 13
fusion: 4 3 do i cells loop | ' lit 4 ' lit 3 ' (do) ' (i-cells) ' (loop) -8 ' unloop | | 12
fusion: 4 0 do i cells + loop | ' lit 4 ' lit 0 ' (do) ' (i-cells+) ' (loop) -8 ' unloop | 100 | 124
fusion: 4 3 do i floats loop | ' lit 4 ' lit 3 ' (do) ' (i-floats) ' (loop) -8 ' unloop | | 24
fusion: 4 0 do i floats + loop | ' lit 4 ' lit 0 ' (do) ' (i-floats+) ' (loop) -8 ' unloop | 0 | 48
fusion: cells +             | ' (cells+)                  | 100 3  | 112
fusion: + @                 | ' (+@)                      | arr 4  | 20
fusion: over over           | ' 2dup                      | 1 2    | 1 2 1 2
fusion: >r r> drop          | ' >r ' rdrop                | 1 2    | 1

\ Fetches and stores at computed addresses, and stack idioms.
fusion: dup @               | ' (dup@)                    | arr    | arr 10
fusion: cell+ @             | ' (cell+@)                  | arr    | 20
fusion: cell+ ! pair cell+ @ | ' (cell+!) ' pair ' (cell+@) | 5 pair | 5
fusion: 4 + ! pair cell+ @  | ' (lit+!) 4 ' pair ' (cell+@) | 9 pair | 9
fusion: 2 + c@              | ' (lit+c@) 2                | s" xyz" drop | 122
fusion: 2 + c! pad 2 + c@   | ' (lit+c!) 2 ' pad ' (lit+c@) 2 | 65 pad | 65
fusion: swap -              | ' (swap-)                   | 10 3   | -7
fusion: over +              | ' (over+)                   | 10 3   | 10 13
fusion: rot +               | ' (rot+)                    | 1 2 3  | 2 4
fusion: 3 2 do 6 5 do i j loop loop | ' lit 3 ' lit 2 ' (do) ' lit 6 ' lit 5 ' (do) ' (i-j) ' (loop) -8 ' unloop ' (loop) -40 ' unloop | | 5 2
fusion: * +                 | ' (*+)                      | 1 2 3  | 7
fusion: 3 2 do i + c@ loop  | ' lit 3 ' lit 2 ' (do) ' (i+c@) ' (loop) -8 ' unloop | s" xyz" drop | 122
fusion: 3 2 do i cells + @ loop | ' lit 3 ' lit 2 ' (do) ' (i-cells+@) ' (loop) -8 ' unloop | arr | 30
fusion: 2 1 do i cells + ! loop pair cell+ @ | ' lit 2 ' lit 1 ' (do) ' (i-cells+!) ' (loop) -8 ' unloop ' pair ' (cell+@) | 8 pair | 8

\ A superinstruction just made fuses with the instruction before it: DUP
\ with a literal compare and branch, a constant or variable with I CELLS +.
fusion: dup 5 < if 1 else 2 then | ' (dup-lit<?branch) 5 20 ' lit 1 ' branch 12 ' lit 2 | 4 | 4 1
fusion: dup 5 < if 1 else 2 then | ' (dup-lit<?branch) 5 20 ' lit 1 ' branch 12 ' lit 2 | 5 | 5 2
fusion: dup 5 > if 1 else 2 then | ' (dup-lit>?branch) 5 20 ' lit 1 ' branch 12 ' lit 2 | 6 | 6 1
fusion: dup 5 = if 1 else 2 then | ' (dup-lit=?branch) 5 20 ' lit 1 ' branch 12 ' lit 2 | 4 | 4 2
fusion: dup seven = if 1 else 2 then | ' (dup-lit=?branch) 7 20 ' lit 1 ' branch 12 ' lit 2 | 7 | 7 1
fusion: 3 2 do arr i cells + @ loop | ' lit 3 ' lit 2 ' (do) ' (lit-i-cells+) arr ' @ ' (loop) -16 ' unloop | | 30
fusion: 3 2 do 4 i cells + loop | ' lit 3 ' lit 2 ' (do) ' (lit-i-cells+) 4 ' (loop) -12 ' unloop | | 12

\ A float literal is one primitive with the float in the next two cells, and
\ fuses with the arithmetic after it.
fusion: 2.5e f>s            | ' (flit) 2.5e float-cells ' f>s       |        | 2
fusion: 2.5e f+ f>s         | ' (flit+) 2.5e float-cells ' f>s      | 1.5e   | 4
fusion: 2.5e f- f>s         | ' (flit-) 2.5e float-cells ' f>s      | 10.5e  | 8
fusion: 2.5e f* f>s         | ' (flit*) 2.5e float-cells ' f>s      | 4e     | 10
fusion: 2.5e f/ f>s         | ' (flit/) 2.5e float-cells ' f>s      | 10e    | 4

\ Float fetches, multiply-add, squares and the reversed operations.
fusion: f@ f+ f>s           | ' (f@+) ' f>s                         | 1.5e fv | 4
fusion: f@ f* f>s           | ' (f@*) ' f>s                         | 4e fv   | 10
fusion: f* f+ f>s           | ' (f*+) ' f>s                         | 1e 2e 3e | 7
fusion: fdup f* f>s         | ' (fdup-f*) ' f>s                     | -3e    | 9
fusion: fswap f- f>s        | ' (fswap-f-) ' f>s                    | 2e 7e  | 5
fusion: fswap f/ f>s        | ' (fswap-f/) ' f>s                    | 2e 8e  | 4
fusion: 3 0 do dup i floats + f@ loop drop f+ f+ f>s | ' lit 3 ' lit 0 ' (do) ' dup ' (i-floats+f@) ' (loop) -12 ' unloop ' drop ' f+ ' f+ ' f>s | farr | 7
fusion: 2 0 do dup i floats + f! loop drop fb f@ f>s | ' lit 2 ' lit 0 ' (do) ' dup ' (i-floats+f!) ' (loop) -12 ' unloop ' drop ' fb ' f@ ' f>s | 4e 5e fb | 5
\ An array's address (a variable, a constant, a literal) before I FLOATS +
\ becomes the inline operand.
fusion: 3 2 do farr i floats + loop f@ f>s | ' lit 3 ' lit 2 ' (do) ' (lit-i-floats+) farr ' (loop) -12 ' unloop ' f@ ' f>s | | 3
fusion: 3 0 do farr i floats + f@ loop f+ f+ f>s | ' lit 3 ' lit 0 ' (do) ' (lit-i-floats+f@) farr ' (loop) -12 ' unloop ' f+ ' f+ ' f>s | | 7
fusion: 2 0 do fb i floats + f! loop fb f@ f>s | ' lit 2 ' lit 0 ' (do) ' (lit-i-floats+f!) fb ' (loop) -12 ' unloop ' fb ' f@ ' f>s | 4e 5e | 5
fusion: 2 1 do farr-at i floats + f@ loop f>s | ' lit 2 ' lit 1 ' (do) ' (lit-i-floats+f@) farr ' (loop) -12 ' unloop ' f>s | | 2
\ The product is rounded before the sum, as F* F+ round it: a fused
\ multiply-add would leave 2^-60 here instead of 0.
fusion: f* f+ f0=           | ' (f*+) ' f0=                         | -1.00000000186264514923095703125e0 1.000000000931322574615478515625e0 fdup | true

\ No fusion across a branch target: THEN and BEGIN land between the parts.
fusion: if 2.5e then f+ f>s | ' ?branch 16 ' (flit) 2.5e float-cells ' f+ ' f>s | 1e true  | 3
fusion: if 2.5e then f+ f>s | ' ?branch 16 ' (flit) 2.5e float-cells ' f+ ' f>s | 1e 1e false | 2
fusion: fdup begin f* fdup 100e f< while fdup repeat f>s | ' fdup ' f* ' fdup ' (flit) 100e float-cells ' f< ' ?branch 16 ' fdup ' branch -40 ' f>s | 2e | 256
fusion: over if 1 then +    | ' over ' ?branch 12 ' lit 1 ' +           | 10 5 | 10 6
fusion: over if 1 then +    | ' over ' ?branch 12 ' lit 1 ' +           | 0 5  | 5
fusion: 1 begin + 1 over 10 > until drop | ' lit 1 ' + ' lit 1 ' over ' (lit>?branch) 10 -24 ' drop | 0 | 11
fusion: dup begin 5 < until   | ' dup ' (lit<?branch) 5 -8   | 4    | 4
fusion: 3 2 do arr 0 if then i cells + @ loop | ' lit 3 ' lit 2 ' (do) ' arr ' lit 0 ' ?branch 4 ' (i-cells+@) ' (loop) -28 ' unloop | | 30

\ Words compiled by POSTPONE and COMPILE, fuse as well.
fusion: 5 my+               | ' (lit+) 5                  | 1      | 6
fusion: 5 compiles+         | ' (lit+) 5                  | 1      | 6
fusion: < my-if 1 then      | ' (<?branch) 12 ' lit 1     | 1 2    | 1
fusion: my-dup 5 < my-if 1 then | ' (dup-lit<?branch) 5 12 ' lit 1 | 4 | 4 1
fusion: swap compiles-      | ' (swap-)                   | 10 3   | -7
fusion: 2.5e my-f+ f>s      | ' (flit+) 2.5e float-cells ' f>s      | 1.5e   | 4
fusion: fswap compiles-f/ f>s | ' (fswap-f/) ' f>s                  | 2e 8e  | 4

\ A value read by fused code is read when the code runs.
: three+ ( n -- n' ) three + ;
10 to three
T{ 1 three+ -> 11 }T

cr .( fusion errors: ) fusion-errors @ . cr
bye
