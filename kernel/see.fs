\ SEE: what a word is and, for a colon definition or the code after DOES>,
\ its threaded code turned back into source: control structures, string and
\ float literals, ['] and POSTPONE, locals by name, and the words that a
\ superinstruction was fused from. What the compiler words lay down is in
\ control.fs, compiler.fs, locals.fs and peephole.fs; a branch that fits none
\ of their patterns is shown as the primitive with its offset.

\ ---------------------------------------------------------------- text
\ SEE's text goes through SEE-TYPE (a program may collect it), in lines of
\ at most SEE-WIDTH columns, nested structure two spaces a level further in.
defer see-type ( c-addr u -- )
' type is see-type
internal
78 constant see-width
variable see-col       \ the column the line has reached
variable see-indent    \ the nesting level of the code
variable see-bol       \ nothing but the indent on the line yet
variable see-break     \ the next token starts a line of its own
variable see-showing   \ print, or only look at the structure
create see-newline 10 c, align
create see-blank 32 c, align

: see-text ( c-addr u -- ) dup see-col +! see-type ;
: see-cr ( -- ) see-newline 1 see-type  see-col 0!  see-bol on  see-break off ;
: see-line ( -- ) see-cr  see-indent @ 0 max 2* 0 ?do see-blank 1 see-text loop ;
: see-start ( -- ) see-col 0!  see-indent 0!  see-bol on  see-break off  see-showing on ;

\ Room for a token of u characters: a line of its own when one is due or
\ when the token would pass the width, else a blank after what is there.
: see-token-room ( u -- )
  see-break @ if see-line then
  see-bol @ if drop else
    see-col @ + 1+ see-width > if see-line else see-blank 1 see-text then
  then see-bol off ;
: see-token ( c-addr u -- ) dup see-token-room see-text ;
: see-number ( n -- ) (.) see-token ;
: see-name ( nt -- ) name>string see-token ;
\ The words that open, continue and close a structure.
: see-opener ( c-addr u -- ) see-token  1 see-indent +!  see-break on ;
: see-dedent ( -- ) see-indent @ 1- 1 max see-indent ! ;
: see-closer ( c-addr u -- ) see-dedent  see-break on  see-token  see-break on ;
: see-middle ( c-addr u -- ) see-closer  1 see-indent +! ;
: see-hex ( u -- ) base @ >r hex 0 <# #s [char] $ hold #> r> base ! see-token ;
: see-signed ( n -- )
  dup >r abs 0 <# #s r> 0< if [char] - else [char] + then hold #> see-token ;

\ ---------------------------------------------------------------- names
\ Every header of every word list (the environment's too), for the searches
\ below and for the boot code, which moves the buffers of a small dictionary.
variable header-action
: (each-header) ( nt -- true ) header-action @ execute true ;
: each-header ( xt -- )
  header-action !
  voc-link @ begin dup while
    ['] (each-header) over traverse-wordlist  wordlist-link + @
  repeat drop
  ['] (each-header) environment-wordlist traverse-wordlist ;

\ A header made at run time has its hash node in front of it.
: /see-node ( -- n ) node-header cell+ ;
: see-header-start ( nt -- addr )
  dup /see-node - node-header + @ over = if /see-node - then ;
variable see-near-addr   variable see-near-nt
: (see-next-header) ( nt -- )
  dup see-near-addr @ u> over see-near-nt @ u< and if see-near-nt ! else drop then ;
\ Where the space that holds addr ends: at the next header or at HERE.
: see-space-end ( addr -- addr' )
  see-near-addr !  here see-near-nt !  ['] (see-next-header) each-header
  see-near-nt @ here = if here else see-near-nt @ see-header-start then ;
: (see-header-below) ( nt -- )
  dup see-near-addr @ u< over see-near-nt @ u> and if see-near-nt ! else drop then ;
\ The nearest header below addr.
: see-header-below ( addr -- nt | 0 )
  see-near-addr !  see-near-nt 0!  ['] (see-header-below) each-header  see-near-nt @ ;

\ The first header made for xt: the primitive, or the word that synonyms
\ name again.
variable see-xt-wanted
: (see-first-header) ( nt -- )
  dup name>xt see-xt-wanted @ = if
    see-near-nt @ 0= over see-near-nt @ u< or if see-near-nt ! exit then
  then drop ;
: see-first-header ( xt -- nt | 0 )
  see-xt-wanted !  see-near-nt 0!  ['] (see-first-header) each-header  see-near-nt @ ;

: see-name-compile-only? ( nt -- flag ) name-flags name-compile-only and 0<> ;
: see-name-alias? ( nt -- flag ) name-flags name-alias and 0<> ;

\ ---------------------------------------------------------------- instructions
\ The primitives with operand cells after them; a superinstruction has
\ those of its parts.
create see-operand-counts
  ' lit , 1 ,  ' branch , 1 ,  ' ?branch , 1 ,  ' (?dup-if) , 1 ,  ' (?dup-0=-if) , 1 ,
  ' (loop) , 1 ,  ' (+loop) , 1 ,  ' (loop-down) , 1 ,  ' (next) , 1 ,  ' (+loop-sym) , 1 ,
  ' (?do) , 1 ,  ' (?do-up) , 1 ,  ' (?do-up-u) , 1 ,  ' (?do-down) , 1 ,  ' (?do-down-u) , 1 ,
  ' local@ , 1 ,  ' flocal@ , 1 ,  ' local-addr , 1 ,  ' lp+lit , 1 ,
  ' branch-lp , 2 ,  ' ?branch-lp , 2 ,  ' (loop)-lp , 2 ,  ' (+loop)-lp , 2 ,
  ' (loop-down)-lp , 2 ,  ' (next)-lp , 2 ,  ' (+loop-sym)-lp , 2 ,  ' (flit) , 2 ,
  0 ,
: see-pair-lookup ( x table -- y true | false )
  begin dup @ while 2dup @ = if nip cell+ @ true exit then 2 cells + repeat 2drop false ;
: see-operands ( xt -- n )
  dup fused-from if rot drop recurse swap recurse + exit then
  see-operand-counts see-pair-lookup 0= if 0 then ;

\ The primitives that branch: their kind of flow and the word that compiles
\ them (0: none, so that they always show as themselves).
1 constant see-cond-flow     \ forward: IF WHILE, backward: UNTIL
2 constant see-jump-flow     \ forward: ELSE AHEAD LEAVE ENDOF, backward: AGAIN REPEAT
3 constant see-do-flow       \ a loop entry that does not branch
4 constant see-?do-flow      \ a loop entry that branches past the loop
5 constant see-loop-flow     \ a loop end
create see-flow-prims
  ' ?branch , see-cond-flow , ' if ,          ' ?branch-lp , see-cond-flow , ' if ,
  ' (?dup-if) , see-cond-flow , ' ?dup-if ,   ' (?dup-0=-if) , see-cond-flow , 0 ,
  ' branch , see-jump-flow , ' ahead ,        ' branch-lp , see-jump-flow , ' ahead ,
  ' (do) , see-do-flow , ' do ,               ' (for) , see-do-flow , ' for ,
  ' (?do) , see-?do-flow , ' ?do ,            ' (?do-up) , see-?do-flow , ' +do ,
  ' (?do-up-u) , see-?do-flow , ' u+do ,      ' (?do-down) , see-?do-flow , ' -do ,
  ' (?do-down-u) , see-?do-flow , ' u-do ,
  ' (loop) , see-loop-flow , ' loop ,         ' (loop)-lp , see-loop-flow , ' loop ,
  ' (+loop) , see-loop-flow , ' +loop ,       ' (+loop)-lp , see-loop-flow , ' +loop ,
  ' (loop-down) , see-loop-flow , ' -loop ,   ' (loop-down)-lp , see-loop-flow , ' -loop ,
  ' (next) , see-loop-flow , ' next ,         ' (next)-lp , see-loop-flow , ' next ,
  ' (+loop-sym) , see-loop-flow , 0 ,         ' (+loop-sym)-lp , see-loop-flow , 0 ,
  0 ,
: see-flow-lookup ( xt -- entry | 0 )
  see-flow-prims begin dup @ while 2dup @ = if nip exit then 3 cells + repeat 2drop 0 ;
\ A fused compare-and-branch branches as its last part.
: see-flow-entry ( xt -- entry | 0 )
  dup see-flow-lookup ?dup if nip exit then
  fused-from if nip recurse else 0 then ;

\ The kinds of instruction.
0 constant see-plain-insn    1 constant see-lit-insn     2 constant see-flit-insn
3 constant see-string-insn   4 constant see-cstring-insn 5 constant see-quote-insn
6 constant see-does-insn     7 constant see-exit-insn    8 constant see-flow-insn
9 constant see-lp-insn       10 constant see-local-insn

\ The instruction decoded last.
variable see-insn          \ its address
variable see-insn-xt       \ its head cell
variable see-insn-end      \ where the next one starts
variable see-insn-kind
variable see-insn-flow     \ the flow entry of a branching instruction
variable see-insn-target   \ where it branches to; where a string's literals are
variable see-code-limit    \ where the space of the code being shown ends
variable see-local-notes   \ the locals record of the definition, or 0

: see-in-code? ( addr -- flag ) see-code-limit @ u< ;
\ A string literal: a branch over the characters, then LIT of their
\ address and LIT of their length (S"), or LIT of their count's address (C").
: see-string-chars ( -- c-addr ) see-insn @ 2 cells + ;
: see-string-target ( -- addr ) see-insn @ cell+ dup @ + ;
: see-s-literal? ( target -- flag )
  dup 3 cells + see-in-code? 0= if drop false exit then
  dup @ ['] lit = over cell+ @ see-string-chars = and over 2 cells + @ ['] lit = and
  0= if drop false exit then
  dup 3 cells + @ see-string-chars + aligned = ;
: see-c-literal? ( target -- flag )
  dup cell+ see-in-code? 0= if drop false exit then
  dup @ ['] lit = over cell+ @ see-string-chars = and 0= if drop false exit then
  see-string-chars count + aligned = ;
: see-string-literal? ( -- flag )
  see-string-target dup see-insn @ u> 0= if drop false exit then
  dup see-s-literal? if
    dup see-insn-target !  4 cells + see-insn-end !  see-string-insn see-insn-kind !  true exit
  then
  dup see-c-literal? if
    dup see-insn-target !  2 cells + see-insn-end !  see-cstring-insn see-insn-kind !  true exit
  then
  drop false ;
\ A quotation: a branch over a nameless colon definition, then LIT of its xt.
: see-quotation? ( -- flag )
  see-string-target see-string-chars                     ( target xt )
  over see-insn @ u> 0= if 2drop false exit then
  over cell+ see-in-code? 0= if 2drop false exit then
  dup @ docol-cf <> over cell+ @ 0<> or if 2drop false exit then
  over @ ['] lit <> if 2drop false exit then
  over cell - @ ['] (exit) <> if 2drop false exit then
  over cell+ @ <> if drop false exit then
  see-insn-target !  see-quote-insn see-insn-kind !  see-insn @ 4 cells + see-insn-end !  true ;

\ Locals: the locals compiler leaves behind the definition a note of each
\ declaration and each use of a local, with the cells it compiled there.
: see-note-start ( note -- addr ) dup @ + ;
: see-note-end ( note -- addr ) dup cell+ @ + ;
: see-note-text ( note -- c-addr u ) 2 cells + count ;
: see-next-note ( note -- note' ) see-note-text + aligned ;
: see-local-note-at ( addr -- note | 0 )
  see-local-notes @ ?dup 0= if drop 0 exit then
  local-names-bounds                          ( addr end note )
  begin 2dup u> while
    dup see-note-start 3 pick = if nip nip exit then see-next-note
  repeat 2drop drop 0 ;
: see-lp-move? ( xt -- flag )
  dup ['] lp+lit = over ['] lp+8 = or swap ['] lp+16 = or ;

: see-decode ( addr -- )
  dup see-insn !  dup @ see-insn-xt !  see-insn-flow 0!
  dup see-local-note-at ?dup if
    see-note-end see-insn-end ! drop  see-local-insn see-insn-kind ! exit
  then
  see-insn-xt @ see-operands 1+ cells + see-insn-end !  see-plain-insn see-insn-kind !
  see-insn-xt @ ['] lit = if see-lit-insn see-insn-kind ! exit then
  see-insn-xt @ ['] (flit) = if see-flit-insn see-insn-kind ! exit then
  see-insn-xt @ ['] (exit) = if see-exit-insn see-insn-kind ! exit then
  see-insn-xt @ see-lp-move? if see-lp-insn see-insn-kind ! exit then
  see-insn-xt @ ['] (does>) = if
    see-does-insn see-insn-kind !  see-insn @ 2 cells + /does-mark + see-insn-end ! exit
  then
  see-insn-xt @ ['] branch = if see-quotation? if exit then see-string-literal? if exit then then
  see-insn-xt @ see-flow-entry ?dup if
    dup see-insn-flow !  see-flow-insn see-insn-kind !
    @ see-operands cells see-insn-end @ swap - dup @ + see-insn-target !
  then ;
: see-flow-class ( -- class ) see-insn-flow @ cell+ @ ;
: see-flow-word ( -- xt | 0 ) see-insn-flow @ 2 cells + @ ;
: see-insn-length ( addr -- addr' ) dup @ see-operands 1+ cells + ;
\ Past the moves of lp that the locals compiler adds where paths join.
: see-skip-lp ( addr -- addr' )
  begin dup see-in-code? if dup @ see-lp-move? else false then while see-insn-length repeat ;

\ ---------------------------------------------------------------- branches
\ Every branching instruction of the definition, found before it is shown:
\ address, target, kind of flow, shown raw, and for a loop end its exit
\ (the UNLOOP, where LEAVE and ?DO branch to).
5 cells constant /see-branch
512 constant see-max-branches
see-max-branches /see-branch * buffer: see-branch-table
variable #see-branches
: see-branch# ( i -- entry ) /see-branch * see-branch-table + ;
: see-b-addr ( entry -- addr ) @ ;
: see-b-target ( entry -- addr ) cell+ @ ;
: see-b-class ( entry -- class ) 2 cells + @ ;
: see-b-raw ( entry -- a-addr ) 3 cells + ;
: see-b-exit ( entry -- addr ) 4 cells + @ ;
: see-add-branch ( -- )
  #see-branches @ see-max-branches = if exit then
  see-flow-word 0= if exit then
  #see-branches @ see-branch# >r  1 #see-branches +!
  see-insn @ r@ !  see-insn-target @ r@ cell+ !  see-flow-class r@ 2 cells + !  r@ see-b-raw 0!
  see-insn-end @ see-skip-lp r> 4 cells + ! ;

\ The structured entry at addr, or 0 for one shown raw.
: see-branch-at ( addr -- entry | 0 )
  #see-branches @ 0 ?do
    i see-branch# dup see-b-addr 2 pick = if
      nip dup see-b-raw @ if drop 0 then unloop exit
    then drop
  loop drop 0 ;
\ A structured entry that satisfies xt ( entry -- flag ).
variable see-branch-test   variable see-branch-wanted
: see-find-branch ( xt -- entry | 0 )
  see-branch-test !
  #see-branches @ 0 ?do
    i see-branch# dup see-b-raw @ 0= if
      dup see-branch-test @ execute if unloop exit then
    then drop
  loop 0 ;
: (see-back-to?) ( entry -- flag )
  dup see-b-class dup see-cond-flow = swap see-jump-flow = or
  over see-b-target see-branch-wanted @ = and  swap see-b-addr see-branch-wanted @ u< 0= and ;
: (see-loop-end-to?) ( entry -- flag )
  dup see-b-class see-loop-flow =  swap see-b-target see-branch-wanted @ =  and ;
: see-loop-end-to ( addr -- entry | 0 )
  see-branch-wanted !  ['] (see-loop-end-to?) see-find-branch ;

\ The code from start: up to the last EXIT before its space ends, before
\ the locals record, or before a nameless definition that follows it.
variable see-last-exit
: see-scan-code ( start -- )
  dup see-space-end see-code-limit !  #see-branches 0!  see-local-notes 0!  see-last-exit 0!
  begin dup see-in-code? while
    dup @ local-names-mark = if
      dup local-names-bounds drop see-code-limit @ u> 0= if dup see-local-notes ! then drop exit
    then
    dup @ docol-cf = see-last-exit @ 0<> and if dup see-last-exit @ cell+ = if drop exit then then
    dup see-decode
    see-insn-kind @ see-exit-insn = if dup see-last-exit ! then
    see-insn-kind @ see-flow-insn = if see-add-branch then
    drop see-insn-end @
  repeat drop ;
: see-code-end ( -- addr ) see-last-exit @ ?dup 0= if see-code-limit @ then ;

\ ---------------------------------------------------------------- structure
\ The control-flow stack as the compiler had it: kind, address and the
\ branch entry that made the item.
1 constant see-orig-item     \ the target of a forward branch
2 constant see-dest-item     \ a BEGIN
3 constant see-loop-item     \ a counted loop, by its body's address
4 constant see-case-item     \ a CASE, by where its ENDOFs go
5 constant see-of-item       \ an OF, by where its test branches to
3 cells constant /see-item
64 constant see-max-items
see-max-items /see-item * buffer: see-cs-items
/see-item buffer: see-item-swap
variable #see-items
variable see-items-base    \ the items of the quotation being shown start here
variable see-conflict  \ an entry was found that cannot be structured
variable see-own-xt        \ the word being shown, for RECURSE
: see-item# ( i -- item ) /see-item * see-cs-items + ;
: see-top-item ( -- item | 0 )
  #see-items @ see-items-base @ > if #see-items @ 1- see-item# else 0 then ;
: see-item-kind ( item -- kind ) @ ;
: see-item-addr ( item -- addr ) cell+ @ ;
: see-item-entry ( item -- entry ) 2 cells + @ ;
: see-push-item ( kind addr entry -- )
  #see-items @ see-max-items = if drop 2drop see-conflict on exit then
  #see-items @ see-item# >r  r@ 2 cells + !  r@ cell+ !  r> !  1 #see-items +! ;
: see-pop-item ( -- ) -1 #see-items +! ;
\ WHILE puts its orig below the dest of BEGIN.
: see-swap-items ( -- )
  #see-items @ see-items-base @ - 2 < if exit then
  #see-items @ 2 - see-item# dup /see-item + >r
  dup see-item-swap /see-item move  r@ over /see-item move  drop see-item-swap r> /see-item move ;
: see-top-at? ( addr kind -- flag )
  see-top-item ?dup if tuck see-item-kind = -rot see-item-addr = and else 2drop false then ;
: see-top-is? ( kind -- flag ) see-top-item ?dup if see-item-kind = else drop false then ;
: see-below-top ( -- item | 0 )
  #see-items @ see-items-base @ - 2 < if 0 else #see-items @ 2 - see-item# then ;
\ Structure that cannot be: its entry shows raw from now on, and the
\ definition is looked at again.
: see-raw! ( entry -- ) ?dup if see-b-raw on then  see-conflict on ;
: see-give-up ( -- ) #see-branches @ 0 ?do i see-branch# see-b-raw on loop ;

: see-show ( c-addr u -- ) see-showing @ if see-token else 2drop then ;
: see-show-opener ( c-addr u -- ) see-showing @ if see-opener else 2drop then ;
: see-show-closer ( c-addr u -- ) see-showing @ if see-closer else 2drop then ;
: see-show-middle ( c-addr u -- ) see-showing @ if see-middle else 2drop then ;
: see-show-number ( n -- ) see-showing @ if see-number else drop then ;
: see-show-name ( xt -- ) xt>name ?dup if name>string see-show then ;

\ Float literals in the fewest digits that read back as the same float.
create see-literal-digits 20 allot
create see-literal-text 48 allot
variable #see-literal-text
: see-lt-char ( char -- ) see-literal-text #see-literal-text @ + c!  1 #see-literal-text +! ;
: see-lt-string ( c-addr u -- )
  tuck see-literal-text #see-literal-text @ + swap move  #see-literal-text +! ;
: see-significant ( u -- u' )
  begin dup 1 > if dup 1- see-literal-digits + c@ [char] 0 = else false then while 1- repeat ;
: see-float-text ( u -- c-addr u ) ( F: r -- r )
  >r fdup see-literal-digits r@ represent drop  negative-zero? or   ( n sign )
  #see-literal-text 0!  if [char] - see-lt-char then
  see-literal-digits c@ see-lt-char
  r> see-significant dup 1 > if
    [char] . see-lt-char  see-literal-digits 1+ over 1- see-lt-string
  then drop
  [char] e see-lt-char  1- base @ >r decimal (.) r> base ! see-lt-string
  see-literal-text #see-literal-text @ ;
: see-special-float-text ( -- c-addr u ) ( F: r -- r )
  fdup f0< if s" [ -1e0 0e0 f/ ] fliteral" exit then
  fdup f0> if s" [ 1e0 0e0 f/ ] fliteral" exit then
  s" [ 0e0 0e0 f/ ] fliteral" ;
: see-float-literal-text ( -- c-addr u ) ( F: r -- r )
  special? if see-special-float-text exit then
  18 1 do
    i see-float-text 2dup >float if
      fover fswap 0 s>f f~ if unloop exit then
    then 2drop
  loop 17 see-float-text ;
: see-show-float ( f-addr -- )
  see-showing @ if f@ see-float-literal-text see-token fdrop else drop then ;

\ A call as source: the word's own name for RECURSE, an immediate word as
\ POSTPONE name (only POSTPONE compiles one).
: see-show-call ( xt -- )
  see-showing @ 0= if drop exit then
  dup xt>name ?dup 0= if
    dup see-own-xt @ = if drop s" recurse" see-token else see-hex then exit
  then
  nip dup immediate? if s" postpone" see-token then name>string see-token ;
\ A literal: the xt of a named word as ['] name, else the number.
: see-show-literal ( x -- )
  see-showing @ 0= if drop exit then
  dup xt>name ?dup if nip s" [']" see-show name>string see-show exit then see-show-number ;
\ In a superinstruction a variable's address stands for the variable, which
\ fuses again where it is compiled before the same word.
: see-variable-at ( addr -- nt | 0 )
  0 >body - dup xt>name ?dup if swap code-field@ dovar-cf = and exit then drop 0 ;
: see-show-fused-literal ( x -- )
  see-showing @ 0= if drop exit then
  dup see-variable-at ?dup if nip name>string see-show exit then see-show-literal ;
\ The parts of a superinstruction with their operands from addr; a flow part
\ (the branch of a compare-and-branch) is left to the caller.
: see-show-parts ( xt addr -- addr' )
  swap dup fused-from if rot drop >r swap recurse r> swap recurse exit then
  dup ['] lit = if drop dup @ see-show-fused-literal cell+ exit then
  dup ['] (flit) = if drop dup see-show-float 2 cells + exit then
  dup see-flow-lookup if drop exit then
  see-show-call ;
: see-show-prefix ( -- )
  see-insn-xt @ fused-from if 2drop see-insn-xt @ see-insn @ cell+ see-show-parts drop then ;
\ A branch that fits no pattern: the primitive and its operands.
: see-show-raw-flow ( -- )
  see-show-prefix  see-insn-flow @ @ see-show-name
  see-insn-end @ see-insn-flow @ @ see-operands cells -
  dup @ see-showing @ if see-signed else drop then cell+
  begin dup see-insn-end @ u< while dup @ see-show-number cell+ repeat drop ;

\ S" shows the characters as they are when it can, else S\" with escapes.
: see-plain-char? ( char -- flag ) dup bl 127 within swap [char] " <> and ;
: see-plain-text? ( c-addr u -- flag )
  begin dup while
    over c@ see-plain-char? 0= if 2drop false exit then 1 /string
  repeat 2drop true ;
: see-escape-letter ( char -- letter | 0 )
  case
    7 of [char] a endof   8 of [char] b endof   27 of [char] e endof
    12 of [char] f endof  10 of [char] n endof  13 of [char] r endof
    9 of [char] t endof   11 of [char] v endof  0 of [char] z endof
    [char] " of [char] " endof   [char] \ of [char] \ endof
    0 swap
  endcase ;
: see-escaped-plain? ( char -- flag ) dup see-plain-char? swap [char] \ <> and ;
: see-escaped-size ( c-addr u -- n )
  0 -rot bounds ?do
    i c@ dup see-escaped-plain? if drop 1 else see-escape-letter if 2 else 4 then then +
  loop ;
create see-escape-out 4 allot
: see-escaped-char ( char -- c-addr u )
  dup see-escaped-plain? if see-escape-out c! see-escape-out 1 exit then
  [char] \ see-escape-out c!
  dup see-escape-letter ?dup if nip see-escape-out 1+ c! see-escape-out 2 exit then
  [char] x see-escape-out 1+ c!
  base @ >r hex 0 <# # # #> r> base ! see-escape-out 2 + swap move see-escape-out 4 ;
\ The prefix, the text and the closing quote as one token.
: see-string-token ( c-addr u prefix-addr prefix-u -- )
  2over see-plain-text? if
    dup 3 pick + 2 + see-token-room see-text  see-blank 1 see-text  see-text
    s\" \"" see-text exit
  then
  2drop  2dup see-escaped-size 5 + see-token-room  s\" s\\\"" see-text  see-blank 1 see-text
  bounds ?do i c@ see-escaped-char see-text loop  s\" \"" see-text ;
: see-show-string-token ( c-addr u prefix-addr prefix-u -- )
  see-showing @ if see-string-token else 2drop 2drop then ;
: see-string-after ( -- xt ) see-insn-end @ dup see-in-code? if @ else drop 0 then ;
: see-string-text ( -- c-addr u ) see-string-chars see-insn-target @ 3 cells + @ ;
\ ." and ABORT" are S" and the word they compile after it.
: see-show-string ( -- addr' )
  see-string-text see-plain-text? if
    see-string-after ['] type = if
      see-string-text s\" .\"" see-show-string-token see-insn-end @ cell+ exit
    then
    see-string-after ['] (abort") = if
      see-string-text s\" abort\"" see-show-string-token see-insn-end @ cell+ exit
    then
  then
  see-string-text s\" s\"" see-show-string-token see-insn-end @ ;
\ C" has no form with escapes: its characters as they are.
: see-show-cstring ( -- addr' )
  see-showing @ if
    see-string-chars count  dup 4 + see-token-room  s\" c\" " see-text see-text s\" \"" see-text
  then see-insn-end @ ;

\ ---------------------------------------------------------------- walking
\ One pass over the code from start to end keeps the control-flow stack as
\ the compiler kept it and finds the word that compiled each branch. A pass
\ that meets a branch it cannot structure marks it raw and ends, and the
\ next pass starts over; the last pass shows the text.
defer see-walk-code ( start end -- )

: see-innermost-exit ( -- addr | 0 )
  #see-items @ begin dup see-items-base @ > while
    1- dup see-item# dup see-item-kind see-loop-item = if
      nip see-item-addr see-loop-end-to ?dup if see-b-exit else 0 then exit
    then drop
  repeat drop 0 ;

\ Where the paths join: THEN for each forward branch to addr; one that
\ ends here or before without being the latest open is not structured.
: see-resolve-origs ( addr -- )
  begin dup see-orig-item see-top-at? while see-pop-item s" then" see-show-closer repeat
  #see-items @ see-items-base @ ?do
    i see-item# dup see-item-kind dup see-orig-item = swap see-of-item = or if
      dup see-item-addr 2 pick u> 0= if see-item-entry see-raw! else drop then
    else drop then
  loop drop ;
\ BEGIN, once for each backward branch to addr, the outermost first.
: see-back-to? ( addr entry -- flag ) swap see-branch-wanted !  (see-back-to?) ;
: see-begin-here ( addr -- )
  #see-branches @ begin dup while 1-
    2dup see-branch# dup see-b-raw @ 0= if see-back-to? else 2drop false then if
      2dup see-branch# >r see-dest-item swap r> see-push-item  see-break on
      s" begin" see-show-opener
    then
  repeat 2drop ;

\ OVER = IF DROP, where the IF's ELSE goes to just behind a DROP: OF.
variable see-of-next   variable see-of-target   variable see-of-entry   variable see-of-end
: see-of-test ( addr -- addr' | 0 )   \ the ?BRANCH of OVER = ?BRANCH, fused or not
  dup @ ['] = = if cell+ dup @ ['] ?branch = if exit then drop 0 exit then
  dup @ ['] (=?branch) = if exit then drop 0 ;
: see-of-at? ( addr -- flag )
  dup see-in-code? 0= if drop false exit then
  dup @ ['] over <> if drop false exit then
  cell+ see-of-test ?dup 0= if false exit then
  dup see-branch-at ?dup 0= if drop false exit then
  dup see-of-entry !  see-b-target see-of-target !
  2 cells + dup @ ['] drop <> if drop false exit then cell+ see-of-next !
  see-of-target @ dup see-of-next @ u> over see-in-code? and 0= if drop false exit then
  2 cells - dup @ ['] branch <> if drop false exit then
  cell+ dup @ + dup see-of-end !
  see-of-target @ u> 0= if false exit then
  see-of-end @ cell - dup see-in-code? if @ ['] drop = else drop false then ;
: see-case-open ( -- )
  see-of-end @ see-case-item see-top-at? if exit then
  see-case-item see-of-end @ see-of-entry @ see-push-item  see-break on
  s" case" see-show-opener ;
: see-show-of ( -- addr' )
  see-case-open  s" of" see-show-opener
  see-of-item see-of-target @ see-of-entry @ see-push-item  see-of-next @ ;
: see-endcase-at? ( addr -- flag )
  dup @ ['] drop = if cell+ see-case-item see-top-at? else drop false then ;
\ ENDOF: the jump that ends an OF's code goes where the CASE's ENDOFs go.
: see-endof? ( -- flag )
  see-insn-end @ see-of-item see-top-at? 0= if false exit then
  see-below-top ?dup 0= if false exit then
  dup see-item-kind see-case-item = swap see-item-addr see-insn-target @ = and ;

: see-?leave? ( -- flag )   \ IF LEAVE THEN
  see-flow-word ['] if <> if false exit then
  see-innermost-exit ?dup 0= if false exit then
  see-insn-end @ see-branch-at ?dup 0= if drop false exit then       ( exit entry )
  dup see-b-class see-jump-flow = rot rot see-b-target = and 0= if false exit then
  see-insn-end @ see-insn-length see-insn-target @ = ;
: see-show-word-opener ( xt -- ) xt>name ?dup if name>string see-show-opener then ;
: see-show-cond ( entry -- addr' )
  see-show-prefix
  see-insn-target @ see-insn @ u> 0= if
    see-insn-target @ see-dest-item see-top-at? if
      drop see-pop-item s" until" see-show-closer
    else see-raw! then
    see-insn-end @ exit
  then
  see-?leave? if drop s" ?leave" see-show see-insn-target @ exit then
  see-dest-item see-top-is? see-flow-word ['] if = and if
    see-top-item see-item-entry see-b-addr see-insn-target @ u< if
      >r see-orig-item see-insn-target @ r> see-push-item see-swap-items
      s" while" see-show-middle see-insn-end @ exit
    then
  then
  >r see-orig-item see-insn-target @ r> see-push-item
  see-flow-word see-show-word-opener see-insn-end @ ;
: see-show-jump ( entry -- addr' )
  see-insn-target @ see-insn @ u> 0= if                     \ AGAIN, or REPEAT after WHILE
    see-insn-target @ see-dest-item see-top-at? 0= if see-raw! see-insn-end @ exit then
    drop see-pop-item
    see-insn-end @ see-skip-lp see-orig-item see-top-at?
    if see-pop-item s" repeat" else s" again" then see-show-closer
    see-insn-end @ exit
  then
  see-insn-target @ see-innermost-exit = if drop s" leave" see-show see-insn-end @ exit then
  see-insn-end @ see-orig-item see-top-at? if
    see-pop-item s" else" see-show-middle
    >r see-orig-item see-insn-target @ r> see-push-item see-insn-end @ exit
  then
  see-endof? if drop see-pop-item s" endof" see-show-closer see-insn-end @ exit then
  >r see-orig-item see-insn-target @ r> see-push-item  s" ahead" see-show-opener see-insn-end @ ;
\ A loop entry, with the loop end that goes back to its body and, for ?DO,
\ branches past the loop to that end's exit.
: see-show-do ( entry -- addr' )
  see-insn-end @ see-loop-end-to ?dup 0= if see-raw! see-insn-end @ exit then
  see-flow-class see-?do-flow = if
    see-b-exit see-insn-target @ <> if see-raw! see-insn-end @ exit then
  else drop then
  >r see-loop-item see-insn-end @ r> see-push-item
  see-flow-word see-show-word-opener see-insn-end @ ;
: see-show-loop-end ( entry -- addr' )
  see-insn-target @ see-loop-item see-top-at? 0= if see-raw! see-insn-end @ exit then
  drop see-pop-item  see-flow-word xt>name name>string see-show-closer
  see-insn-end @ see-skip-lp dup see-in-code? if dup @ ['] unloop = if cell+ then then ;
: see-show-flow ( -- addr' )
  see-insn @ see-branch-at ?dup 0= if see-show-raw-flow see-insn-end @ exit then
  see-flow-class case
    see-cond-flow of see-show-cond endof
    see-jump-flow of see-show-jump endof
    see-loop-flow of see-show-loop-end endof
    drop see-show-do 0
  endcase ;

\ Code the locals compiler adds of its own: shown when there is no record.
: see-show-lp ( -- addr' )
  see-local-notes @ 0= if
    see-insn-xt @ see-show-name
    see-insn-xt @ see-operands if see-insn @ cell+ @ see-show-number then
  then see-insn-end @ ;
: see-show-lit ( -- addr' )
  see-insn @ cell+ @  see-insn-end @ dup see-in-code? if @ ['] compile, = else drop false then if
    dup xt>name ?dup if dup immediate? 0= if
      nip s" postpone" see-show name>string see-show see-insn-end @ cell+ exit
    then drop then
  then see-show-literal see-insn-end @ ;
: see-show-quotation ( -- addr' )
  s" [:" see-show-opener  see-insn-target @ >r
  see-insn-end @ r@ cell- see-walk-code  s" ;]" see-show-closer  r> 2 cells + ;
: see-show-plain ( -- addr' )
  see-insn-xt @ fused-from if 2drop see-insn-xt @ see-insn @ cell+ see-show-parts exit then
  see-insn-xt @ see-show-call see-insn-end @ ;
: see-show-insn ( -- addr' )
  see-insn-kind @ case
    see-plain-insn of see-show-plain endof
    see-lit-insn of see-show-lit endof
    see-flit-insn of see-insn @ cell+ see-show-float see-insn-end @ endof
    see-string-insn of see-show-string endof
    see-cstring-insn of see-show-cstring endof
    see-quote-insn of see-show-quotation endof
    see-does-insn of s" does>" see-show see-insn-end @ endof
    see-exit-insn of s" exit" see-show see-insn-end @ endof
    see-flow-insn of see-show-flow endof
    see-lp-insn of see-show-lp endof
    see-local-insn of see-insn @ see-local-note-at see-note-text see-show see-insn-end @ endof
    see-insn-end @ swap
  endcase ;

\ An instruction that can be the value of an OF, before which CASE goes.
: see-value-insn? ( -- flag )
  see-insn-kind @  dup see-flow-insn <> over see-quote-insn <> and
  over see-does-insn <> and  swap see-exit-insn <> and ;
: see-step ( addr -- addr' )
  dup see-endcase-at? if see-pop-item s" endcase" see-show-closer cell+ exit then
  dup see-of-at? if drop see-show-of exit then
  see-decode  see-value-insn? if see-insn-end @ see-of-at? if see-case-open then then
  see-show-insn ;
: see-walk ( start end -- )
  see-items-base @ >r  #see-items @ see-items-base !
  swap begin 2dup u> see-conflict @ 0= and while
    dup see-resolve-origs  see-conflict @ 0= if dup see-begin-here see-step then
  repeat nip
  see-conflict @ 0= if
    see-resolve-origs  #see-items @ see-items-base @ ?do i see-item# see-item-entry see-raw! loop
  else drop then
  see-items-base @ #see-items !  r> see-items-base ! ;
' see-walk is see-walk-code

\ The passes: each one that fails leaves one more branch raw, so they end;
\ after 32 of them every branch shows raw, which bounds the time.
: see-structure ( start end -- )
  see-showing off
  #see-branches @ 2 + 32 min 0 do
    see-conflict off  #see-items 0!  see-items-base 0!  2dup see-walk
    see-conflict @ 0= if leave then
  loop
  see-conflict @ if see-give-up then 2drop ;
: see-show-code ( start -- )
  dup see-scan-code  dup see-code-end see-structure
  see-conflict off  #see-items 0!  see-items-base 0!  see-showing on  see-code-end see-walk ;

\ ---------------------------------------------------------------- words
: see-flags ( nt -- )
  dup immediate? if s" immediate" see-token then
  see-name-compile-only? if s" compile-only" see-token then ;
: see-colon ( xt nt|0 -- )
  over see-own-xt !
  ?dup if s" :" see-token dup see-name else s" :noname" see-token 0 then   ( xt nt|0 )
  1 see-indent !  see-break on
  swap >body see-show-code
  0 see-indent !  see-break off  s" ;" see-token  ?dup if see-flags then ;
: see-is-a ( nt c-addr u -- ) rot see-name  s" is" see-token see-token ;

\ The words made by CREATE ... DOES> that SEE knows: the defining word and
\ what shows the word it made ( xt nt -- ).
: see-does-code-of ( xt -- addr | 0 )
  >body dup see-space-end see-code-limit !  see-local-notes 0!
  begin dup see-in-code? while
    dup see-decode see-insn-kind @ see-does-insn = if drop see-insn-end @ exit then
    see-insn-kind @ see-exit-insn = if drop 0 exit then
    drop see-insn-end @
  repeat drop 0 ;
: see-2constant ( xt nt -- )
  swap >body 2@ swap see-number see-number  s" 2constant" see-token see-name ;
: see-2value ( xt nt -- )
  swap >body cell+ 2@ swap see-number see-number  s" 2value" see-token see-name ;
: see-fconstant ( xt nt -- ) swap >body faligned see-show-float s" fconstant" see-token see-name ;
: see-fvalue ( xt nt -- ) swap >body cell+ faligned see-show-float s" fvalue" see-token see-name ;
: see-fvariable ( xt nt -- )
  s" fvariable" see-token dup see-name
  swap >body faligned see-show-float see-name s" f!" see-token ;
: see-marker ( xt nt -- ) nip s" marker" see-token see-name ;
: see-vocabulary ( xt nt -- ) nip s" vocabulary" see-token see-name ;
: see-float-field ( xt nt -- ) s" a field at offset" see-is-a >body @ see-number ;
: see-begin-structure ( xt nt -- )
  s" a structure of" see-is-a >body @ see-number s" bytes" see-token ;
create see-defining-words
  ' 2constant , ' see-2constant ,   ' 2value , ' see-2value ,
  ' fconstant , ' see-fconstant ,   ' fvalue , ' see-fvalue ,   ' fvariable , ' see-fvariable ,
  ' marker , ' see-marker ,         ' vocabulary , ' see-vocabulary ,
  ' ffield: , ' see-float-field ,   ' sffield: , ' see-float-field ,
  ' dffield: , ' see-float-field ,
  ' begin-structure , ' see-begin-structure ,
  0 ,
: see-known-does ( does-code -- xt-show | 0 )
  see-defining-words begin dup @ while
    2dup @ see-does-code-of = if nip cell+ @ exit then 2 cells +
  repeat 2drop 0 ;
\ Any other: the word that made it, and its does-code.
: see-does ( xt nt -- )
  over does-field@ dup see-known-does ?dup if nip execute exit then   ( xt nt code )
  s" create" see-token swap see-name
  dup see-header-below ?dup if s" ( made by" see-token see-name s" )" see-token then
  see-cr  0 see-own-xt !  s" does>" see-token  1 see-indent ! nip see-show-code
  0 see-indent !  see-break off  s" ;" see-token ;

\ A variable's cells, by the space it has.
: see-created ( xt nt -- )
  swap >body dup see-space-end over -                   ( nt body size )
  dup 0= if 2drop s" create" see-token see-name exit then
  dup cell = if
    drop s" variable" see-token over see-name @ see-number see-name s" !" see-token exit
  then
  dup 2 cells = if
    drop s" 2variable" see-token over see-name
    2@ swap see-number see-number see-name s" 2!" see-token exit
  then
  s" create" see-token rot see-name
  dup 3 and 0= over 8 cells u> 0= and if
    bounds ?do i @ see-number s" ," see-token cell +loop exit
  then nip see-number s" allot" see-token ;
: see-defer ( xt nt -- )
  s" defer" see-token dup see-name  swap >body @           ( nt action )
  dup xt>name ?dup if nip s" '" see-token see-name else see-cr 0 see-colon then
  s" is" see-token see-name ;
: see-word ( xt nt|0 -- )
  over code-field@ docol-cf = if see-colon exit then
  ?dup 0= if see-hex s" has no name" see-token exit then
  over code-field@ >r
  r@ docon-cf = if
    rdrop over value? if s" value" else s" constant" then
    2>r swap >body @ see-number 2r> see-token see-name exit
  then
  r@ dovar-cf = if rdrop see-created exit then
  r@ douser-cf = if rdrop swap >body @ see-number s" user" see-token see-name exit then
  r@ dodefer-cf = if rdrop see-defer exit then
  r@ dofield-cf = if rdrop s" a field at offset" see-is-a >body @ see-number exit then
  rdrop over does-field@ if see-does exit then
  nip s" a primitive" see-is-a ;

\ A synonym has the xt of the word it names again; a primitive's header is
\ the first made for its xt.
: see-nt ( nt -- )
  see-start see-cr
  dup see-name-alias? if
    dup name>xt see-first-header ?dup 0= if dup then
    2dup = if drop s" a primitive" see-is-a see-cr exit then
    s" synonym" see-token swap see-name see-name see-cr exit
  then
  dup name>xt swap see-word see-cr ;
public
: xt-see ( xt -- )
  dup see-first-header ?dup if nip see-nt exit then
  see-start see-cr 0 see-word see-cr ;
: see ( "name" -- )
  parse-name 2dup find-name ?dup 0= if undefined then nip nip see-nt ;
