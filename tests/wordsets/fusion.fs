\ The optimising compiler. Each row of the table names a source sequence, the
\ cells it compiles to, inputs and the results:
\   fusion: SOURCE | CELLS | INPUTS | RESULTS
\ The row defines FUSED-T from SOURCE and APART-T from the same words with
\ "[ ]" between them (which ends every chance of fusing), checks the cells of
\ FUSED-T's body up to its EXIT, and that both give RESULTS for INPUTS.
s" tester.fr" included decimal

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

\ OVER OVER is 2DUP.
fusion: over over       | ' 2dup                   | 1 2        | 1 2 1 2

cr .( fusion errors: ) fusion-errors @ . cr
bye
