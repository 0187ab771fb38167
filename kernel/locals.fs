\ Locals: {: a b | c -- d :}, LOCALS| |, (LOCAL), TO on a local.
\ A definition's locals live in one frame on the locals stack. While it is
\ compiled, each local remembers its distance from the frame's start; its
\ offset from lp is the frame size at the point of use minus that distance.
\ EXIT, ; and DOES> drop the frame (exit-hook); the end of a definition
\ forgets the names (end-definition-hook). Locals declared inside a control
\ structure last only until its paths join (see the control words below).
\ CATCH restores lp, so THROW out of a definition with locals leaves the
\ locals stack as it was.

internal
\ Kinds of local: a cell, a float (F: marker), a double (D: marker).
0 constant cell-local
1 constant float-local
2 constant double-local

\ One entry per local: distance, kind, name as a counted string (31 chars).
40 constant /local-entry
64 constant max-locals
max-locals /local-entry * buffer: local-table
variable #locals   0 #locals !
variable frame     0 frame !      \ bytes of locals pushed so far

\ Control structures that are open while locals may be declared in them:
\ for each, the address of its orig or dest and the frame size and the
\ number of names at its start, where the structure's paths join again.
3 cells constant /scope
64 constant max-scopes
max-scopes /scope * buffer: scope-table
variable #scopes   0 #scopes !
\ The frame size at the start of each open counted loop, innermost on top.
16 constant max-loops
create loop-frames  max-loops cells allot
variable #loops   0 #loops !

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
  #locals @ max-locals = abort" too many locals"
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
    \ the high cell ends on top of the low one, where 2@ and 2! expect it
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

\ SEE shows locals by name: the compiler notes each declaration and each use
\ of a local with the cells it compiled for it, and ; lays the notes down
\ behind the definition's code, after a mark that tells them from code:
\ the mark, the notes' size, then per note the start and the end of its
\ cells (relative to the note) and its text as a counted string.
variable local-names-mark
: local-names-bounds ( record -- end first ) dup cell+ @ swap 2 cells + tuck + swap ;
1024 constant /local-notes
/local-notes buffer: local-notes-buffer
variable #local-notes   0 #local-notes !
: local-note-size ( u -- n ) 2 cells + 1+ aligned ;
\ The cells from start to HERE are the text.
: local-note ( start c-addr u -- )
  255 min  dup local-note-size #local-notes @ + /local-notes > if 2drop drop exit then
  local-notes-buffer #local-notes @ + >r
  rot r@ !  here r@ cell+ !  dup r@ 2 cells + c!  r@ 2 cells + 1+ swap move
  r> 2 cells + c@ local-note-size #local-notes +! ;
: local-names, ( -- )
  #local-notes @ 0= if exit then
  align local-names-mark ,  #local-notes @ ,
  local-notes-buffer begin dup local-notes-buffer #local-notes @ + u< while
    here >r  dup @ r@ - ,  dup cell+ @ r> - ,
    dup 2 cells + count dup c, here swap dup allot move align
    2 cells + count + aligned
  repeat drop  0 #local-notes ! ;
\ The text of a note, for SEE: a declaration's words as they were parsed,
\ or the use of a local; the note covers the cells compiled since the start.
create local-decl-text 256 allot
variable local-decl-from
: local-decl-start ( c-addr u -- )
  here local-decl-from !  255 min dup local-decl-text c! local-decl-text 1+ swap move ;
: local-decl+ ( c-addr u -- c-addr u )
  local-decl-text c@ over + 1+ 255 > if exit then
  bl local-decl-text count + c!  2dup local-decl-text count + 1+ swap move
  dup 1+ local-decl-text c@ + local-decl-text c! ;
: local-decl-end ( -- )
  local-decl-from @ here <> if local-decl-from @ local-decl-text count local-note then ;

\ The hooks of the text interpreter and of EXIT, ; and DOES>.
: locals-find ( c-addr u -- c-addr u false | true )
  #locals @ 0= if false exit then
  2dup find-local-entry ?dup if
    nip nip dup local-name local-decl-start compile-fetch local-decl-end true
  else false then ;
: locals-exit ( -- ) frame @ compile-lp+ ;
: locals-forget ( -- ) 0 #locals !  0 frame !  0 #scopes !  0 #loops ! ;
' locals-find is find-local
' locals-exit is exit-hook
' locals-forget is end-definition-hook

\ A definition that ended in an error never reached its ; so every new
\ definition starts without locals.
redefine : :noname
redefine ;
public
: : ( "name" -- colon-sys ) locals-forget 0 #local-notes ! : ;
: :noname ( -- xt colon-sys ) locals-forget 0 #local-notes ! :noname ;
: ; ( colon-sys -- ) postpone ; local-names, ; immediate compile-only

