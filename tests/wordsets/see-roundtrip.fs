\ SEE's text is source: evaluated again it compiles the same definition.
\   rt: SOURCE        defines : rt SOURCE ; then evaluates what SEE rt shows,
\                     which defines rt again, and compares the two bodies cell
\                     by cell over both lengths (a cell that points into the
\                     first body, as a string literal's address does, must
\                     point to the same place in the second);
\   rt-word: NAME SOURCE   evaluates SOURCE, then what SEE NAME shows, and
\                     compares what SEE shows of the two words.
\ Every failure is shown with the text; the last line counts them.
decimal warnings off
variable see-errors

create seen 8192 allot   variable #seen
: collect ( c-addr u -- )
  dup #seen @ + 8192 > abort" SEE text too long for the test"
  tuck seen #seen @ + swap move #seen +! ;
: see-text ( "name" -- c-addr u )
  #seen 0!  ['] collect is see-type  see  ['] type is see-type  seen #seen @ ;

create source-text 512 allot   variable #source-text
: +source ( c-addr u -- ) tuck source-text #source-text @ + swap move #source-text +! ;
create first-text 8192 allot   variable #first-text

variable o-start   variable o-end   variable n-start   variable n-end
: body-of ( "name" -- addr ) parse-name find-name name>xt >body ;
: failed ( c-addr u -- )
  cr ." SEE ROUND TRIP FAILED: " type cr
  ." source: " source-text #source-text @ type cr
  ." SEE:" cr first-text #first-text @ type  1 see-errors +! ;

\ Cells that differ only by where the two bodies are.
: same-cell? ( o n -- flag )
  2dup = if 2drop true exit then
  over o-start @ o-end @ within 0= if 2drop false exit then
  swap - n-start @ o-start @ - = ;
: compare-bodies ( -- )
  o-end @ o-start @ -  n-end @ n-start @ -  <> if s" lengths differ" failed exit then
  o-end @ o-start @ ?do
    i @  i o-start @ - n-start @ + @  same-cell? 0= if s" cells differ" failed unloop exit then
  cell +loop ;

: keep-first-text ( c-addr u -- ) dup #first-text ! first-text swap move ;
\ Evaluates the text SEE showed; text that does not compile is a failure.
: evaluate-seen ( -- flag )
  first-text #first-text @ ['] evaluate catch
  ?dup if nip nip state off  s" its text does not compile: " failed . cr false exit then true ;
: rt: ( "source<eol>" -- )
  #source-text 0!  s" : rt " +source  0 parse +source  s"  ;" +source
  source-text #source-text @ evaluate  here o-end !  s" body-of rt" evaluate o-start !
  s" see-text rt" evaluate keep-first-text
  evaluate-seen 0= if exit then  here n-end !  s" body-of rt" evaluate n-start !
  compare-bodies ;

create word-name 32 allot   create see-command 48 allot
: rt-word: ( "name source<eol>" -- )
  parse-name 31 min word-name place
  #source-text 0!  0 parse +source
  source-text #source-text @ evaluate
  s" see-text " see-command place  word-name count see-command +place
  see-command count 2dup 2>r evaluate keep-first-text
  evaluate-seen 0= if 2r> 2drop exit then
  2r> evaluate  first-text #first-text @ compare if s" texts differ" failed then ;

