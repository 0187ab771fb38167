\ Control structures, compiled into the engine's branch and loop primitives.
\ orig and dest are addresses on the data stack (the control-flow stack).
\ Counted loops end with UNLOOP; LEAVE and the skipping branch of ?DO go to
\ it. The LEAVE branches of a loop are chained through their offset cells.

: >mark ( -- orig ) here 0 , ;
: >resolve ( orig -- ) here over - swap ! ;
: <resolve ( dest -- ) here - , ;

: if ( -- orig ) ['] ?branch compile, >mark ; immediate
: ahead ( -- orig ) ['] branch compile, >mark ; immediate
: then ( orig -- ) >resolve ; immediate
: else ( orig1 -- orig2 ) postpone ahead swap >resolve ; immediate
: begin ( -- dest ) here ; immediate
: until ( dest -- ) ['] ?branch compile, <resolve ; immediate
: again ( dest -- ) ['] branch compile, <resolve ; immediate
: while ( dest -- orig dest ) postpone if swap ; immediate
: repeat ( orig dest -- ) postpone again >resolve ; immediate
: ?dup-if ( -- orig ) ['] (?dup-if) compile, >mark ; immediate

variable leave-list
: (leave,) ( -- ) here leave-list @ , leave-list ! ;
: resolve-leaves ( target -- )
  leave-list @ begin ?dup while dup @ >r 2dup - swap ! r> repeat drop ;
: (do,) ( xt -- leaves dest ) compile, leave-list @ leave-list 0! here ;
: (?do,) ( xt -- leaves dest ) compile, leave-list @ leave-list 0! (leave,) here ;
: do ( -- do-sys ) ['] (do) (do,) ; immediate
: ?do ( -- do-sys ) ['] (?do) (?do,) ; immediate
: +do ( -- do-sys ) ['] (?do-up) (?do,) ; immediate
: u+do ( -- do-sys ) ['] (?do-up-u) (?do,) ; immediate
: -do ( -- do-sys ) ['] (?do-down) (?do,) ; immediate
: u-do ( -- do-sys ) ['] (?do-down-u) (?do,) ; immediate
: for ( -- do-sys ) ['] (for) (do,) ; immediate
: (loop,) ( do-sys xt -- )
  compile, <resolve here ['] unloop compile, resolve-leaves leave-list ! ;
: loop ( do-sys -- ) ['] (loop) (loop,) ; immediate
: +loop ( do-sys -- ) ['] (+loop) (loop,) ; immediate
: -loop ( do-sys -- ) ['] (loop-down) (loop,) ; immediate
: next ( do-sys -- ) ['] (next) (loop,) ; immediate
: leave ( -- ) ['] branch compile, (leave,) ; immediate

: case ( -- case-sys ) 0 ; immediate
: of ( -- of-sys ) ['] over compile, ['] = compile, postpone if ['] drop compile, ; immediate
: endof ( of-sys -- ) postpone else ; immediate
: endcase ( case-sys -- ) ['] drop compile, begin ?dup while >resolve repeat ; immediate

: cs-pick ( ... u -- ... x ) pick ;
: cs-roll ( ... u -- ... ) roll ;
