\ Character output and number formatting.

internal
\ The last bytes written to the standard streams, and the column the terminal's
\ cursor was in before them (-1 once it is unknown): the line editor starts a
\ line that ACCEPT reads after the program's own prompt on that row.
256 constant /output-tail
create output-tail /output-tail allot
variable #output-tail
variable output-tail-column
\ When the next bytes do not fit, only the newest half is kept (of a long
\ string, its last half buffer), so that room is made once in many writes.
: output-room ( c-addr u -- c-addr' u' )
  -1 output-tail-column !
  dup /output-tail 2/ u> if dup /output-tail 2/ - /string  #output-tail 0! exit then
  #output-tail @ /output-tail 2/ - 0 max ?dup if   ( c-addr u n )
    >r output-tail r@ + output-tail #output-tail @ r@ - move  r> negate #output-tail +!
  then ;
\ Kept only when the standard output or error stream is a terminal, asked at
\ the first write (lineedit.fs): 0 not asked yet, 1 kept, -1 not.
variable keeping-output
defer terminal-output? ( -- flag )
' true is terminal-output?
: keep-output ( c-addr u -- )
  keeping-output @ 0< if 2drop exit then
  keeping-output @ 0= if
    terminal-output? if 1 else -1 then keeping-output !  recurse exit
  then
  dup #output-tail @ + /output-tail u> if output-room then
  output-tail #output-tail @ + swap dup #output-tail +! move ;
create output-char 1 allot
: keep-char ( char -- ) output-char c! output-char 1 keep-output ;
\ The cursor is in column u, after nothing kept.
: output-column! ( u -- ) output-tail-column ! #output-tail 0! ;

public

\ Output that cannot be written is an exception (its ior), not lost silently.
: type ( c-addr u -- ) 2dup stdout write-file early-throw keep-output ;
: emit ( char -- ) dup stdout putc early-throw keep-char ;
: cr ( -- ) 10 emit ;
: space ( -- ) bl emit ;
: spaces ( n -- ) begin dup 0> while space 1- repeat drop ;

internal
\ Messages go to the error stream, after what the program wrote so far.
: etype ( c-addr u -- ) 2dup stdout flush-file drop  stderr write-file drop keep-output ;
: eemit ( char -- ) dup stdout flush-file drop  stderr putc drop keep-char ;
: ecr ( -- ) 10 eemit ;

public
variable base  10 base !
: decimal ( -- ) 10 base ! ;
: hex ( -- ) 16 base ! ;

internal
\ Pictured numeric output builds the string downwards from the area's end.
130 buffer: hold-area
variable hld
public
: <# ( -- ) hold-area 130 + hld ! ;
\ The area's start is its limit: -17 instead of a write in front of it.
: hold ( char -- ) hld @ dup hold-area u> 0= if -17 early-throw then 1- dup hld ! c! ;
: holds ( c-addr u -- ) begin dup while 1- 2dup + c@ hold repeat 2drop ;
: sign ( n -- ) 0< if [char] - hold then ;
: # ( ud1 -- ud2 )
  0 base @ um/mod >r base @ um/mod r> rot
  dup 9 > if 7 + then [char] 0 + hold ;
: #s ( ud -- 0 0 ) begin # 2dup or 0= until ;
: #> ( ud -- c-addr u ) 2drop hld @ hold-area 130 + over - ;

internal
: (d.) ( d -- c-addr u ) tuck dabs <# #s rot sign #> ;
public
: . ( n -- ) s>d (d.) type space ;
: u. ( u -- ) 0 (d.) type space ;
: .r ( n width -- ) >r s>d (d.) r> over - spaces type ;
: u.r ( u width -- ) >r 0 (d.) r> over - spaces type ;
internal
: (.) ( n -- c-addr u ) s>d (d.) ;
\ Numbers in messages are decimal, whatever BASE holds (0 and 1 too).
: e. ( n -- ) base @ >r decimal (.) r> base ! etype ;

256 buffer: pad-area
public
: pad ( -- c-addr ) pad-area ;
