\ A tester for both stacks. T{ ... -> ... }T runs the code before -> and
\ compares what it leaves on the data stack and on the float stack with what
\ the code after -> leaves. Floats are compared bit for bit, so that 0E and
\ -0E differ, and any NaN matches any NaN. Each mismatch prints the text and
\ the line and counts in #ERRORS.

variable #errors  0 #errors !
variable start-depth   variable start-fdepth
variable actual-depth  variable actual-fdepth
create actual-cells 64 cells allot
create actual-floats 64 floats allot

defer .failure ( c-addr u -- )   \ shows a mismatch: the text, then the line
:noname ( c-addr u -- ) cr type source type ; is .failure
: error ( c-addr u -- ) .failure  1 #errors +! ;
: testing ( "ccc<eol>" -- ) postpone \ ;

: T{ ( -- ) depth start-depth !  fdepth start-fdepth ! ;

: -> ( i*x -- ) ( F: i*r -- )
  depth start-depth @ - 0 max dup actual-depth !
  0 ?do actual-cells i cells + ! loop
  fdepth start-fdepth @ - 0 max dup actual-fdepth !
  0 ?do actual-floats i floats + f! loop ;

create probe-a 8 allot   create probe-b 8 allot
: nan-at? ( f-addr -- flag ) f@ fdup f= 0= ;
: same-float? ( -- flag ) ( F: r1 r2 -- )
  probe-a f!  probe-b f!
  probe-a 2@ probe-b 2@ d=  probe-a nan-at? probe-b nan-at? and or ;

: drop-to-start ( i*x -- ) ( F: i*r -- )
  begin depth start-depth @ > while drop repeat
  begin fdepth start-fdepth @ > while fdrop repeat ;

: }T ( i*x -- ) ( F: i*r -- )
  depth start-depth @ - actual-depth @ =
  fdepth start-fdepth @ - actual-fdepth @ = and 0= if
    drop-to-start s" WRONG NUMBER OF RESULTS: " error exit
  then
  true actual-depth @ 0 ?do swap actual-cells i cells + @ = and loop
  actual-fdepth @ 0 ?do actual-floats i floats + f@ same-float? and loop
  0= if s" INCORRECT RESULT: " error then ;
