\ The line editor used when standard input is a terminal: UTF-8 characters
\ edited as characters, lines longer than the terminal is wide, the cursor
\ and editing keys of readline, the history (history.fs) with Ctrl-R to
\ search it, and TAB completion of word names.

internal
\ The line being edited and the cursor in it, both in bytes; the cursor is
\ always at the start of a character.
variable ed-buf
variable ed-max
variable ed-len
variable ed-pos
: ed-text ( -- c-addr u ) ed-buf @ ed-len @ ;
: ed-before ( -- c-addr u ) ed-buf @ ed-pos @ ;
: ed-after ( -- c-addr u ) ed-text ed-pos @ /string ;

\ Whether a descriptor is a terminal: the host's isatty (true where it cannot
\ be asked).
: fd-terminal? ( fd -- flag )
  open-libc 0= if drop true exit then
  s" isatty" libc-symbol ?dup 0= if drop true exit then
  call1 0<> ;
\ What the output kept for the editor hangs on.
: (terminal-output?) ( -- flag ) 1 fd-terminal? 2 fd-terminal? or ;
' (terminal-output?) is terminal-output?

\ --- Display ---
\ The column where the line starts is known at the prompt (0) and, for
\ ACCEPT, from what the program wrote on the row before it (output.fs): the
\ line is drawn over as many rows as it needs and redrawn from its first row,
\ by moves relative to the cursor, so that the program's prompt stays. Where
\ the column is unknown (-1) the line is redrawn in the cursor's row.
variable ed-start
variable prompt-line  \ set by the prompt for the line it reads
variable ed-at        \ the terminal's cursor: columns from the start of the first row
2variable ed-prefix   \ shown in front of the line (the history search)
create ed-lead /output-tail allot   \ what the program wrote before the line, on its row
variable #ed-lead

: columns ( -- u ) terminal-size nip 1 max ;
: csi-n ( n char -- ) swap csi (.) type emit ;
: ed-up ( n -- ) ?dup if [char] A csi-n then ;
: ed-down ( n -- ) ?dup if [char] B csi-n then ;
: ed-right ( n -- ) ?dup if [char] C csi-n then ;
: ed-left ( n -- ) ?dup if [char] D csi-n then ;
\ From one place of the line's rows to another (columns from the start of
\ the first row), at the width the terminal has now.
: ed-move ( from to -- )
  swap columns /mod rot columns /mod   ( from-col from-row to-col to-row )
  rot - dup 0< if negate ed-up else ed-down then
  - dup 0< if negate ed-right else ed-left then ;
