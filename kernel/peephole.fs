\ The optimising compiler. COMPILE, and LIT, remember the instruction they
\ laid down last; the next COMPILE, may fuse with it into one primitive that
\ does both, rewriting that instruction in place. Only the last instruction
\ is ever rewritten, so an address taken before it stays valid; the control
\ words call FUSION-FENCE wherever a branch lands (and definitions start and
\ end), so that no instruction fuses across a branch target.
\
\ An instruction is its head cell and the operand cells after it: LIT x and
\ the literal forms ( (LIT+) x ) carry the literal, branches their offset.
\ A fused primitive keeps the operands of both parts in their order:
\   LIT x +            ->  (LIT+) x
\   < ?BRANCH off      ->  (<?BRANCH) off
\   (LIT<) x ?BRANCH   ->  (LIT<?BRANCH) x off
\ A constant or a variable compiled just before counts as LIT of its value
\ or its address when that lets it fuse; a VALUE never does (it can change).
\ A superinstruction just made fuses in turn with the instruction before it,
\ when nothing came between them and the two form a pair:
\   DUP  (LIT<) x ?BRANCH  ->  DUP (LIT<?BRANCH) x off  ->  (DUP-LIT<?BRANCH) x off

internal
variable fusion-at      \ where the last instruction starts; 0: nothing may fuse
variable fusion-end     \ HERE after it: cells laid down since end its chance
variable fusion-before  \ where the one before it starts, if it may fuse; else 0

: fusion-fence ( -- ) fusion-at 0! ;
: instruction-end ( -- ) here fusion-end ! ;

\ The instruction compiled last, if the next one may fuse with it.
: fusable ( -- addr | 0 )
  fusion-at @ dup if here fusion-end @ <> if drop 0 then then ;

\ Pairs that fuse: the head of the last instruction, the word compiled after
\ it, the primitive that does both. SEE shows a superinstruction as its parts
\ (FUSED-FROM); a rewrite into a standard word it shows as that word.
create superinstructions
  ' lit , ' + , ' (lit+) ,          ' lit , ' - , ' (lit-) ,
  ' lit , ' * , ' (lit*) ,          ' lit , ' and , ' (lit-and) ,
  ' lit , ' or , ' (lit-or) ,       ' lit , ' xor , ' (lit-xor) ,
  ' lit , ' < , ' (lit<) ,          ' lit , ' > , ' (lit>) ,
  ' lit , ' = , ' (lit=) ,          ' lit , ' @ , ' (lit@) ,
  ' lit , ' ! , ' (lit!) ,          ' (lit+) , ' @ , ' (lit+@) ,
  ' < , ' ?branch , ' (<?branch) ,  ' > , ' ?branch , ' (>?branch) ,
  ' = , ' ?branch , ' (=?branch) ,  ' <> , ' ?branch , ' (<>?branch) ,
  ' 0= , ' ?branch , ' (0=?branch) ,  ' u< , ' ?branch , ' (u<?branch) ,
  ' (lit<) , ' ?branch , ' (lit<?branch) ,
  ' (lit>) , ' ?branch , ' (lit>?branch) ,
  ' (lit=) , ' ?branch , ' (lit=?branch) ,
  ' dup , ' (lit<?branch) , ' (dup-lit<?branch) ,
  ' dup , ' (lit>?branch) , ' (dup-lit>?branch) ,
  ' dup , ' (lit=?branch) , ' (dup-lit=?branch) ,
  ' dup , ' @ , ' (dup@) ,          ' * , ' + , ' (*+) ,
  ' cell+ , ' @ , ' (cell+@) ,      ' cell+ , ' ! , ' (cell+!) ,
  ' swap , ' - , ' (swap-) ,        ' over , ' + , ' (over+) ,
  ' rot , ' + , ' (rot+) ,          ' i , ' j , ' (i-j) ,
  ' (lit+) , ' ! , ' (lit+!) ,      ' (lit+) , ' c@ , ' (lit+c@) ,
  ' (lit+) , ' c! , ' (lit+c!) ,    ' (i+) , ' c@ , ' (i+c@) ,
  ' (i-cells+) , ' @ , ' (i-cells+@) ,
  ' (i-cells+) , ' ! , ' (i-cells+!) ,
  ' lit , ' (i-cells+) , ' (lit-i-cells+) ,
  ' i , ' + , ' (i+) ,
  ' i , ' cells , ' (i-cells) ,     ' (i-cells) , ' + , ' (i-cells+) ,
  ' i , ' floats , ' (i-floats) ,   ' (i-floats) , ' + , ' (i-floats+) ,
  ' cells , ' + , ' (cells+) ,      ' + , ' @ , ' (+@) ,
  ' (flit) , ' f+ , ' (flit+) ,     ' (flit) , ' f- , ' (flit-) ,
  ' (flit) , ' f* , ' (flit*) ,     ' (flit) , ' f/ , ' (flit/) ,
  ' f@ , ' f+ , ' (f@+) ,           ' f@ , ' f* , ' (f@*) ,
  ' f* , ' f+ , ' (f*+) ,           ' fdup , ' f* , ' (fdup-f*) ,
  ' fswap , ' f- , ' (fswap-f-) ,   ' fswap , ' f/ , ' (fswap-f/) ,
  ' (i-floats+) , ' f@ , ' (i-floats+f@) ,
  ' (i-floats+) , ' f! , ' (i-floats+f!) ,
  ' lit , ' (i-floats+) , ' (lit-i-floats+) ,
  ' (lit-i-floats+) , ' f@ , ' (lit-i-floats+f@) ,
  ' (lit-i-floats+) , ' f! , ' (lit-i-floats+f!) ,
  0 ,
