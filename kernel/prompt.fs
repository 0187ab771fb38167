\ The interactive prompt: QUIT, " ok", and the line editor used when
\ standard input is a terminal (cursor keys, backspace, Ctrl-A/E/K/U/D,
\ history, TAB completion of word names).

\ Whether standard input is a terminal, asked once when first needed (it
\ costs a command).
variable terminal-input   1 terminal-input !   \ 1: not asked yet
: interactive? ( -- flag )
  terminal-input @ dup 1 = if drop s" test -t 0" system drop 0= dup terminal-input ! then ;

\ The line being edited and the cursor in it.
variable ed-buf
variable ed-max
variable ed-len
variable ed-pos

variable ed-shown   \ where the terminal's cursor is in the line

\ The line is redrawn by moves relative to the cursor, so that text in front
\ of it (a program's prompt before ACCEPT) stays.
: ed-left ( n -- ) ?dup if csi (.) type [char] D emit then ;
: ed-redraw ( -- )
  ed-shown @ ed-left  ed-buf @ ed-len @ type  csi [char] K emit
  ed-len @ ed-pos @ - ed-left  ed-pos @ ed-shown ! ;

: ed-insert ( char -- )
  ed-len @ ed-max @ u< 0= if drop exit then
  ed-buf @ ed-pos @ + dup dup 1+ ed-len @ ed-pos @ - cmove>
  c!  1 ed-len +!  1 ed-pos +! ;
: ed-delete ( -- )   \ the character under the cursor
  ed-pos @ ed-len @ u< 0= if exit then
  ed-buf @ ed-pos @ + dup 1+ swap ed-len @ ed-pos @ - 1- cmove  -1 ed-len +! ;
: ed-backspace ( -- ) ed-pos @ if -1 ed-pos +! ed-delete then ;
: ed-kill-start ( -- )
  ed-buf @ ed-pos @ + ed-buf @ ed-len @ ed-pos @ - cmove
  ed-pos @ negate ed-len +!  ed-pos 0! ;
: ed-set ( c-addr u -- ) ed-max @ min dup ed-len ! dup ed-pos ! ed-buf @ swap move ;

\ History: the last 16 lines, in a ring of 256-byte slots.
16 constant #history
create history #history 256 * allot
variable history-count   \ lines stored so far
variable history-at      \ while browsing: how many lines back
: history-slot ( n -- addr ) #history mod 256 * history + ;
\ A line too long for a slot is not kept: recalled, it would come back cut.
: remember-line ( c-addr u -- )
  dup 0= over 255 > or if 2drop exit then
  history-count @ history-slot 2dup c! 1+ swap move  1 history-count +! ;
: recall ( n -- )   \ n lines back, 0 is the line being typed
  dup history-at !
  ?dup if history-count @ swap - history-slot count ed-set else 0 0 ed-set then ;
: history-up ( -- )
  history-at @ 1+ dup history-count @ u> over #history u> or if drop exit then recall ;
: history-down ( -- ) history-at @ ?dup if 1- recall then ;

\ TAB completes the word before the cursor with a name, in the first word
\ list of the search order, that begins with it; TAB again replaces it by
\ the next such name.
2variable completing
variable complete-found
variable complete-skip
variable complete-index
variable completed      \ characters the last completion inserted
variable last-was-tab
: (complete?) ( nt -- flag )
  dup name>string completing 2@ nip over u< 0= if 2drop drop true exit then
  completing 2@ nip min completing 2@ istr= 0= if drop true exit then
  complete-skip @ if -1 complete-skip +! drop true exit then
  complete-found ! false ;
: find-completion ( n -- nt | 0 )
  complete-skip ! complete-found 0!
  ['] (complete?) context @ traverse-wordlist complete-found @ ;
: word-start ( -- n ) ed-pos @ begin dup while ed-buf @ over + 1- c@ bl <> while 1- repeat then ;
: ed-complete ( -- )
  last-was-tab @ if
    completed @ 0 ?do ed-backspace loop  1 complete-index +!
  else complete-index 0! then
  completed 0!
  word-start ed-buf @ over + ed-pos @ rot - completing 2!
  completing 2@ nip 0= if exit then
  complete-index @ find-completion ?dup 0= if
    complete-index @ 0= if exit then
    complete-index 0!  0 find-completion ?dup 0= if exit then
  then
  name>string completing 2@ nip /string  dup 1+ completed !
  begin dup while over c@ ed-insert 1 /string repeat 2drop bl ed-insert ;

\ ESC [ x sequences: arrows, Home, End, Delete.
: ed-escape ( -- )
  key [char] [ <> if exit then
  key case
    [char] A of history-up endof
    [char] B of history-down endof
    [char] C of ed-pos @ ed-len @ u< if 1 ed-pos +! then endof
    [char] D of ed-pos @ if -1 ed-pos +! then endof
    [char] H of ed-pos 0! endof
    [char] F of ed-len @ ed-pos ! endof
    [char] 3 of key drop ed-delete endof
  endcase ;

variable ed-state   \ 0 editing, 1 the line is done, 2 end of input
variable ed-quiet   \ the key needs no redraw

\ Typing at the end of the line just echoes.
\ A full line takes no more: the bell says so.
: ed-type ( char -- )
  ed-len @ ed-max @ u< 0= if drop 7 emit ed-quiet on exit then
  ed-pos @ ed-len @ = if dup ed-insert emit 1 ed-shown +! ed-quiet on else ed-insert then ;

: ed-key ( char -- )
  case
    9 of ed-complete endof
    13 of 1 ed-state ! endof
    10 of 1 ed-state ! endof
    4 of ed-len @ if ed-delete else 2 ed-state ! then endof
    127 of ed-backspace endof
    8 of ed-backspace endof
    1 of ed-pos 0! endof
    5 of ed-len @ ed-pos ! endof
    2 of ed-pos @ if -1 ed-pos +! then endof
    6 of ed-pos @ ed-len @ u< if 1 ed-pos +! then endof
    11 of ed-pos @ ed-len ! endof
    21 of ed-kill-start endof
    27 of ed-escape endof
    3 of cr -28 throw endof   \ Ctrl-C while the terminal is raw
    dup bl 127 within if dup ed-type else ed-quiet on then
  endcase ;

\ Reads a line on the terminal; false at Ctrl-D on an empty line.
: edit-line ( c-addr u1 -- u2 flag )
  ed-max ! ed-buf !  ed-len 0! ed-pos 0! ed-shown 0! history-at 0! ed-state 0!
  begin
    ed-quiet off  key dup >r ed-key  r> 9 = last-was-tab !
    ed-state @ 0= while
    ed-quiet @ 0= if ed-redraw then
  repeat
  ed-state @ 2 = if cr 0 false exit then
  ed-len @ ed-pos ! ed-redraw space
  ed-buf @ ed-len @ 2dup remember-line nip true ;

\ A line from the terminal is edited, other input is read as it comes.
: terminal-line ( c-addr u1 -- u2 flag )
  interactive? if edit-line else (read-stdin-line) then ;
' terminal-line is read-terminal-line
: prompt-refill ( -- flag ) interactive? if tib-refill else stdin-refill then ;
' prompt-refill is terminal-refill

: .ok ( -- ) state @ if ."  compiled" else ."  ok" then cr ;

\ What the prompt shows once before its first line (the banner), inside its
\ CATCH, so that an interrupt right after it is the prompt's to report.
variable greeting   0 greeting !   \ an xt or 0

: (prompt-line) ( -- )
  greeting @ ?dup if greeting 0! execute then
  refill 0= if ?closed interactive? if cr then 0 (bye) then
  interpret  interactive? if .ok then ;

: reset-system ( -- )
  sp0 @ sp!  fp0 @ fp!  lp0 @ lp!  state off
  (source-id) 0!  blk 0!  #source 0!  >in 0! ;

\ Without a terminal an uncaught error ends the run, after its place.
: prompt-error ( n -- )
  interactive? if .error reset-system exit then
  record-error .error 1 (bye) ;

\ The prompt itself: from empty stacks, line by line.
: (quit) ( -- )
  rp0 @ rp!  handler 0!  state off  (source-id) 0!  blk 0!  #source 0!  >in 0!
  s" stdin" source-name 2!  line# 0!
  begin ['] (prompt-line) catch ?dup if prompt-error then again ;

\ At the prompt nothing lies outside it: an error that no CATCH takes (an
\ interrupt that came while the last error was reported, say) is reported
\ like any other, on the prompt's own stacks, and the prompt goes on. A report
\ that fails itself, but for an interrupt, ends the session instead of
\ reporting again.
: prompt-uncaught ( n -- )
  rp0 @ rp!  >r sp0 @ sp! r>
  reporting @ over -28 <> and if 1 halt then
  reporting on  prompt-error  reporting off  (quit) ;

: quit ( -- ) ['] prompt-uncaught is uncaught  (quit) ;