\ The column after text drawn from column n, counted from the start of the
\ first row: a wide character that would take the last column of a row goes
\ to the next row, as terminals do, and leaves that column empty (where the
\ line's column is unknown, the row's end is too).
: row-end? ( n -- flag ) 1+ columns mod 0=  ed-start @ 0< 0= and ;
: advance ( n c-addr u -- n' )
  rot >r begin dup while
    2dup xc-decode dup >r decoded-width  r> swap r> swap   ( c-addr u size n w )
    dup 2 = if over row-end? if swap 1+ swap then then
    + >r /string
  repeat 2drop r> ;
: ed-origin ( -- n ) ed-start @ 0 max ed-prefix 2@ advance ;
: cursor-column ( -- n ) ed-origin ed-before advance ;
: end-column ( -- n ) ed-origin ed-text advance ;
\ Text that ends in the last column leaves the terminal's cursor there, not
\ on the next row, until more text comes: the next row is started by hand.
: ?next-row ( n -- ) dup columns mod 0= swap 0> and if 13 emit 10 emit then ;

\ The terminal may have been resized since the last drawing: its rows are
\ counted with the width it has now, as a terminal that rewraps them does.
: redraw-rows ( -- )
  ed-at @ ed-start @ ed-move  csi [char] J emit
  ed-prefix 2@ type  ed-text type
  end-column dup ?next-row  cursor-column dup ed-at !  ed-move ;
: redraw-inline ( -- )
  ed-at @ ed-left  ed-prefix 2@ type  ed-text type  csi [char] K emit
  end-column cursor-column dup ed-at ! - ed-left ;
: ed-redraw ( -- ) ed-start @ 0< if redraw-inline else redraw-rows then ;
\ After a stop the screen was the shell's, and after fg the cursor is on a
\ row of its own: the line is drawn there once more, after the program's
\ prompt, as a whole.
: redraw-anew ( -- )
  13 emit  ed-start @ 0< if ed-at 0! redraw-inline exit then
  csi [char] J emit  ed-lead #ed-lead @ type  ed-start @ ed-at !  redraw-rows ;

\ Where the line starts. After the program's own prompt: the columns that
\ the output after the last line end takes (escape sequences, such as
\ colours, take none), and that output is kept to be drawn again.
: line-end? ( char -- flag ) dup 10 = swap 13 = or ;
: output-row ( -- c-addr u column )   \ the column the row's text starts in, or -1
  #output-tail @ begin dup while output-tail over + 1- c@ line-end? 0= while 1- repeat then
  dup >r output-tail + #output-tail @ r@ -  r> if 0 else output-tail-column @ then ;
: past-escape ( c-addr u -- c-addr' u' )   \ at an ESC
  1 /string  dup 0= if exit then  over c@ [char] [ <> if exit then  1 /string
  begin dup while over c@ $40 $7F within 0= while 1 /string repeat 1 /string then ;
: shown-width ( c-addr u -- n )
  0 >r begin dup while
    2dup 27 scan 2swap 2 pick - x-width r> + >r
    dup if past-escape then
  repeat 2drop r> ;
: lead-column ( -- n )
  output-row >r  dup #ed-lead !  ed-lead swap move
  r> dup 0< if exit then  ed-lead #ed-lead @ shown-width + ;
\ A prompt that fills its last row leaves the cursor in the last column:
\ the line starts on the next row.
: start-line ( -- )
  prompt-line @ if #ed-lead 0! 0 else lead-column then  prompt-line off
  dup 0> if columns mod dup 0= if 13 emit 10 emit #ed-lead 0! then then
  dup ed-start !  0 max ed-at ! ;
\ Where the cursor is after the line and the blank that ends it.
: end-line ( -- )
  ed-start @ 0< if -1 else end-column 1+ columns mod then output-column! ;

\ --- Editing ---
: ed-room? ( u -- flag ) ed-len @ + ed-max @ u> 0= ;
\ Inserts the bytes at the cursor and steps past them.
: ed-insert ( c-addr u -- )
  dup ed-room? 0= if 2drop exit then
  ed-buf @ ed-pos @ + dup 2 pick + ed-len @ ed-pos @ - move
  tuck ed-buf @ ed-pos @ + swap move  dup ed-len +! ed-pos +! ;
\ Removes u bytes at the cursor.
: ed-remove ( u -- )
  >r ed-after r@ /string ed-buf @ ed-pos @ + swap move  r> negate ed-len +! ;
: ed-set ( c-addr u -- ) ed-max @ min dup ed-len ! dup ed-pos ! ed-buf @ swap move ;

\ The sizes of the characters after and before the cursor (0 at the ends).
: next-size ( -- u ) ed-after x-size ;
: prev-size ( -- u ) ed-pos @ if ed-before last-size else 0 then ;
: ed-forward ( -- ) next-size ed-pos +! ;
: ed-backward ( -- ) prev-size negate ed-pos +! ;
: ed-delete ( -- ) next-size ?dup if ed-remove then ;
: ed-backspace ( -- ) prev-size ?dup if dup negate ed-pos +! ed-remove then ;
: ed-home ( -- ) ed-pos 0! ;
: ed-end ( -- ) ed-len @ ed-pos ! ;
: ed-kill-end ( -- ) ed-pos @ ed-len ! ;
: ed-kill-start ( -- ) ed-pos @ ed-pos 0! ed-remove ;

\ Words are what the interpreter takes as words: runs of non-blanks.
: blank-before? ( -- flag ) ed-pos @ if ed-buf @ ed-pos @ + 1- c@ bl = else false then ;
: word-before? ( -- flag ) ed-pos @ if ed-buf @ ed-pos @ + 1- c@ bl <> else false then ;
: blank-after? ( -- flag ) ed-pos @ ed-len @ u< if ed-buf @ ed-pos @ + c@ bl = else false then ;
: word-after? ( -- flag ) ed-pos @ ed-len @ u< if ed-buf @ ed-pos @ + c@ bl <> else false then ;
: ed-word-back ( -- )
  begin blank-before? while -1 ed-pos +! repeat
  begin word-before? while -1 ed-pos +! repeat ;
: ed-word-forward ( -- )
  begin blank-after? while 1 ed-pos +! repeat
  begin word-after? while 1 ed-pos +! repeat ;
: ed-kill-word ( -- ) ed-pos @ ed-word-back ed-pos @ - ed-remove ;
: ed-clear-screen ( -- ) page  ed-start 0!  ed-at 0!  #ed-lead 0! ;

\ --- History ---
variable history-at      \ while browsing: how many lines back
: recall ( n -- )   \ n lines back, 0 is the line being typed
  dup history-at !  ?dup if history-line ed-set else 0 0 ed-set then ;
: history-up ( -- ) history-at @ 1+ dup #remembered u> if drop exit then recall ;
: history-down ( -- ) history-at @ ?dup if 1- recall then ;

\ Ctrl-R searches the history backwards for the text typed after it, as
\ "(reverse-i-search)`text': " in front of the line found; Ctrl-R again
\ finds an older one. Enter takes the line found, Ctrl-G goes back to the
\ line as it was, any other key takes the line found and is then obeyed.
variable searching
create search-text 64 allot
variable #search
variable search-at       \ the line found: how many lines back (0 for none)
variable search-failed
96 buffer: search-prompt
1024 buffer: line-before-search
variable #line-before-search

: show-search ( -- )
  search-failed @ if s" (failed reverse-i-search)`" else s" (reverse-i-search)`" then
  search-prompt place  search-text #search @ search-prompt +place
  s" ': " search-prompt +place  search-prompt count ed-prefix 2! ;
\ The line n back or older that holds the text becomes the line.
: find-from ( n -- )
  search-text #search @ rot search-history ?dup if
    search-failed off  dup search-at !  history-line drop >r  ( c-addr )
    search-at @ history-line ed-set  r> - ed-pos !
  else search-failed on then  show-search ;
: start-search ( -- )
  searching on  #search 0!  search-at 0!  search-failed off
  ed-text 1024 min dup #line-before-search ! line-before-search swap move  show-search ;
: end-search ( -- ) searching off  0 0 ed-prefix 2! ;
: cancel-search ( -- ) end-search  line-before-search #line-before-search @ ed-set ;
: search-older ( -- ) search-at @ 1+ find-from ;
: search-more ( c-addr u -- )   \ bytes added to the text
  dup #search @ + 64 > if 2drop exit then
  tuck search-text #search @ + swap move  #search +!  search-at @ 1 max find-from ;
: search-less ( -- )
  #search @ if search-text #search @ last-size negate #search +! then
  #search @ if 1 find-from else search-at 0! search-failed off show-search then ;

\ --- TAB completion ---
\ TAB completes the word before the cursor with a name that the search
\ order finds and that begins with it; TAB again replaces it by
\ the next such name.
2variable completing
variable complete-found
variable complete-skip
variable complete-index
variable completed      \ bytes the last completion inserted
variable last-was-tab
: (complete?) ( nt -- flag )
  dup name>string completing 2@ nip over u< 0= if 2drop drop true exit then
  completing 2@ nip min completing 2@ istr= 0= if drop true exit then
  complete-skip @ if -1 complete-skip +! drop true exit then
  complete-found ! false ;
: find-completion ( n -- nt | 0 )
  complete-skip ! complete-found 0!
  ['] (complete?) traverse-order complete-found @ ;
: word-start ( -- n ) ed-pos @ begin dup while ed-buf @ over + 1- c@ bl <> while 1- repeat then ;
: ed-complete ( -- )
  last-was-tab @ if
    completed @ negate ed-pos +!  completed @ ed-remove  1 complete-index +!
  else complete-index 0! then
  completed 0!
  word-start ed-buf @ over + ed-pos @ rot - completing 2!
  completing 2@ nip 0= if exit then
  complete-index @ find-completion ?dup 0= if
    complete-index @ 0= if exit then
    complete-index 0!  0 find-completion ?dup 0= if exit then
  then
  name>string completing 2@ nip /string
  dup 1+ ed-room? 0= if 2drop exit then
  dup 1+ completed !  ed-insert s"  " ed-insert ;

\ --- Keys ---
\ Escape sequences: ESC [ with numbers, separated by ';', and a final
\ character (the cursor keys, and Home, End, Delete as ESC [ n ~), ESC O and
\ a character (the cursor keys of a terminal in application mode), and
\ ESC and a letter for Alt.
\ The terminal stays in the keyboard mode from the first key of the line to
\ its end (the console's editing calls), so that keys typed while the line is
\ drawn are neither echoed by the terminal nor edited by it. EDIT-KEY also
\ says that the process was continued after a stop (-1) or the terminal
\ resized (-2); KEY? at the end puts the terminal's mode back.
: ed-byte ( -- char ) 1 console-key ;
: edit-key ( -- char | -1 | -2 ) 2 console-key ;
: leave-key-mode ( -- ) key? drop ;

variable csi-number    \ the first number of the sequence
variable csi-more      \ a second number came: a modifier, such as Ctrl
: csi-final ( -- char )
  csi-number 0!  csi-more off
  begin ed-byte dup [char] 0 [char] 9 1+ within over [char] ; = or while
    dup [char] ; = if drop csi-more on else
      csi-more @ if drop else [char] 0 - csi-number @ 10 * + csi-number ! then
    then
  repeat ;
: tilde-key ( n -- )
  case
    1 of ed-home endof  7 of ed-home endof
    4 of ed-end endof   8 of ed-end endof
    3 of ed-delete endof
  endcase ;
\ A cursor key; with a modifier (Ctrl, Alt) left and right go by words.
: cursor-key ( char -- )
  case
    [char] A of history-up endof
    [char] B of history-down endof
    [char] C of csi-more @ if ed-word-forward else ed-forward then endof
    [char] D of csi-more @ if ed-word-back else ed-backward then endof
    [char] H of ed-home endof
    [char] F of ed-end endof
  endcase ;
: alt-key ( char -- )
  case
    [char] b of ed-word-back endof     [char] B of ed-word-back endof
    [char] f of ed-word-forward endof  [char] F of ed-word-forward endof
    127 of ed-kill-word endof          8 of ed-kill-word endof
  endcase ;
: ed-escape ( -- )
  ed-byte case
    [char] [ of csi-final dup [char] ~ = if drop csi-number @ tilde-key else cursor-key then endof
    [char] O of csi-more off ed-byte cursor-key endof
    dup alt-key
  endcase ;

variable ed-state   \ 0 editing, 1 the line is done, 2 end of input
variable ed-quiet   \ the key needs no redraw

\ The bytes of a UTF-8 character after its first; a byte that continues no
\ sequence, or a sequence broken off, is dropped.
create char-bytes 4 allot
: char-rest ( char -- c-addr u true | false )
  dup char-bytes c!  dup $80 u< if drop char-bytes 1 true exit then
  lead-size dup 1 = if drop false exit then
  dup 1 ?do ed-byte dup char-bytes i + c! continuation? 0= if drop false unloop exit then loop
  char-bytes swap true ;

\ Typing at the end of the line just echoes. A full line takes no more:
\ the bell says so.
: ed-type ( c-addr u -- )
  dup ed-room? 0= if 2drop 7 emit ed-quiet on exit then
  ed-pos @ ed-len @ = ed-prefix 2@ nip 0= and if
    2dup ed-insert  2dup type  ed-at @ -rot advance ed-at !
    ed-start @ 0< 0= if ed-at @ ?next-row then  ed-quiet on
  else ed-insert then ;
: ed-char ( char -- ) char-rest if ed-type else ed-quiet on then ;

: ed-key ( char -- )
  case
    9 of ed-complete endof
    13 of 1 ed-state ! endof
    10 of 1 ed-state ! endof
    4 of ed-len @ if ed-delete else 2 ed-state ! then endof
    127 of ed-backspace endof
    8 of ed-backspace endof
    1 of ed-home endof
    5 of ed-end endof
    2 of ed-backward endof
    6 of ed-forward endof
    11 of ed-kill-end endof
    21 of ed-kill-start endof
    23 of ed-kill-word endof
    12 of ed-clear-screen endof
    18 of start-search endof
    27 of ed-escape endof
    3 of cr -28 throw endof   \ Ctrl-C while the terminal is raw
    dup bl < if ed-quiet on else dup ed-char then
  endcase ;

\ In the search the keys that make the text longer or shorter, or find an
\ older line, stay in it; others end it.
: search-key ( char -- )
  case
    18 of search-older endof
    7 of cancel-search endof
    127 of search-less endof
    8 of search-less endof
    13 of end-search ed-end ed-redraw 1 ed-state ! endof
    10 of end-search ed-end ed-redraw 1 ed-state ! endof
    3 of cr -28 throw endof
    dup bl < if end-search dup ed-key else dup char-rest if search-more then then
  endcase ;

: ed-event ( -1 | -2 -- ) -1 = if redraw-anew else ed-redraw then ;
: edit-keys ( -- )
  begin
    ed-quiet off  edit-key dup 0< if ed-event ed-quiet on else
      dup >r  searching @ if search-key else ed-key then
      r> 9 = last-was-tab !
    then
    ed-state @ 0= while
    ed-quiet @ 0= if ed-redraw then
  repeat ;

\ Reads a line on the terminal; false at Ctrl-D on an empty line. An
\ interrupt leaves it with the terminal in its own mode again.
: edit-line ( c-addr u1 -- u2 flag )
  ed-max ! ed-buf !  ed-len 0! ed-pos 0! history-at 0! ed-state 0!
  start-line  end-search  load-history
  ['] edit-keys catch  leave-key-mode  throw
  ed-state @ 2 = if cr 0 false exit then
  ed-pos @ ed-len @ <> if ed-end ed-redraw then space  end-line
  ed-text 2dup remember-line nip true ;
public