create rewrites
  ' over , ' over , ' 2dup ,        ' r> , ' drop , ' rdrop ,
  0 ,

: fusion ( xt1 xt2 -- xt3 | 0 )
  2dup superinstructions (rule) ?dup if nip nip exit then  rewrites (rule) ;

\ The two words a superinstruction does, or false.
: fused-from ( xt3 -- xt1 xt2 true | false )
  superinstructions begin dup @ while
    2dup 2 cells + @ = if nip dup @ swap cell+ @ true exit then
    3 cells +
  repeat 2drop false ;

\ A VALUE marks the second cell of its code field (CONSTANT leaves it 0).
: value-mark ( -- x ) 1 ;
: literal-of ( xt -- x true | false )
  dup code-field@ [ 2 routine ] literal = if >body true exit then
  dup code-field@ [ 1 routine ] literal = if
    dup cell+ @ 0= if >body @ true exit then
  then drop false ;

\ A constant or variable at addr becomes LIT x if that fuses with xt.
: as-literal ( xt addr -- )
  dup @ literal-of 0= if 2drop exit then          ( xt addr x )
  rot ['] lit swap fusion 0= if 2drop exit then
  ['] lit rot !  , ;

\ xt fuses with the instruction at addr: flag true when it has.
\ (LIT+) 1 and (LIT-) 1 are 1+ and 1-.
: one-step ( addr -- )
  dup @ ['] (lit+) = over @ ['] (lit-) = or 0= if drop exit then
  dup cell+ @ 1 <> if drop exit then
  dup @ ['] (lit+) = if ['] 1+ else ['] 1- then over !  cell+ dp ! ;

\ The instruction at before, a constant or a variable, and the last one, now
\ xt3 alone, become LIT x and xt3 in one: the value takes the head's place.
: literal-before ( xt3 before -- flag )
  dup @ literal-of 0= if 2drop false exit then           ( xt3 before x )
  rot ['] lit swap fusion ?dup 0= if 2drop false exit then
  rot tuck !  cell+ !  true ;
\ The instruction at before and the last one, xt3 and its operands, become
\ one: the last one's head goes, its operands move down a cell.
: pair-before ( xt3 before -- flag )
  tuck @ swap fusion ?dup 0= if drop false exit then     ( before xt4 )
  swap !
  fusion-at @ cell+  fusion-at @  here fusion-at @ cell+ -  move
  here 1 cells - dp !  true ;
: fuse-back ( -- )
  fusion-before @ ?dup 0= if exit then
  fusion-at @ @ over literal-before 0= if
    fusion-at @ @ over pair-before 0= if drop exit then
  then fusion-at !  fusion-before 0! ;

: fuse ( xt addr -- flag )
  2dup as-literal
  tuck @ swap fusion ?dup 0= if drop false exit then
  over !  one-step  fuse-back  true ;

\ A new instruction starts at HERE; the last one is the one before it if it
\ still may fuse.
: instruction-start ( before -- ) fusion-before !  here fusion-at ! ;
public
: compile, ( xt -- )
  fusable dup if 2dup fuse if 2drop instruction-end exit then then
  instruction-start  ,  instruction-end ;
internal
: lit, ( x -- ) fusable instruction-start  ['] lit , ,  instruction-end ;
public
