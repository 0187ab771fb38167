\ Files: access methods, WRITE-LINE, and including source files. The file
\ words themselves are primitives.

0 constant r/o
2 constant r/w
4 constant w/o
: bin ( fam1 -- fam2 ) 1 or ;

: write-line ( c-addr u fileid -- ior )
  dup >r write-file ?dup if rdrop exit then line-terminator r> write-file ;

\ Where an error was first seen, kept for the message after the input
\ source is gone.
variable err-recorded
2variable err-file
variable err-line
variable err-column
variable err-length
create err-text /line allot
variable #err-text

\ In a block the place is "block N", its 64-character line and the column.
create block-place 16 allot
: record-block-place ( u offset -- )
  1023 min 64 /mod  dup 1+ err-line !  64 * source drop + 64 err-text swap move  64 #err-text !
  err-column ! err-length !
  blk @ 0 <# #s s" block " holds #> dup block-place c! block-place 1+ swap move
  block-place count err-file 2! ;
: record-error ( -- )
  err-recorded @ if exit then
  word-pos 2@ swap source-addr @ -  ( u offset )
  dup 0< over #source @ > or if 2drop 1 >in @ then
  blk @ if record-block-place err-recorded on exit then
  source-name 2@ err-file 2!  line# @ err-line !
  err-column ! err-length !
  source /line min dup #err-text ! err-text swap move
  err-recorded on ;

: (include-lines) ( i*x -- j*x ) begin refill while interpret repeat ;

\ Includes the file with its input state (and the file name for messages)
\ kept on the return stack.
: (include) ( i*x fileid c-addr u -- j*x )
  source-name 2@ >r >r
  source-addr @ >r  #source @ >r  >in @ >r  (source-id) @ >r  blk @ >r
  line# @ >r  line-buffer @ >r  line-start 2@ >r >r
  source-name 2!  (source-id) !  line# 0!  #source 0!  >in 0!  blk 0!
  /line allocate throw line-buffer !
  ['] (include-lines) catch
  dup if record-error then
  line-buffer @ free drop  source-id close-file drop
  r> r> line-start 2!  r> line-buffer !  r> line# !
  r> blk !  r> (source-id) !  r> >in !  r> #source !  r> source-addr !
  r> r> source-name 2!
  reload-block throw ;

: include-file ( i*x fileid -- j*x ) source-name 2@ (include) ;

\ The names of the files included so far, for REQUIRED: a list of
\ allocated nodes (next, length, characters), never freed.
variable included-files
: remember-file ( c-addr u -- c-addr' u )
  dup 2 cells + allocate throw >r
  included-files @ r@ !  dup r@ cell+ !
  r@ 2 cells + swap dup >r move
  r> r@ included-files !  r> 2 cells + swap ;
: included? ( c-addr u -- flag )
  included-files @ begin ?dup while
    >r 2dup r@ 2 cells + r@ cell+ @ str= if 2drop rdrop true exit then r> @
  repeat 2drop false ;

\ A relative name that cannot be opened as it is is looked up next to the
\ file being included.
create path-buffer 512 allot
: dir-part ( c-addr u -- c-addr u' )
  begin dup while 2dup + 1- c@ [char] / <> while 1- repeat then ;
: beside-current ( c-addr u -- c-addr' u' )
  source-name 2@ dir-part dup 0= if 2drop exit then
  dup >r path-buffer swap move
  dup r@ + 511 > if rdrop exit then
  path-buffer r@ + swap dup >r move  path-buffer r> r> + ;
: failed-open ( c-addr u ior -- ) >r 255 min err-subject place r> throw ;
: open-source ( c-addr u -- c-addr' u' fileid )
  2dup r/o open-file ?dup 0= if exit then ( c-addr u fileid ior )
  nip  2 pick c@ [char] / =  source-id 0= or  source-id -1 = or if failed-open then
  >r 2dup beside-current 2dup r/o open-file if drop 2drop r> failed-open then
  rdrop >r 2nip r> ;

: included ( i*x c-addr u -- j*x )
  open-source >r remember-file r> -rot (include) ;
: include ( i*x "name" -- j*x ) parse-name included ;
: required ( i*x c-addr u -- j*x )
  open-source >r 2dup included? if 2drop r> close-file drop exit then
  remember-file r> -rot (include) ;
: require ( i*x "name" -- j*x ) parse-name required ;
