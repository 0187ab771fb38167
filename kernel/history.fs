\ The history of the lines typed at the terminal: the last 100 in a ring of
\ 256-byte slots, kept between sessions in ~/.morvak_history (appended to
\ as lines are typed, cut back to the last 100 when it is read).

internal
100 constant #history
#history 256 * buffer: history
variable history-count   \ lines stored so far
: history-slot ( n -- addr ) #history mod 256 * history + ;
: #remembered ( -- n ) history-count @ #history min ;
\ The line n back (1 the newest); n from 1 to #REMEMBERED.
: history-line ( n -- c-addr u ) history-count @ swap - history-slot count ;

\ A line too long for a slot is not kept: recalled, it would come back cut.
\ Neither is a line that repeats the one before.
: keep-line? ( c-addr u -- flag )
  dup 0= over 255 > or if 2drop false exit then
  history-count @ if 1 history-line str= 0= else 2drop true then ;
: store-line ( c-addr u -- )
  history-count @ history-slot 2dup c! 1+ swap move  1 history-count +! ;

\ The file: $HOME/.morvak_history, none without HOME.
256 buffer: history-file-name
: history-file ( -- c-addr u true | false )
  s" HOME" getenv dup 0= if 2drop false exit then
  dup 240 > if 2drop false exit then
  history-file-name place  s" /.morvak_history" history-file-name +place
  history-file-name count true ;

\ Lines typed at the prompt may hold secrets: a new history file is made
\ for its owner alone (the host's owner-only bit of CREATE-FILE, mode 0600).
: create-private ( c-addr u fam -- fileid ior ) 8 or create-file ;

\ Writes the remembered lines, oldest first, over the file.
variable history-fileid
: rewrite-history ( -- )
  history-file 0= if exit then  w/o create-private if drop exit then history-fileid !
  1 #remembered ?do i history-line history-fileid @ write-line drop -1 +loop
  history-fileid @ close-file drop ;
: open-history-for-append ( -- fileid true | false )
  history-file 0= if false exit then
  2dup r/w open-file if drop w/o create-private if drop false exit then true exit then
  nip nip true ;
: append-history ( c-addr u -- )
  open-history-for-append 0= if 2drop exit then >r
  r@ file-size 0= if r@ reposition-file drop else 2drop then
  r@ write-line drop  r> close-file drop ;

\ Read once, at the first line edited.
variable history-loaded
256 buffer: history-read-buffer
: load-history ( -- )
  history-loaded @ if exit then  history-loaded on
  history-file 0= if exit then  r/o open-file if drop exit then >r
  0 begin history-read-buffer 255 r@ read-line 0= and while
    history-read-buffer swap 2dup keep-line? if store-line else 2drop then 1+
  repeat drop  r> close-file drop
  #history > if rewrite-history then ;

: remember-line ( c-addr u -- )
  2dup keep-line? 0= if 2drop exit then  2dup store-line append-history ;

\ The newest remembered line, from n back on, that holds the text: how many
\ lines back it is and where the text starts in it, or 0.
: search-history ( c-addr u n -- c-addr' n' | 0 )
  begin dup #remembered u> 0= while
    >r 2dup r@ history-line 2swap search if 2nip drop r> exit then
    2drop r> 1+
  repeat drop 2drop 0 ;
public
