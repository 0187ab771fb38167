\ Words beyond the standard that programs and users reach for: number bases
\ and unsigned double output, a microsecond clock and random numbers, string
\ building, +TO, ?LEAVE, quotations, ~~, PI, and SYSTEM with the command's
\ exit code.

: binary ( -- ) 2 base ! ;
: octal ( -- ) 8 base ! ;
: ud. ( ud -- ) <# #s #> type space ;
: ud.r ( ud n -- ) >r <# #s #> r> over - spaces type ;
\ An unsigned number in hexadecimal with its $, whatever BASE is.
: hex. ( u -- ) base @ >r hex [char] $ emit 0 <# #s #> type space r> base ! ;
synonym h. hex.
: cell- ( addr1 -- addr2 ) cell - ;

\ Microseconds since the epoch.
synonym utime usec-clock

internal
\ Random numbers: a xorshift generator, seeded from the clock at start-up
\ (SEED makes a run repeatable). 0 is the one state it must never reach.
variable random-state   $2545f491 random-state !
public
: seed ( u -- ) ?dup 0= if $2545f491 then random-state ! ;
: random ( -- u )
  random-state @  dup 13 lshift xor  dup 17 rshift xor  dup 5 lshift xor
  dup random-state ! ;
\ A number from 0 to u-1 (0 for u = 0), taken from the high bits.
: choose ( u -- u' ) random um* nip ;
internal
: seed-from-clock ( -- ) utime drop seed ;

public
\ Strings: PLACE copies to a counted string, +PLACE appends to one (both
\ keep at most 255 characters); S+ joins two strings in allocated memory,
\ which the caller frees.
: +place ( c-addr u dest -- )
  >r  255 r@ c@ - min 0 max
  r@ count + swap dup >r move  r> r@ c@ + r> c! ;
: s+ ( c-addr1 u1 c-addr2 u2 -- c-addr3 u3 )
  2 pick over + allocate throw >r
  2swap dup >r  2r@ drop swap move
  2r@ + swap dup >r move
  r> r> + r> swap ;
\ The whole file in allocated memory, which the caller frees.
: slurp-file ( c-addr1 u1 -- c-addr2 u2 )
  r/o bin open-file throw >r
  r@ file-size throw drop dup allocate throw   ( u a )
  swap 2dup r@ read-file throw nip  r> close-file throw ;

\ +TO adds to a value (or a local): the name's value, +, and TO the name.
: +to ( n "name" -- )
  >in @ >r  parse-name
  \ Interpreting, the name runs to give its value: a word that is no value
  \ must be refused before it runs.
  state @ 0= if 2dup find-name ?dup if name>xt to-target 2drop then then
  interpret-name
  state @ if ['] + compile, else + then
  r> >in !  postpone to ; immediate

: ?leave ( flag -- ) postpone if postpone leave postpone then ; immediate compile-only

\ Quotations: [: ... ;] in a definition compiles a nameless definition in
\ place (jumped over) and its xt as a literal; while interpreting, it is
\ :NONAME ... ; and leaves the xt. The enclosing definition's locals are
\ not seen inside.
: [: ( -- quotation-sys )
  state @ if
    hide-locals  last-xt @  ['] branch compile, >mark  true
  else align last-node 0! false then
  >r docol-cf cf, fusion-fence last-xt @ r> ] ; immediate
: ;] ( quotation-sys -- )
  ['] (exit) compile, fusion-fence
  if ( frame #locals old-xt orig xt )
    swap >resolve  swap last-xt !  >r show-locals r> lit,
  else state off then ; immediate

internal
\ ~~ shows where it is and the data stack, on the error stream.
: .stack-on-error ( -- )
  [char] < eemit depth (.) etype s" > " etype
  depth 0 ?do depth i - 1- pick (.) etype bl eemit loop ;
: (~~) ( c-addr u line -- )
  base @ >r decimal  >r etype [char] : eemit r> (.) etype s" : " etype  r> base !
  .stack-on-error ecr ;
public
: ~~ ( -- )
  state @ if source-name 2@ (sliteral) line# @ lit, ['] (~~) compile,
  else source-name 2@ line# @ (~~) then ; immediate

internal
\ PI by its bits (low cell first): the image builder reads no floats.
create pi-bits  $54442d18 , $400921fb ,
public
: pi ( F: -- r ) pi-bits f@ ;

internal
\ SYSTEM writes what is buffered first, and gives the command's exit code:
\ its status, or 128 + the signal that ended it.
: exit-code ( wait-status -- n )
  dup $7f and ?dup if nip 128 + else 8 rshift $ff and then ;
redefine system
public
: system ( c-addr u -- n ior )
  stdout flush-file drop  system  dup 0= if swap exit-code swap then ;