\ (LOCAL) and LOCALS| declare one local at a time, initialised from the top
\ of the data stack at once.
: (local) ( c-addr u -- )
  dup if cell-local new-local compile-push else 2drop then ;

internal
\ {: parses its names first and then pushes the arguments last to first,
\ so that the first name takes the deepest item.
: next-name ( -- c-addr u )
  begin parse-name dup 0= while 2drop refill 0= if 0 0 exit then repeat ;
: next-local-name ( -- c-addr u ) next-name local-decl+ ;
public
: locals| ( "name ... |" -- )
  s" locals|" local-decl-start
  begin next-local-name dup if 2dup s" |" compare else false then while (local) repeat
  2drop local-decl-end ; immediate compile-only

internal
variable next-kind
variable first-arg
: kind-marker? ( c-addr u -- flag )
  2dup s" F:" istr= if 2drop float-local next-kind ! true exit then
  2dup s" D:" istr= if 2drop double-local next-kind ! true exit then
  2dup s" W:" istr= if 2drop cell-local next-kind ! true exit then
  2drop false ;
: declare ( c-addr u -- entry ) next-kind @ new-local  cell-local next-kind ! ;

: ({:) ( "args [| vals] [-- outs] :}" -- )
  cell-local next-kind !
  #locals @ first-arg !
  begin next-local-name
    2dup s" :}" compare 0<> >r  2dup s" |" compare 0<> >r
    2dup s" --" compare 0<> r> r> and and  over 0<> and
  while
    2dup kind-marker? if 2drop else declare drop then
  repeat
  #locals @ first-arg @ - 0 ?do  #locals @ 1- i - local-entry compile-push  loop
  2dup s" |" compare 0= if
    2drop  frame @ >r
    begin next-local-name
      2dup s" :}" compare 0<> >r  2dup s" --" compare 0<> r> and  over 0<> and
    while
      2dup kind-marker? if 2drop else declare place-local then
    repeat
    frame @ r> - negate compile-lp+
  then
  s" :}" compare if
    begin next-local-name dup 0= if 2drop exit then s" :}" compare 0= until
  then ;
public
: {: ( "args [| vals] [-- outs] :}" -- )
  s" {:" local-decl-start ({:) local-decl-end ; immediate compile-only

internal
\ Locals declared inside a control structure belong to it: where its paths
\ join again (THEN, the end of a loop) the names are forgotten and the frame
\ shrinks back, and every branch that leaves locals behind (back to BEGIN or
\ DO, out through WHILE or LEAVE, over ELSE) is the -LP form of the branch,
\ which drops them as it jumps. Without locals in a structure the kernel's
\ words compile exactly what they always do.
: scope-entry ( i -- a-addr ) /scope * scope-table + ;
: scope-record-as ( addr frame count -- )
  #scopes @ max-scopes = abort" control structures nested too deeply"
  #scopes @ scope-entry >r  r@ 2 cells + !  r@ cell+ !  r> !  1 #scopes +! ;
: scope-record ( addr -- ) frame @ #locals @ scope-record-as ;
: scope-find ( addr -- i | -1 )
  #scopes @ begin dup while
    1- 2dup scope-entry @ = if nip exit then
  repeat 2drop -1 ;
\ The join point of the structure at addr, in scope-frame and scope-count; a
\ structure that was not recorded joins at the present frame.
variable scope-frame   variable scope-count
: scope-fetch ( addr -- )
  scope-find dup 0< if drop frame @ #locals @
  else scope-entry cell+ 2@ swap then  scope-count ! scope-frame ! ;
: scope-drop ( addr -- )
  scope-find dup 0< if drop exit then
  -1 #scopes +!  #scopes @ scope-entry swap scope-entry /scope move ;
: scope-adjust ( -- n ) frame @ scope-frame @ - ;
: scope-restore ( -- ) scope-frame @ frame !  scope-count @ #locals ! ;
: scope-open ( addr -- addr ) dup scope-record ;
: scope-close ( addr -- ) dup scope-fetch scope-drop ;

\ The kernel's control words, before they are redefined here.
redefine if ahead ?dup-if of then else endof endcase begin until again while repeat
redefine do ?do +do u+do -do u-do for leave loop +loop -loop next
: old-if postpone if ;         : old-ahead postpone ahead ;
: old-?dup-if postpone ?dup-if ;  : old-then postpone then ;
: old-begin postpone begin ;   : old-until postpone until ;
: old-again postpone again ;   : old-leave postpone leave ;
: old-of postpone of ;
: old-do postpone do ;         : old-?do postpone ?do ;
: old-+do postpone +do ;       : old-u+do postpone u+do ;
: old--do postpone -do ;       : old-u-do postpone u-do ;
: old-for postpone for ;

public
: if ( -- orig ) old-if scope-open ; immediate compile-only
: ahead ( -- orig ) old-ahead scope-open ; immediate compile-only
: ?dup-if ( -- orig ) old-?dup-if scope-open ; immediate compile-only
: of ( -- of-sys ) old-of scope-open ; immediate compile-only
: then ( orig -- )
  orig-kind ?cs  dup scope-close  scope-adjust 0 max compile-lp+  scope-restore  old-then ; immediate compile-only
: else ( orig1 -- orig2 )
  orig-kind ?cs  dup scope-close
  scope-adjust if ['] branch-lp compile, >mark scope-adjust , else old-ahead then
  scope-restore  scope-open  swap old-then ; immediate compile-only
: endof ( of-sys -- ) postpone else ; immediate compile-only
: endcase ( case-sys -- ) ['] drop compile, begin ?dup while postpone then repeat ; immediate compile-only

: begin ( -- dest ) old-begin scope-open ; immediate compile-only
: until ( dest -- )
  dest-kind ?cs  dup scope-close
  scope-adjust if
    ['] ?branch-lp compile, <resolve scope-adjust ,  scope-adjust compile-lp+
  else old-until then  scope-restore ; immediate compile-only
: again ( dest -- )
  dest-kind ?cs  dup scope-close
  scope-adjust if ['] branch-lp compile, <resolve scope-adjust , else old-again then
  scope-restore ; immediate compile-only
\ The way out of WHILE joins at the end of the loop, where the frame is back
\ to what it was at BEGIN.
: while ( dest -- orig dest )
  dest-kind ?cs  dup scope-fetch
  scope-adjust if ['] ?branch-lp compile, >mark scope-adjust , else old-if then
  scope-frame @ scope-count @ 2>r dup 2r> scope-record-as  swap ; immediate compile-only
: repeat ( orig dest -- ) postpone again postpone then ; immediate compile-only

internal
\ Counted loops: LEAVE and the loop's end go back to the frame at DO.
: loop-entered ( do-sys -- do-sys )
  #loops @ max-loops = abort" loops nested too deeply"
  frame @ #loops @ cells loop-frames + !  1 #loops +!  scope-open ;
public
: do ( -- do-sys ) old-do loop-entered ; immediate compile-only
: ?do ( -- do-sys ) old-?do loop-entered ; immediate compile-only
: +do ( -- do-sys ) old-+do loop-entered ; immediate compile-only
: u+do ( -- do-sys ) old-u+do loop-entered ; immediate compile-only
: -do ( -- do-sys ) old--do loop-entered ; immediate compile-only
: u-do ( -- do-sys ) old-u-do loop-entered ; immediate compile-only
: for ( -- do-sys ) old-for loop-entered ; immediate compile-only
: leave ( -- )
  #loops @ if frame @ #loops @ 1- cells loop-frames + @ - else 0 then
  ?dup if ['] branch-lp compile, (leave,) , else old-leave then ; immediate compile-only
internal
: loop-end ( do-sys xt xt-lp -- )
  2 pick loop-kind ?cs scope-close
  scope-adjust if
    nip compile, loop-resolve scope-adjust ,  scope-adjust compile-lp+
  else drop compile, loop-resolve then
  scope-restore  #loops @ 0> if -1 #loops +! then
  branch-target ['] unloop compile, resolve-leaves leave-list ! ;
public
: loop ( do-sys -- ) ['] (loop) ['] (loop)-lp loop-end ; immediate compile-only
: +loop ( do-sys -- ) ['] (+loop) ['] (+loop)-lp loop-end ; immediate compile-only
: -loop ( do-sys -- ) ['] (loop-down) ['] (loop-down)-lp loop-end ; immediate compile-only
: next ( do-sys -- ) ['] (next) ['] (next)-lp loop-end ; immediate compile-only

internal
\ TO on a local stores through the local's address.
: locals-to ( c-addr u -- c-addr u false | true )
  #locals @ 0= if false exit then
  2dup find-local-entry ?dup if
    nip nip s" to" local-decl-start  dup local-name local-decl+ 2drop  compile-store local-decl-end true
  else false then ;
' locals-to is to-local

\ A quotation inside a definition sees none of its locals.
: hide-locals ( -- frame #locals ) frame @ #locals @  0 frame !  0 #locals ! ;
: show-locals ( frame #locals -- ) #locals ! frame ! ;

public
build-current environment-wordlist
: locals true ;
: locals-ext true ;
: #locals ( -- n ) [ max-locals ] literal ;
build-current forth-wordlist
