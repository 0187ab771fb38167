\ The compiler: name headers, defining words, IMMEDIATE, POSTPONE and the
\ words that compile literals and strings.

internal
variable last-nt      \ header of the newest definition
variable last-xt      \ its execution token
variable last-node    \ its hash node, until it is revealed
variable last-wid     \ the word list it goes into

public
\ A new definition whose name the compilation word list already has hides
\ the old one, which the user is told ("redefined dup"), at the place of the
\ name: inline at the prompt, else as FILE:LINE:COLUMN: on a line of its
\ own. WARNINGS OFF silences it, for programs that mean to redefine.
variable warnings  -1 warnings !
internal
defer typing-at-prompt? ( -- flag )   \ the prompt knows
' false is typing-at-prompt?
: .name-place ( c-addr -- )
  source-name 2@ etype [char] : eemit line# @ e. [char] : eemit
  source-addr @ - dup 0 #source @ 1+ within if 1+ e. [char] : eemit else drop then bl eemit ;
: ?redefined ( c-addr u -- c-addr u )
  warnings @ 0= if exit then
  2dup current @ search-nt 0= if exit then
  typing-at-prompt? if s" redefined " etype 2dup etype bl eemit exit then
  over .name-place s" redefined " etype 2dup etype ecr ;

\ A hash node is laid down in front of each header, so that a word's body
\ can follow its code field directly.
: (header) ( c-addr u -- )
  dup 0= if -16 throw then  dup name-max-length > if -19 throw then
  ?redefined
  align here last-node !  0 , 0 ,
  current @ last-wid !
  here last-nt !  last-wid @ @ ,
  dup c,  here over allot swap move  align ;

\ Makes the newest definition findable: into its list and its hash chain.
: reveal ( -- )
  last-node @ ?dup 0= if exit then
  last-nt @ swap node-header + !
  last-nt @ dup last-wid @ !
  name>string last-wid @ wid-bucket
  dup @ last-node @ !  last-node @ swap !
  last-node 0! ;

\ The code-field values of the routines (relocated by the loader).
: docol-cf ( -- x ) [ 0 routine ] literal ;
: docon-cf ( -- x ) [ 1 routine ] literal ;
: dovar-cf ( -- x ) [ 2 routine ] literal ;
: douser-cf ( -- x ) [ 3 routine ] literal ;
: dodefer-cf ( -- x ) [ 4 routine ] literal ;
: dofield-cf ( -- x ) [ 5 routine ] literal ;
: cf, ( x -- ) here last-xt !  , 0 , ;

: header ( "name" -- ) parse-name (header) ;

defer exit-hook
defer end-definition-hook

