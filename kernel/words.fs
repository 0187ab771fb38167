\ Listing names: WORDS shows the first word list of the search order, APROPOS
\ the names of the whole search order that contain a text. The names fill
\ lines no wider than the line editor's (80 columns when standard output is
\ no terminal); when both standard input and output are terminals a list
\ longer than the screen stops after each screenful at "--more--": q stops
\ it, any other key shows the next screenful.

internal
variable output-terminal  \ whether standard output is a terminal, asked as a list starts
: paged? ( -- flag ) interactive? if output-terminal @ else false then ;
: list-width ( -- u ) output-terminal @ if columns else 80 then ;

variable out-column      \ the column the list has reached
variable list-rows       \ lines shown since the last pause
variable list-stopped    \ q at "--more--"
: more? ( -- flag )
  ." --more--" key  13 emit 8 spaces 13 emit
  dup [char] q = over [char] Q = or swap 3 = or 0= ;
\ A new line; on a full screen, the pause first.
: list-cr ( -- )
  cr  out-column 0!  paged? 0= if exit then
  1 list-rows +!  list-rows @ terminal-size drop 1- 1 max u< if exit then
  list-rows 0!  more? 0= list-stopped ! ;
\ On a terminal the list starts on a line of its own, below the command.
: list-start ( -- )
  out-column 0!  list-rows 0!  list-stopped off
  1 fd-terminal? dup output-terminal !  if cr 1 list-rows ! then ;
: list-end ( -- ) out-column @ if cr then ;
\ A name and a space, on a new line when they would pass the width.
: list-name ( c-addr u -- )
  out-column @ if dup out-column @ + 1+ list-width > if list-cr then then
  list-stopped @ if 2drop exit then
  dup 1+ out-column +! type space ;

\ A header is shown only where its name finds it: not an older definition
\ that a newer one of the same name hides.
: visible-in? ( nt wid -- flag ) over name>string rot search-nt = ;

variable listed-wid
: (.word) ( nt -- flag )
  dup listed-wid @ visible-in? if name>string list-name else drop then
  list-stopped @ 0= ;

\ Whether the text c-addr2 u2 occurs in c-addr1 u1, in either case.
: contains-nocase? ( c-addr1 u1 c-addr2 u2 -- flag )
  2swap begin 2over nip over u> 0= while   ( c-addr2 u2 c-addr1' u1' )
    over 3 pick 5 pick -text-nocase 0= if 2drop 2drop true exit then
    1 /string
  repeat 2drop 2drop false ;
2variable apropos-text
: (apropos) ( nt -- flag )
  name>string 2dup apropos-text 2@ contains-nocase? if list-name else 2drop then
  list-stopped @ 0= ;
public

: words ( -- )
  list-start  #order @ if
    context @ listed-wid !  ['] (.word) context @ traverse-wordlist
  then list-end ;
: apropos ( "text" -- )
  parse-name apropos-text 2!  list-start  ['] (apropos) traverse-order  list-end ;