\ Nested IF and ELSE, early EXIT, AHEAD, ?DUP-IF.
rt: dup 0< if negate else dup 10 > if 10 - else 1+ then then
rt: dup 0= if drop exit then 1- dup if 2 * exit then 3 +
rt: ahead 1 then 2
rt: ?dup-if 1+ then
rt: if if 1 else 2 then else 3 then
\ BEGIN loops, with one and two WHILEs, and nested BEGINs at one address.
rt: begin dup 0> while 1- repeat drop
rt: begin dup while dup 5 > while 1- repeat drop 1 else drop 2 then
rt: begin 1- dup 0= until
rt: begin dup if exit then 1- again
rt: begin begin 1- dup 5 < until dup 0= until
\ Counted loops of each kind, LEAVE, ?LEAVE, UNLOOP EXIT, I J.
rt: 10 0 do i . loop
rt: 10 0 ?do i 5 = if leave then i . loop
rt: 10 0 ?do i 7 > ?leave i 2 +loop
rt: 10 0 +do 5 0 u+do j i + . loop loop
rt: 0 10 -do i . 1 -loop 0 10 u-do i . 2 -loop
rt: 3 for i . next
rt: 10 0 do i 3 = if i unloop exit then loop 0
\ CASE, with OFs that leave and a default.
rt: case 1 of 10 endof 2 of 20 endof [char] x of 30 endof dup 40 + endcase
rt: case 1 of case 2 of 3 endof endcase endof endcase
\ String literals of each kind, escapes, float literals.
rt: s" abc" type ." def" c" ghi" count type
rt: s\" tab\there \"quoted\"\n" type
rt: abort" bad thing"
rt: 1.5e 0.1e -2.5e-3 1e100 0e -0e f+ f+ f+ f+ f+
rt: 2.5e f+ 3e f- 0.5e f* 7e f/ fdup f* fswap f- fswap f/ 10 0 do i floats + f@ loop
\ ['] and POSTPONE, compiled xts, RECURSE, DOES>, quotations, literal xts.
rt: ['] dup execute postpone dup postpone if ['] + compile,
rt: dup 0> if 1- recurse then
rt: create , does> @ 1+
rt: [: 1+ ;] execute 5 [: dup * ;] execute
\ Fused primitives of each kind.
variable var   7 constant seven   create floats-array 10 floats allot
rt: 5 + 5 - 7 * 12 and 3 or 6 xor 3 < 4 > 5 = 1 + 1 -
rt: var @ 5 var ! 4 + @ cells + + @ over over
rt: 2dup < if 1 then 2dup > if 2 then 2dup = if 3 then 2dup <> if 4 then
rt: dup 0= if 5 then 2dup u< if 6 then dup 5 < if 7 then dup 5 > if 8 then dup 5 = if 9 then
rt: begin dup 5 < while 1+ repeat begin 1- dup 0= until begin dup seven = until
rt: 10 0 do i + i cells + i floats + i cells i floats loop
rt: dup @ swap - over + * + cell+ @ cell+ ! 4 + ! 4 + c@ 4 + c!
rt: 10 0 do i + c@ i cells + @ i cells + ! var i cells + drop loop
rt: 10 0 do floats-array i floats + f@ floats-array i floats + f! loop r> drop
\ Locals: declarations, uses, TO, locals in structures and loops.
rt: {: a b | c -- d :} a b + to c c
rt: {: a :} a 0> if {: b :} b a + else a then
rt: {: n :} 0 n 0 ?do i + dup 100 > if leave then loop
rt: {: f: x d: y :} x fdup f* y d+
rt: locals| p q | p q -
rt: {: a :} begin a while a 1- to a repeat
rt: {: a :} a 0< if exit then a 1+
rt: 5 0 do i {: x :} x 3 = if leave then x . loop
rt: {: a :} begin a {: b :} b 0= until
\ Immediate words.
rt: 1 [ immediate ]

\ The other kinds of word.
rt-word: vx 5 value vx
rt-word: vv variable vv 42 vv !
rt-word: cc -3 constant cc
rt-word: dc 1 2 2constant dc
rt-word: dv 3 4 2value dv
rt-word: fv 1.5e fvalue fv
rt-word: fc 0.1e fconstant fc
rt-word: fvv fvariable fvv 2.5e fvv f!
rt-word: dd defer dd ' dup is dd
rt-word: sy synonym sy over
rt-word: bb create bb 1 , 2 , 3 ,
rt-word: uu 40 user uu

\ Every word of the system and its helpers, shown into nothing: SEE ends on
\ each of them.
variable words-seen
: sink ( c-addr u -- ) 2drop ;
: see-one ( nt -- true ) name>xt xt-see  1 words-seen +!  true ;
' sink is see-type
' see-one forth-wordlist traverse-wordlist
' see-one internals-wordlist traverse-wordlist
' type is see-type
words-seen @ 1000 > 0= [if] s" too few words seen" failed [then]

cr .( see errors: ) see-errors @ . cr
bye
