\ Every control structure, with primitives only, checked when BOOT runs: it ends the engine with
\ status 0 when all checks hold, else with the number of the first that
\ failed. The same source serves the cross-compiler (with entry.fs) and the
\ system's own compiler (morvak control.fs -e boot).
: check ( flag n -- ) swap if drop else halt then ;
: else-test ( flag -- n ) if 1 else 2 then ;
: ahead-test ( -- n ) 1 ahead 2 then ;
: qdup-test ( x -- x+1 | ) ?dup-if 1+ then ;
: while-test ( -- n ) 0 begin dup 5 < while 1+ repeat ;
: until-test ( -- n ) 0 begin 1+ dup 7 = until ;
: again-test ( -- n ) 0 begin 1+ dup 3 = if exit then again ;
: do-test ( -- n ) 0 10 0 do i + loop ;
: ?do-test ( n -- m ) 0 swap 0 ?do i + loop ;
: +loop-test ( -- n ) 0 0 10 do i + -1 +loop ;
: +do-test ( limit start -- n ) 0 -rot +do i + loop ;
: u+do-test ( limit start -- n ) 0 -rot u+do i + loop ;
: -do-test ( limit start -- n ) 0 -rot -do i + 1 -loop ;
: u-do-test ( limit start -- n ) 0 -rot u-do i + 1 -loop ;
: for-test ( u -- n ) 0 swap for i + next ;
: leave-test ( -- n ) 0 100 0 do i 5 = if leave then i + loop ;
: nested-test ( -- n ) 0 3 0 do 4 0 do j + loop loop ;
: case-test ( n -- m ) case 1 of 10 endof 2 of 20 endof 99 swap endcase ;
: fact ( n -- n! ) dup 1 > if dup 1- recurse * then ;
: exit-test ( -- n ) 1 exit 2 ;

: boot
  sp@ >r
  -1 else-test 1 = 1 check
  0 else-test 2 = 2 check
  ahead-test 1 = 3 check
  5 qdup-test 6 = 4 check
  99 0 qdup-test 99 = 5 check
  while-test 5 = 6 check
  until-test 7 = 7 check
  again-test 3 = 8 check
  do-test 45 = 9 check
  5 ?do-test 10 = 10 check
  0 ?do-test 0= 11 check
  +loop-test 55 = 12 check
  5 0 +do-test 10 = 13 check
  0 5 +do-test 0= 14 check
  3 0 u+do-test 3 = 15 check
  0 -1 u+do-test 0= 16 check
  0 10 -do-test 55 = 17 check
  10 0 -do-test 0= 18 check
  0 3 u-do-test 6 = 19 check
  3 for-test 6 = 20 check
  0 for-test 0= 21 check
  leave-test 10 = 22 check
  nested-test 12 = 23 check
  1 case-test 10 = 24 check
  2 case-test 20 = 25 check
  3 case-test 99 = 26 check
  5 fact 120 = 27 check
  exit-test 1 = 28 check
  sp@ r> = 29 check
  0 halt ;
