\ Blocks: 1024-character blocks of the block file, kept in a few buffers in
\ memory. A buffer that is needed for another block goes to the block used
\ least recently; one that UPDATE marked is written back first, and at the
\ latest by SAVE-BUFFERS, FLUSH, another OPEN-BLOCKS, or the end of the
\ process (BYE, the end of the input, an error that ends a program).
\
\ The block file is "blocks.fb" in the current folder until OPEN-BLOCKS or
\ USE names another; it is opened when a block is first needed and made
\ when it does not exist. Block u lies at byte (u - 1) * 1024; a block
\ beyond the end of the file reads as blanks, and writing one extends the
\ file with blank blocks up to it.

1024 constant b/buf
internal
8 constant #buffers
public
2097152 constant max-block   \ its last byte still lies below 2 GiB

internal
0 cell +field buf-block       \ the block it holds, 0 for none
  cell +field buf-updated     \ true when UPDATE marked it
  cell +field buf-used        \ when it was used last
  b/buf +field buf-data
constant /buffer
#buffers /buffer * buffer: buffers
variable use-clock
variable current-buffer       \ the buffer of the last BLOCK or BUFFER
variable saved-at-exit        \ the end of the process has written them back

: buffer# ( i -- buffer ) /buffer * buffers + ;

\ The block file, by name (empty for the default), and its fileid once it
\ is open. The name lives in the dictionary, so that a saved program keeps it.
1024 constant /blocks-name
/blocks-name buffer: blocks-name
variable #blocks-name
variable blocks-fid
: blocks-file ( -- c-addr u )
  #blocks-name @ ?dup if blocks-name swap else s" blocks.fb" then ;
: no-such-file? ( ior -- flag ) -514 = ;
\ Read and write if possible, read only when the file allows no more.
: open-blocks-file ( -- fileid )
  blocks-fid @ ?dup if exit then
  blocks-file r/w bin open-file ?dup if
    no-such-file? if drop blocks-file r/w bin create-file
    else drop blocks-file r/o bin open-file then
    ?dup if nip blocks-file 255 min err-subject place throw then
  then dup blocks-fid ! ;

: block-position ( u -- ud ) 1- b/buf * 0 ;
: check-block ( u -- u ) dup 1 max-block 1+ within 0= if -35 throw then ;

\ Reading: what the file does not hold reads as blanks.
: read-block ( u buffer -- )
  dup buf-data b/buf blank
  swap block-position open-blocks-file reposition-file if -33 throw then
  buf-data b/buf blocks-fid @ read-file if -33 throw then drop ;

\ Writing a block past the end of the file first fills the gap with blanks.
b/buf buffer: blanks
: write-blanks ( u fileid -- )
  blanks b/buf blank
  >r begin dup while
    dup b/buf min blanks over r@ write-file if -34 throw then -
  repeat drop rdrop ;
: extend-to ( ud fileid -- )
  >r r@ file-size if -34 throw then    ( ud-pos ud-size )
  2over 2over 2swap du< if
    2dup r@ reposition-file if -34 throw then
    d- drop r@ write-blanks
  else 2drop 2drop then rdrop ;
\ Each block goes to the file at once: the next FILE-SIZE sees it, and a
\ process killed later loses nothing that was written back.
: write-block ( buffer -- )
  open-blocks-file >r
  dup buf-block @ block-position 2dup r@ extend-to
  r@ reposition-file if -34 throw then
  dup buf-data b/buf r@ write-file if -34 throw then
  r> flush-file if -34 throw then
  buf-updated off ;

: find-buffer ( u -- buffer | 0 )
  #buffers 0 do i buffer# buf-block @ over = if drop i buffer# unloop exit then loop
  drop 0 ;
\ The buffer used least recently, never the one of the block being loaded.
: lru-buffer ( -- buffer )
  0 -1  #buffers 0 do
    i buffer#  dup buf-block @ dup 0<> swap blk @ = and if drop else
      dup buf-used @ 2 pick u< if nip nip dup buf-used @ else drop then
    then
  loop drop ;
: touch ( buffer -- buffer )
  1 use-clock +!  use-clock @ over buf-used !  dup current-buffer ! ;
\ A free buffer: its block, if UPDATE'd, is written back first.
: free-buffer ( -- buffer )
  lru-buffer dup buf-updated @ if dup write-block then  dup buf-block 0! ;

public
: buffer ( u -- a-addr )
  check-block dup find-buffer ?dup if nip touch buf-data exit then
  free-buffer  dup buf-data b/buf blank  tuck buf-block !  touch buf-data ;
: block ( u -- a-addr )
  check-block dup find-buffer ?dup if nip touch buf-data exit then
  free-buffer  2dup read-block  tuck buf-block !  touch buf-data ;
: update ( -- ) current-buffer @ ?dup if buf-updated on then ;

: save-buffers ( -- )
  #buffers 0 do
    i buffer# dup buf-updated @ over buf-block @ 0<> and if write-block else drop then
  loop ;
: empty-buffers ( -- )
  #buffers 0 do i buffer# dup buf-block 0! dup buf-updated off buf-used 0! loop
  current-buffer 0! ;
: flush ( -- ) save-buffers empty-buffers ;

\ Another block file: the buffers of this one are written back and emptied.
: close-blocks ( -- )
  flush  blocks-fid @ ?dup if close-file drop then  blocks-fid 0! ;
: open-blocks ( c-addr u -- )
  dup /blocks-name > if -548 throw then   \ the host's "File name too long"
  close-blocks  dup #blocks-name !  blocks-name swap move
  open-blocks-file drop ;
internal
\ A saved program opens its block file again when it needs it.
: forget-blocks ( -- ) close-blocks  use-clock 0!  saved-at-exit off ;
public
: use ( "name" -- ) parse-name open-blocks ;

internal
\ Blocks as input: LOAD interprets one, REFILL moves on to the next.
: (block-text?) ( u -- c-addr u' true | false )
  dup 1 max-block 1+ within if block b/buf true else drop false then ;
' (block-text?) is block-text?

public
: load ( i*x u -- j*x )
  check-block
  source-addr @ >r  #source @ >r  >in @ >r  (source-id) @ >r  blk @ >r
  dup block b/buf #source ! source-addr !  blk !  >in 0!  -1 (source-id) !
  ['] interpret catch
  dup if record-error then
  r> blk !  r> (source-id) !  r> >in !  r> #source !  r> source-addr !
  reload-block throw ;
: thru ( i*x u1 u2 -- j*x ) 1+ swap ?do i load loop ;

variable scr
: list ( u -- )
  dup scr !  dup block swap
  ." Screen " (.) type cr
  16 0 do i 2 .r space  dup i 64 * + 64 -trailing type cr loop drop ;

internal
\ The end of the process writes back what UPDATE marked; if that fails,
\ the process does not end with success. Only once: when the report of a
\ failure fails itself, the process ends without trying again.
: save-at-exit ( n -- n' )
  saved-at-exit @ if exit then  saved-at-exit on
  ['] save-buffers catch ?dup if .error  ?dup 0= if 1 then then ;
' save-at-exit is before-exit

public
build-current environment-wordlist
: block true ;
: block-ext true ;
build-current forth-wordlist