\ The colon-sys that : leaves and ; takes back: a structure still open at ;
\ stands above it, and ; throws -22.
$636F6C00 constant colon-sys
: ?colon-sys ( colon-sys -- ) depth 0= if -22 throw then  colon-sys <> if -22 throw then ;
public
: : ( "name" -- colon-sys ) header docol-cf cf, fusion-fence colon-sys ] ;
: :noname ( -- xt colon-sys ) align last-node 0! docol-cf cf, fusion-fence last-xt @ colon-sys ] ;
: ; ( colon-sys -- )
  ?colon-sys  exit-hook ['] (exit) compile, end-definition-hook fusion-fence reveal state off ; immediate compile-only
internal
\ At the end of a file, of -e code or of the input no definition may still be
\ open: the next source would be compiled into it.
: ?closed ( -- ) state @ if -22 throw then ;
\ EXIT becomes the immediate word that compiles the primitive, (exit).
redefine exit
public
: exit ( -- ) exit-hook ['] (exit) compile, ; immediate compile-only
internal
\ Sets a flag in the newest definition's count byte.
: name-flag! ( u -- ) last-nt @ name-count + dup c@ rot or swap c! ;
public
: immediate ( -- ) name-immediate name-flag! ;
\ A word whose interpretation semantics are undefined: interpreting it is an error.
: compile-only ( -- ) name-compile-only name-flag! ;
: recurse ( -- ) last-xt @ compile, ; immediate compile-only

: create ( "name" -- ) header dovar-cf cf, reveal ;
: variable ( "name" -- ) create 0 , ;
: 2variable ( "name" -- ) create 0 , 0 , ;
: constant ( x "name" -- ) header docon-cf cf, , reveal ;
: value ( x "name" -- ) constant  value-mark last-xt @ cell+ ! ;
: buffer: ( u "name" -- ) create allot ;
: defer ( "name" -- ) header dodefer-cf cf, ['] abort , reveal ;
: +field ( n1 n2 "name" -- n3 ) header dofield-cf cf, over , + reveal ;
: user ( n "name" -- ) header douser-cf cf, , reveal ;

internal
\ DOES>: the defining word runs (does>), which points the new word at the
\ does-code behind the EXIT and the does mark.
: (does>) ( -- ) r@ cell+ /does-mark + last-xt @ does-field! ;
public
: does> ( -- )
  exit-hook ['] (does>) compile, ['] (exit) compile, end-definition-hook
  /does-mark ensure-room  here does-mark! /does-mark allot fusion-fence ; immediate compile-only

: ' ( "name" -- xt ) parse-name 2dup find-name ?dup if nip nip name>xt else undefined then ;
: ['] ( "name" -- ) ' lit, ; immediate compile-only
\ The first xchar of the next word (0 when the line has no more words).
: char ( "c" -- xchar ) parse-name dup if xc-decode drop else nip then ;
: [char] ( "c" -- ) char lit, ; immediate compile-only
: postpone ( "name" -- )
  parse-name 2dup find-name ?dup 0= if undefined then nip nip
  dup name>xt swap immediate? if compile, else lit, ['] compile, compile, then ; immediate compile-only
: [compile] ( "name" -- ) ' compile, ; immediate compile-only

: defer! ( xt2 xt1 -- ) >body ! ;
: defer@ ( xt1 -- xt2 ) >body @ ;
: is ( xt "name" -- ) state @ if postpone ['] postpone defer! else ' defer! then ; immediate
: action-of ( "name" -- xt ) state @ if postpone ['] postpone defer@ else ' defer@ then ; immediate

internal
\ TO stores into a local (the hook), or into the word found: the kinds of
\ word in TO-KINDS, newest first, each say where it keeps its data and which
\ word stores there; a VALUE keeps one cell in its body. A kind is a node of
\ link and xt, the xt ( xt -- a-addr xt-store true | xt false ). Any other
\ word (a constant, a variable, a deferred word) is -32: TO must not change
\ what a program was promised stays.
defer to-local ( c-addr u -- c-addr u false | true )
' (no-local) is to-local
variable to-kinds
: value? ( xt -- flag )
  dup code-field@ docon-cf = swap cell+ @ value-mark = and ;
: to-target ( xt -- a-addr xt-store )
  to-kinds @ begin ?dup while
    >r r@ cell+ @ execute if rdrop exit then r> @
  repeat
  dup value? 0= if -32 throw then  >body ['] ! ;
public
: to ( i*x "name" -- )
  parse-name  state @ if to-local if exit then then
  2dup find-name ?dup 0= if undefined then nip nip
  name>xt to-target  state @ if swap lit, compile, else execute then ; immediate

internal
\ Strings in a definition: a branch over the characters, then literals.
: string, ( c-addr u -- addr ) here >r dup allot r@ swap move align r> ;
: (sliteral) ( c-addr u -- )
  dup >r ['] branch compile, here 0 , >r  string,
  here r@ - r> !  lit, r> lit, fusion-fence ;

\ S", S\" and C" at the terminal keep their strings in two alternating
\ buffers of 255 characters; a longer string is -18.
512 buffer: string-buffers
variable string-toggle
: next-string-buffer ( -- c-addr )
  string-toggle @ 256 * string-buffers +  string-toggle @ 1 xor string-toggle ! ;
\ A counted string holds at most 255 characters.
: ?counted ( c-addr u -- c-addr u ) dup 255 > if -18 throw then ;
: transient ( c-addr u -- c-addr' u )
  ?counted next-string-buffer >r r@ swap dup >r move r> r> swap ;
: transient-counted ( c-addr u -- c-addr' ) ?counted next-string-buffer dup >r place r> ;
public
: s" ( "ccc<quote>" -- c-addr u )
  [char] " parse state @ if (sliteral) else transient then ; immediate
: ." ( "ccc<quote>" -- )
  [char] " parse state @ if (sliteral) ['] type compile, else type then ; immediate
internal
: (cliteral) ( c-addr u -- )
  ?counted ['] branch compile, here >r 0 ,
  here -rot dup c, here over allot swap move align
  here r@ - r> !  lit, fusion-fence ;
public
: c" ( "ccc<quote>" -- c-addr )
  [char] " parse state @ if (cliteral) else transient-counted then ; immediate

internal
\ S\" with the escapes \a \b \e \f \l \m \n \q \r \t \v \z \" \\ \xHH.
create escape-buffer 256 allot
variable #escape
: esc-c, ( char -- )
  #escape @ 255 = if -18 throw then  escape-buffer #escape @ + c!  1 #escape +! ;
: next-char ( -- char ) source >in @ /string if c@ else drop 0 then 1 >in +! ;
: hexval ( char -- n ) base @ >r hex digit? r> base ! 0= if 0 then ;
: escape-char ( char -- char' )
  case
    [char] a of 7 endof    [char] b of 8 endof    [char] e of 27 endof
    [char] f of 12 endof   [char] l of 10 endof   [char] m of 13 esc-c, 10 endof
    [char] n of 10 endof   [char] q of 34 endof   [char] r of 13 endof
    [char] t of 9 endof    [char] v of 11 endof   [char] z of 0 endof
    [char] x of next-char hexval 16 * next-char hexval + endof
    dup
  endcase ;
: parse-escaped ( "ccc<quote>" -- c-addr u )
  #escape 0!
  begin source nip >in @ > while
    next-char dup [char] " = if drop escape-buffer #escape @ exit then
    dup [char] \ = if drop next-char escape-char then esc-c,
  repeat escape-buffer #escape @ ;
public
: s\" ( "ccc<quote>" -- c-addr u )
  parse-escaped state @ if (sliteral) else transient then ; immediate
: .( ( "ccc<paren>" -- ) [char] ) parse type ; immediate
internal
\ In a file a comment may go on over several lines.
: paren-closed? ( -- flag ) >in @ dup if source drop + 1- c@ [char] ) = then ;
public
: ( ( "ccc<paren>" -- )
  begin [char] ) parse 2drop paren-closed? 0= file-input? and while
    refill 0=
  until then ; immediate
\ A block's lines are its 64-character pieces: \ skips to the next one. (>IN
\ is past the \ and the delimiter that ended it, which may start that line.)
: \ ( "ccc<eol>" -- )
  blk @ if >in @ 2 - 0 max 64 / 1+ 64 * #source @ min else source nip then >in ! ; immediate
: abort" ( "ccc<quote>" -- ) [char] " parse (sliteral) ['] (abort") compile, ; immediate compile-only
