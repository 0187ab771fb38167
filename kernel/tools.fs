\ Programming tools: stack and memory display, word lists, conditional
\ compilation, and the words that work on names and the input state.

: .s ( -- )
  [char] < emit depth (.) type [char] > emit space
  depth 0 ?do depth i - 1- pick . loop ;
: ? ( a-addr -- ) @ . ;

: dump ( addr u -- )
  base @ >r hex  bounds
  begin 2dup u> while
    cr dup 0 <# # # # # # # # # #> type ." : "
    16 0 do
      dup i + 2 pick u< if dup i + c@ 0 <# # # #> type space else 3 spaces then
    loop space
    16 0 do
      dup i + 2 pick u< if dup i + c@ dup bl 127 within 0= if drop [char] . then emit then
    loop
    16 +
  repeat 2drop cr  r> base ! ;

: find ( c-addr -- c-addr 0 | xt 1 | xt -1 )
  dup count find-name ?dup if nip dup name>xt swap immediate? if 1 else -1 then else 0 then ;

: traverse-wordlist ( i*x xt wid -- j*x )
  @ begin dup while
    2dup 2>r swap execute 0= if 2r> 2drop exit then
    2r> @
  repeat 2drop ;

internal
\ Runs xt ( nt -- flag ) on each name that the search order finds, first word
\ list first, until xt gives false: a word list that comes twice in the order
\ is gone through once, and a definition that a newer one or an earlier word
\ list hides is left out. (xt itself must not use TRAVERSE-ORDER.)
variable order-xt
variable order-going
: (order-name) ( nt -- flag )
  dup dup name>string find-name = if order-xt @ execute else drop true then
  dup order-going ! ;
: listed-before? ( i -- flag )
  dup context swap cells + @ swap 0 ?do
    dup context i cells + @ = if drop true unloop exit then
  loop drop false ;
: traverse-order ( xt -- )
  order-xt !  order-going on
  #order @ 0 ?do
    i listed-before? 0= if ['] (order-name) context i cells + @ traverse-wordlist then
    order-going @ 0= if leave then
  loop ;

\ The name of an execution token, searched in every word list.
variable xt-sought
variable nt-found
: (xt?) ( nt -- flag ) dup name>xt xt-sought @ = if nt-found ! false else drop true then ;
: xt>name ( xt -- nt | 0 )
  xt-sought ! nt-found 0!
  voc-link @ begin dup while
    ['] (xt?) over traverse-wordlist nt-found @ if drop nt-found @ exit then
    wordlist-link + @
  repeat ;

public
\ The names other systems give these: >NAME finds the header of an xt (0 when
\ it has none), .ID shows a header's name and a space.
: >name ( xt -- nt | 0 ) xt>name ;
: .id ( nt -- ) name>string type space ;

\ Conditional compilation.
: [else] ( -- )
  1 begin
    begin parse-name dup while
      2dup s" [if]" istr= if 2drop 1+ else
      2dup s" [else]" istr= if 2drop 1- dup if 1+ then else
      s" [then]" istr= if 1- then then then
      ?dup 0= if exit then
    repeat 2drop
  refill 0= until drop ; immediate
: [if] ( flag -- ) 0= if postpone [else] then ; immediate
: [then] ( -- ) ; immediate
: [defined] ( "name" -- flag ) parse-name find-name 0<> ; immediate
: [undefined] ( "name" -- flag ) parse-name find-name 0= ; immediate

internal
\ N>R and NR> keep the count on top of the return stack.
variable nr-return
public
: n>r ( i*x n -- ) ( R: -- i*x n )
  r> nr-return !  dup begin ?dup while rot >r 1- repeat >r  nr-return @ >r ;
: nr> ( -- i*x n ) ( R: i*x n -- )
  r> nr-return !  r> dup begin ?dup while r> -rot 1- repeat  nr-return @ >r ;

: synonym ( "newname" "oldname" -- )
  parse-name parse-name 2dup find-name ?dup 0= if undefined then nip nip
  >r (header) r@ name>xt ,
  name-alias r> immediate? name-immediate and or name-flag!  reveal ;

internal
: marker-table ( wid -- addr u ) dup wordlist-chains + swap wordlist-bits + @ 4 swap lshift ;
: (marker-restore) ( body -- )
  dup @ >r cell+
  dup @ voc-link ! cell+  dup @ current ! cell+  dup @ #order ! cell+
  dup context 16 cells move 16 cells +
  begin dup @ ?dup while
    over cell+ @ over !  >r 2 cells + r> marker-table
    2 pick over + >r move r>
  repeat drop  r> dp ! ;
public
\ A marker keeps the dictionary pointer, the search order and every word
\ list's newest header and hash table as they were before it.
: marker ( "name" -- )
  here header dovar-cf cf, ,
  voc-link @ , current @ , #order @ , context 16 cells mem,
  voc-link @ begin ?dup while dup , dup @ , dup marker-table mem, wordlist-link + @ repeat 0 ,
  reveal
  does> (marker-restore) ;

\ In a block: >IN, BLK and the source id; restoring fetches the block again.
: save-input ( -- xn ... x1 n )
  blk @ if >in @ blk @ source-id 3 exit then
  source-id -1 = source-id 0= or if source-addr @ #source @ >in @ source-id 4 exit then
  line-start 2@ line# @ >in @ source-id 5 ;
: restore-input ( xn ... x1 n -- flag )
  over source-id <>  over 3 = blk @ 0<> <> or if 0 ?do drop loop true exit then
  dup 3 = if 2drop blk ! reload-block >in ! false exit then
  dup 4 = if 2drop >in ! #source ! source-addr ! false exit then
  2drop >r >r source-id reposition-file ?dup if rdrop rdrop drop true exit then
  r> 1- line# ! refill drop r> >in ! false ;

: accept ( c-addr +n1 -- +n2 ) read-terminal-line drop ;

internal
\ A named word list: executing the name puts it first in the search order,
\ in place of the first word list, as FORTH does. The last word list of the
\ order is not replaced but kept behind it, so that from the default order
\ `foo definitions` leaves FOO FORTH and the system's words in reach.
: vocabulary-first ( wid -- )
  #order @ 1 = if dup context @ <> if also then then
  #order @ 0= if 1 #order ! then  context ! ;
public
: vocabulary ( "name" -- )
  wordlist create dup ,  last-nt @ swap wordlist-name + !
  does> @ vocabulary-first ;
\ The kernel's helpers are in a word list of their own, which ALSO INTERNALS
\ puts in the search order.
: internals ( -- ) internals-wordlist vocabulary-first ;

internal
: .wid ( wid -- ) dup wordlist-name + @ ?dup if nip name>string type space else u. then ;
public
: order ( -- )
  #order @ 0 ?do context i cells + @ .wid loop
  4 spaces current @ .wid ;
