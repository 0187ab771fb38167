\ The string words beyond the primitives (-TRAILING /STRING CMOVE CMOVE>
\ COMPARE SEARCH are primitives already), and text substitution.

: blank ( c-addr u -- ) bl fill ;

\ Case of the ASCII letters; every other character stays as it is.
synonym toupper to-upper
: tolower ( char -- char' ) dup [char] A [char] Z 1+ within if 32 or then ;

: sliteral ( c-addr u -- ) (sliteral) ; immediate compile-only

internal
\ Substitutions made by REPLACES live in allocated memory, one node each:
\ link, text address, text length, then the name as a counted string.
\ Their names are found regardless of case, as the names of words are.
variable substitutions  0 substitutions !
: sub-text ( node -- a-addr ) cell+ ;
: sub-name ( node -- c-addr u ) 3 cells + count ;

: find-substitution ( c-addr u -- node | 0 )
  substitutions @
  begin dup while
    >r 2dup r@ sub-name istr= if 2drop r> exit then
    r> @
  repeat nip nip ;

: new-substitution ( c-addr u -- node )
  dup 3 cells + 1+ allocate throw   ( c-addr u node )
  dup >r  3 cells + 2dup c!  1+ swap move
  0 0 r@ sub-text 2!
  substitutions @ r@ !  r@ substitutions !  r> ;

\ A saved image keeps its texts in the dictionary, where they are not freed.
: free-text ( addr -- ) dup image-base here within if drop else free drop then ;

public
: replaces ( c-addr1 u1 c-addr2 u2 -- )
  255 min 2dup find-substitution ?dup if nip nip else new-substitution then
  >r  r@ sub-text 2@ drop free-text
  dup allocate throw   ( c-addr1 u1 a )
  swap 2dup r> sub-text 2!  move ;

internal
\ SUBSTITUTE writes into the destination through these, counting room.
variable sub-out   variable sub-room   variable sub-overflow
: sub-emit ( char -- )
  sub-room @ 0= if drop true sub-overflow ! exit then
  sub-out @ c!  1 sub-out +!  -1 sub-room +! ;
: sub-type ( c-addr u -- ) 0 ?do dup i + c@ sub-emit loop drop ;

\ At a '%' that does not start "%%": the name up to the next '%', or 0 0
\ when no '%' follows.
: sub-name-at ( c-addr u -- c-addr' u' )
  1 /string 2dup  begin dup while
    over c@ [char] % = if drop nip over - exit then  1 /string
  repeat 2drop 2drop 0 0 ;

: (substitute) ( c-addr1 u1 c-addr2 u2 -- c-addr2 u3 n )
  over sub-out ! sub-room ! false sub-overflow !  0 >r   ( c-addr1 u1 c-addr2 )
  -rot
  begin dup while
    over c@ [char] % = if
      dup 1 > if over char+ c@ [char] % = else false then if
        [char] % sub-emit 2 /string
      else
        2dup sub-name-at dup if find-substitution else nip then
        ?dup if
          sub-text 2@ sub-type  r> 1+ >r
          2dup sub-name-at nip 2 + /string
        else
          [char] % sub-emit 1 /string
        then
      then
    else
      over c@ sub-emit 1 /string
    then
  repeat 2drop
  sub-out @ over -  r>  sub-overflow @ if drop -1 then ;

\ The result is written as the source is read, so a destination that
\ overlaps the source works from a copy of it.
: overlap? ( c-addr1 u1 c-addr2 u2 -- flag )
  >r >r over + r> tuck u> -rot r> + u< and ;
: substitute-copy ( c-addr1 u1 c-addr2 u2 -- c-addr2 u3 n )
  2swap dup allocate ?dup if nip nip nip nip 0 swap exit then  ( c-addr2 u2 c-addr1 u1 a )
  dup >r swap dup >r move  r> r@ swap  2swap (substitute)  r> free drop ;
public
: substitute ( c-addr1 u1 c-addr2 u2 -- c-addr2 u3 n )
  2over 2over overlap? if substitute-copy else (substitute) then ;

: unescape ( c-addr1 u1 c-addr2 -- c-addr2 u2 )
  dup 2swap over + swap ?do   ( c-addr2 dest )
    i c@ [char] % = if [char] % over c! char+ then
    i c@ over c! char+
  loop over - ;

build-current environment-wordlist
: string true ;
: string-ext true ;
build-current forth-wordlist
