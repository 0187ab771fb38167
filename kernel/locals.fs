\ Locals: {: a b | c -- d :}, LOCALS| |, (LOCAL), TO on a local.
\ A definition's locals live in one frame on the locals stack. While it is
\ compiled, each local remembers its distance from the frame's start; its
\ offset from lp is the frame size at the point of use minus that distance.
\ EXIT, ; and DOES> drop the frame (exit-hook); the end of a definition
\ forgets the names (end-definition-hook). CATCH restores lp, so THROW out
\ of a definition with locals leaves the locals stack as it was.

\ Kinds of local: a cell, a float (F: marker), a double (D: marker).
0 constant cell-local
1 constant float-local
2 constant double-local

\ One entry per local: distance, kind, name as a counted string (31 chars).
40 constant /local-entry
64 constant max-locals
create local-table  max-locals /local-entry * allot
variable #locals   0 #locals !
variable frame     0 frame !      \ bytes of locals pushed so far

: local-entry ( i -- a-addr ) /local-entry * local-table + ;
: local-name ( entry -- c-addr u ) 2 cells + count ;
: local-kind ( entry -- kind ) cell+ @ ;
: local-offset ( entry -- n ) @ frame @ swap - ;
: kind-size ( kind -- u ) cell-local = if 4 else 8 then ;

: find-local-entry ( c-addr u -- entry | 0 )
  #locals @ begin dup while
    1- >r 2dup r@ local-entry local-name istr= if 2drop r> local-entry exit then
    r>
  repeat nip nip ;

\ Makes an entry that is not yet placed in the frame.
: new-local ( c-addr u kind -- entry )
  #locals @ max-locals = if -1 abort" too many locals" then
  #locals @ local-entry >r  r@ cell+ !  31 min dup r@ 2 cells + c!
  r@ 2 cells + 1+ swap move  0 r@ !  1 #locals +!  r> ;

\ Places an entry at the top of the frame.
: place-local ( entry -- ) dup local-kind kind-size frame +!  frame @ swap ! ;

: compile-lp+ ( n -- )
  case
    0 of endof
    8 of ['] lp+8 compile, endof
    16 of ['] lp+16 compile, endof
    dup ['] lp+lit compile, ,
  endcase ;

\ Compiles the code that moves the item(s) of the entry's kind from the data
\ or float stack onto the locals stack, and places the entry.
: compile-push ( entry -- )
  dup local-kind case
    cell-local of ['] >locals compile, endof
    float-local of ['] f>locals compile, endof
    double-local of ['] swap compile, ['] >locals compile, ['] >locals compile, endof
  endcase place-local ;

: compile-fetch ( entry -- )
  dup local-offset swap local-kind case
    cell-local of
      case 0 of ['] local0@ compile, endof
           4 of ['] local1@ compile, endof
           8 of ['] local2@ compile, endof
           12 of ['] local3@ compile, endof
           dup ['] local@ compile, ,
      endcase endof
    float-local of
      case 0 of ['] flocal0@ compile, endof
           8 of ['] flocal1@ compile, endof
           dup ['] flocal@ compile, ,
      endcase endof
    double-local of ['] local-addr compile, , ['] 2@ compile, endof
  endcase ;

: compile-store ( entry -- )
  dup local-offset ['] local-addr compile, ,
  local-kind case
    cell-local of ['] ! compile, endof
    float-local of ['] f! compile, endof
    double-local of ['] 2! compile, endof
  endcase ;

\ The hooks of the text interpreter and of EXIT, ; and DOES>.
: locals-find ( c-addr u -- c-addr u false | true )
  #locals @ 0= if false exit then
  2dup find-local-entry ?dup if nip nip compile-fetch true else false then ;
: locals-exit ( -- ) frame @ compile-lp+ ;
: locals-forget ( -- ) 0 #locals !  0 frame ! ;
' locals-find is find-local
' locals-exit is exit-hook
' locals-forget is end-definition-hook

\ (LOCAL) and LOCALS| declare one local at a time, initialised from the top
\ of the data stack at once.
: (local) ( c-addr u -- )
  dup if cell-local new-local compile-push else 2drop then ;

\ {: parses its names first and then pushes the arguments last to first,
\ so that the first name takes the deepest item.
: next-name ( -- c-addr u )
  begin parse-name dup 0= while 2drop refill 0= if 0 0 exit then repeat ;
: ?compiling ( -- ) state @ 0= if -14 throw then ;
: locals| ( "name ... |" -- )
  ?compiling
  begin next-name dup if 2dup s" |" compare else false then while (local) repeat
  2drop ; immediate

variable next-kind
variable first-arg
: kind-marker? ( c-addr u -- flag )
  2dup s" F:" istr= if 2drop float-local next-kind ! true exit then
  2dup s" D:" istr= if 2drop double-local next-kind ! true exit then
  2dup s" W:" istr= if 2drop cell-local next-kind ! true exit then
  2drop false ;
: declare ( c-addr u -- entry ) next-kind @ new-local  cell-local next-kind ! ;

: {: ( "args [| vals] [-- outs] :}" -- )
  ?compiling  cell-local next-kind !
  #locals @ first-arg !
  begin next-name
    2dup s" :}" compare 0<> >r  2dup s" |" compare 0<> >r
    2dup s" --" compare 0<> r> r> and and  over 0<> and
  while
    2dup kind-marker? if 2drop else declare drop then
  repeat
  #locals @ first-arg @ - 0 ?do  #locals @ 1- i - local-entry compile-push  loop
  2dup s" |" compare 0= if
    2drop  frame @ >r
    begin next-name
      2dup s" :}" compare 0<> >r  2dup s" --" compare 0<> r> and  over 0<> and
    while
      2dup kind-marker? if 2drop else declare place-local then
    repeat
    frame @ r> - negate compile-lp+
  then
  s" :}" compare if
    begin next-name dup 0= if 2drop exit then s" :}" compare 0= until
  then ; immediate

\ TO on a local stores through the local's address; any other name goes on
\ to the TO defined before.
: to-before-locals ( "name" -- ) postpone to ;
: to ( "name" -- )
  #locals @ state @ and if
    >in @ >r  parse-name find-local-entry ?dup if r> drop compile-store exit then
    r> >in !
  then to-before-locals ; immediate

build-current environment-wordlist
: locals true ;
: locals-ext true ;
: #locals ( -- n ) [ max-locals ] literal ;
build-current forth-wordlist
