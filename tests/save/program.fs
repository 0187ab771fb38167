\ A program to save: each kind of word, with state changed while it loads.
\ REPORT prints everything it holds; MAIN, the entry of a saved image,
\ prints the image's arguments and then the report.

: square ( n -- n*n ) dup * ;
: counter ( n "name" -- ) create , does> dup @ 1 rot +! ;
10 counter ticks
ticks drop ticks drop                       \ 12 after loading

7 value lucky  lucky square to lucky        \ 49
defer greet
: hello ( -- ) ." hello" ;
' hello is greet
2variable span  1000000000000. span 2!
fvariable ratio  3e 8e f/ ratio f!
create greeting s" saved words" dup c, here swap dup allot move align
: banner ( -- c-addr u ) s" strings compiled in" ;

wordlist constant extras
get-current extras set-current
: secret ( -- n ) 1234 ;
set-current
: find-secret ( -- n ) s" secret" extras search-wordlist drop execute ;

: hypot {: a b | c -- n :} a square b square + to c c ;

s" libm.so.6" open-lib constant libm
libm s" cos" c-function c-cos ( f -- f )

variable loads  loads @ 1+ loads !          \ 1 after loading
s" saved-blocks.fb" open-blocks  s" kept in a block" 2 block swap move update flush
s" forty-two" s" answer" replaces
create expanded 40 allot
: substituted ( -- c-addr u ) s" the %answer%" expanded 40 substitute drop ;

: report ( -- )
  ." square " 12 square . cr
  ." ticks " ticks . cr
  ." lucky " lucky . cr
  ." greet " greet cr
  ." span " span 2@ d. cr
  ." ratio " ratio f@ f. cr
  ." greeting " greeting count type cr
  ." banner " banner type cr
  ." secret " find-secret . cr
  ." hypot " 3 4 hypot . cr
  ." cos " 0e c-cos f. 2e c-cos 2e fcos f= . cr
  ." loads " loads @ . cr
  ." block " 2 block 15 type cr
  ." substitute " substituted type cr
  s" fifty" s" answer" replaces  ." replaced " substituted type cr ;

: main ( -- )
  ." args " argc @ 1- . begin next-arg dup while type space repeat 2drop cr
  report ;
