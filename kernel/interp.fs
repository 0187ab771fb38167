\ The text interpreter: input sources, parsing, and the loop that finds,
\ executes or compiles words and converts numbers.

variable state
variable >in
internal
variable source-addr
variable #source
variable (source-id)      \ 0 the terminal, -1 a string or a block, else a fileid
public
variable blk              \ the block being interpreted, 0 for none
internal
variable line#            \ line number in the current file or input
2variable source-name     \ name of the current file, "-e" or "stdin"
variable line-buffer      \ the current file's line buffer (allocated), or 0
variable line-capacity    \ its size
2variable line-start      \ file position of the current line
4096 constant /line

public
: source ( -- c-addr u ) source-addr @ #source @ ;
: source-id ( -- 0 | -1 | fileid ) (source-id) @ ;
internal
: file-input? ( -- flag ) source-id 1+ 1 u> ;

public
: literal ( x -- ) lit, ; immediate compile-only
: [ ( -- ) state off fusion-fence ; immediate
: ] ( -- ) state on ;

\ Skip leading white space, take the word, consume one delimiter.
: parse-name ( "name" -- c-addr u )
  source >in @ /string (scan-word)
  2dup + source drop - 1+ source nip min >in ! ;

: scan ( c-addr u char -- c-addr' u' )
  >r begin dup while over c@ r@ <> while 1 /string repeat then rdrop ;
: skip ( c-addr u char -- c-addr' u' )
  >r begin dup while over c@ r@ = while 1 /string repeat then rdrop ;

: parse ( char "ccc<char>" -- c-addr u )
  >r source >in @ /string over swap r> scan
  if dup 1+ source drop - >in ! else source nip >in ! then  ( c-addr end )
  over - dup 0< if drop 0 then ;

internal
create word-buffer 258 allot
public
: word ( char "<chars>ccc<char>" -- c-addr )
  dup bl = if drop parse-name else
    >r source >in @ /string r@ skip drop source drop - >in !  r> parse
  then  dup 255 > if -18 throw then  word-buffer place  word-buffer ;

internal
\ Where the word being interpreted lies, and the name of an undefined word,
\ for the error message.
2variable word-pos
create err-word 34 allot
create err-subject 258 allot   \ the file an ior is about
: undefined ( c-addr u -- ) name-max-length min err-word place -13 throw ;

: (no-local) ( c-addr u -- c-addr u false ) false ;
defer find-local ( c-addr u -- c-addr u false | true )
' (no-local) is find-local
: (no-fallback) ( c-addr u -- false ) 2drop false ;
public
defer number-fallback ( c-addr u -- flag )
' (no-fallback) is number-fallback

internal
\ A script's first line (#!/usr/bin/env morvak) and any word that starts
\ with #! is a comment to the end of the line.
: skip-line ( -- ) source nip >in ! ;
: shebang? ( c-addr u -- flag ) 2 < if drop false exit then 2 s" #!" str= ;
public
: #! ( "ccc<eol>" -- ) skip-line ; immediate

internal
: ?stack ( -- )
  sp@ sp0 @ u> if sp0 @ sp! -4 throw then
  sp@ sp-limit u< if sp0 @ sp! -3 throw then ;

: interpret-number ( d -- )
  dpl @ 0< if drop state @ if lit, then exit then
  state @ if swap lit, lit, then ;

: interpret-name ( c-addr u -- )
  2dup word-pos 2!
  state @ if find-local if exit then then
  2dup find-name ?dup if
    nip nip state @ if
      dup name>xt swap immediate? if execute else compile, then exit
    then
    dup name-flags name-compile-only and if name>string err-word place -14 throw then
    name>xt execute exit
  then
  2dup number? if 2nip interpret-number exit then
  2dup number-fallback if 2drop exit then
  2dup shebang? if 2drop skip-line exit then
  undefined ;

public
: interpret ( -- ) begin parse-name dup while interpret-name ?stack repeat 2drop ;

internal
\ A block's text, for the words that make a block the input source again
\ (the block word set sets it): false for a number that is no block.
: (no-blocks) ( u -- false ) drop false ;
defer block-text? ( u -- c-addr u' true | false )
' (no-blocks) is block-text?
\ Back in a block after another source, its buffer may hold another block
\ by now: the block is fetched again.
: reload-block ( -- )
  blk @ ?dup if block-text? 0= if -35 throw then #source ! source-addr ! then ;

public
\ Runs xt with the string as the input source (a string: source-id -1).
: execute-parsing ( i*x c-addr u xt -- j*x )
  source-addr @ >r  #source @ >r  >in @ >r  (source-id) @ >r  blk @ >r
  >r #source ! source-addr !  >in 0!  -1 (source-id) !  blk 0!  r>
  catch
  r> blk !  r> (source-id) !  r> >in !  r> #source !  r> source-addr !
  reload-block rethrow ;
: evaluate ( i*x c-addr u -- j*x ) ['] interpret execute-parsing ;

internal
\ The terminal's input buffer and how a line is read into it (the prompt
\ sets the line editor when standard input is a terminal).
1024 constant /tib
public
/tib buffer: tib
internal
: (read-stdin-line) ( c-addr u1 -- u2 flag ) stdin read-line throw ;
defer read-terminal-line ( c-addr u1 -- u2 flag )
' (read-stdin-line) is read-terminal-line

\ A line of a file (or of standard input that is no terminal) is read whole
\ into the line buffer, which grows as long as READ-LINE-COUNT fills it
\ without taking the line's end from the file: no line is ever split.
variable #line-read
: grow-line-buffer ( -- )
  line-capacity @ 2* /line max dup >r
  line-buffer @ swap resize throw line-buffer !  r> line-capacity ! ;
: read-line-part ( fileid -- flag more? )
  >r line-buffer @ #line-read @ +  line-capacity @ #line-read @ -  r> read-line-count throw
  rot dup #line-read +!  u> 0= ;
: read-whole-line ( fileid -- flag )
  #line-read 0!  line-capacity @ 0= if grow-line-buffer then
  begin dup read-line-part while drop grow-line-buffer repeat nip
  #line-read @ 0<> or ;
: line-refill ( fileid -- flag )
  read-whole-line dup if
    #line-read @ #source !  line-buffer @ source-addr !  >in 0!  1 line# +!
  then ;

\ A pipe has no position: its lines have -1 -1 (RESTORE-INPUT cannot go back).
: file-refill ( -- flag )
  source-id file-position drop line-start 2!  source-id line-refill ;

\ The terminal's lines go through READ-TERMINAL-LINE into TIB; the prompt
\ reads lines of standard input that is no terminal with STDIN-REFILL.
: tib-refill ( -- flag )
  tib /tib read-terminal-line
  if #source ! tib source-addr ! >in 0! 1 line# +! true else drop false then ;
: stdin-refill ( -- flag ) stdin line-refill ;
defer terminal-refill ( -- flag )
' tib-refill is terminal-refill

\ In a block, the next block; at the last one the source ends.
: block-refill ( -- flag )
  1 blk +!  blk @ block-text? if #source ! source-addr ! >in 0! true
  else #source @ >in ! false then ;

public
: refill ( -- flag )
  blk @ if block-refill exit then
  source-id -1 = if false exit then
  source-id if file-refill exit then
  terminal-refill ;
