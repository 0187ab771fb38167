internal
\ Control structures, compiled into the engine's branch and loop primitives.
\ orig and dest are addresses on the data stack (the control-flow stack).
\ Counted loops end with UNLOOP; LEAVE and the skipping branch of ?DO go to
\ it. The LEAVE branches of a loop are chained through their offset cells.
\
\ An orig or dest carries its kind in its two low bits (threaded code is
\ cell-aligned): 1 an orig, 2 a dest, 3 the dest of a counted loop. Every
\ word that resolves one checks its kind first, as ; checks the colon-sys
\ of :, so that a structure closed by the wrong word, or not at all, is
\ -22 instead of a branch through whatever the stack held.
1 constant orig-kind
2 constant dest-kind
3 constant loop-kind
: ?cs ( x kind -- x )
  depth 2 < if -22 throw then  over 3 and <> if -22 throw then ;
: cs-addr ( x kind -- addr ) tuck ?cs swap - ;

: >mark ( -- orig ) here 0 , orig-kind or ;
\ A branch target: nothing before it fuses with what follows.
: branch-target ( -- addr ) fusion-fence here ;
: >resolve ( orig -- ) orig-kind cs-addr branch-target over - swap ! ;
: <resolve ( dest -- ) dest-kind cs-addr here - , ;
: loop-resolve ( loop-dest -- ) loop-kind cs-addr here - , ;

public
: if ( -- orig ) ['] ?branch compile, >mark ; immediate compile-only
: ahead ( -- orig ) ['] branch compile, >mark ; immediate compile-only
: then ( orig -- ) >resolve ; immediate compile-only
: else ( orig1 -- orig2 ) postpone ahead swap >resolve ; immediate compile-only
: begin ( -- dest ) branch-target dest-kind or ; immediate compile-only
: until ( dest -- ) ['] ?branch compile, <resolve ; immediate compile-only
: again ( dest -- ) ['] branch compile, <resolve ; immediate compile-only
: while ( dest -- orig dest ) dest-kind ?cs postpone if swap ; immediate compile-only
: repeat ( orig dest -- ) postpone again >resolve ; immediate compile-only
: ?dup-if ( -- orig ) ['] (?dup-if) compile, >mark ; immediate compile-only

internal
variable leave-list
: (leave,) ( -- ) here leave-list @ , leave-list ! ;
: resolve-leaves ( target -- )
  leave-list @ begin ?dup while dup @ >r 2dup - swap ! r> repeat drop ;
: (do,) ( xt -- leaves dest ) compile, leave-list @ leave-list 0! branch-target loop-kind or ;
: (?do,) ( xt -- leaves dest ) compile, leave-list @ leave-list 0! (leave,) branch-target loop-kind or ;
public
: do ( -- do-sys ) ['] (do) (do,) ; immediate compile-only
: ?do ( -- do-sys ) ['] (?do) (?do,) ; immediate compile-only
: +do ( -- do-sys ) ['] (?do-up) (?do,) ; immediate compile-only
: u+do ( -- do-sys ) ['] (?do-up-u) (?do,) ; immediate compile-only
: -do ( -- do-sys ) ['] (?do-down) (?do,) ; immediate compile-only
: u-do ( -- do-sys ) ['] (?do-down-u) (?do,) ; immediate compile-only
: for ( -- do-sys ) ['] (for) (do,) ; immediate compile-only
internal
: (loop,) ( do-sys xt -- )
  compile, loop-resolve branch-target ['] unloop compile, resolve-leaves leave-list ! ;
public
: loop ( do-sys -- ) ['] (loop) (loop,) ; immediate compile-only
: +loop ( do-sys -- ) ['] (+loop) (loop,) ; immediate compile-only
: -loop ( do-sys -- ) ['] (loop-down) (loop,) ; immediate compile-only
: next ( do-sys -- ) ['] (next) (loop,) ; immediate compile-only
: leave ( -- ) ['] branch compile, (leave,) ; immediate compile-only

: case ( -- case-sys ) 0 ; immediate compile-only
: of ( -- of-sys ) ['] over compile, ['] = compile, postpone if ['] drop compile, ; immediate compile-only
: endof ( of-sys -- ) postpone else ; immediate compile-only
: endcase ( case-sys -- ) ['] drop compile, begin ?dup while >resolve repeat ; immediate compile-only

: cs-pick ( ... u -- ... x ) pick ;
: cs-roll ( ... u -- ... ) roll ;
