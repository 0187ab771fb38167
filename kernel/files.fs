\ Files: access methods, WRITE-LINE, and including source files. The file
\ words themselves are primitives.

0 constant r/o
2 constant r/w
4 constant w/o
: bin ( fam1 -- fam2 ) 1 or ;

internal
\ A line that fits the buffer goes out with its terminator in one write, so
\ that an interrupt never leaves a line in the file without its end.
256 constant /line-out
create line-out /line-out allot
public
: write-line ( c-addr u fileid -- ior )
  over /line-out u< if
    >r tuck line-out swap move  10 over line-out + c!  line-out swap 1+ r> write-file exit
  then
  dup >r write-file ?dup if rdrop exit then line-terminator r> write-file ;

internal
\ Where an error was first seen, kept for the message after the input
\ source is gone.
variable err-recorded
2variable err-file
variable err-line
variable err-column
variable err-length
/line buffer: err-text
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

: (include-lines) ( i*x -- j*x ) begin refill while interpret repeat ?closed ;

\ Including needs some return stack before its catch frame stands. With less
\ left, -5 comes before the file is opened (or, for INCLUDE-FILE, with the
\ file closed), so that an overflow never leaves a file open.
: include-room ( -- u ) rp@ [ image-return-stack-base ] literal image-cell - ;
: ?include-room ( -- ) include-room 2048 u< if -5 throw then ;

\ Includes the file with its input state (and the file name for messages)
\ kept on the return stack.
\ The standard input, included as a file, stays open: the descriptor would
\ otherwise go to the next file opened, and KEY would read that file.
: close-source ( fileid -- ) dup stdin = if drop else close-file drop then ;
: (include) ( i*x fileid c-addr u -- j*x )
  include-room 1024 u< if 2drop close-source -5 throw then
  source-name 2@ >r >r
  source-addr @ >r  #source @ >r  >in @ >r  (source-id) @ >r  blk @ >r
  line# @ >r  line-buffer @ >r  line-capacity @ >r  line-start 2@ >r >r
  source-name 2!  (source-id) !  line# 0!  #source 0!  >in 0!  blk 0!
  line-buffer 0!  line-capacity 0!
  ['] (include-lines) catch
  dup if record-error then
  line-buffer @ free drop  source-id close-source
  r> r> line-start 2!  r> line-capacity !  r> line-buffer !  r> line# !
  r> blk !  r> (source-id) !  r> >in !  r> #source !  r> source-addr !
  r> r> source-name 2!
  reload-block rethrow ;

public
: include-file ( i*x fileid -- j*x ) source-name 2@ (include) ;

internal
\ The files included so far, by their real names, for REQUIRED: a list of
\ allocated nodes (next, length, characters), never freed.
variable included-files
\ A copy of the name in a new node at the head of the list.
: add-node ( c-addr u list -- c-addr' u )
  >r dup 2 cells + allocate throw
  r@ @ over !  2dup cell+ !  dup r> !
  2 cells + swap 2dup 2>r move 2r> ;
: remember-file ( c-addr u -- c-addr' u ) included-files add-node ;
: included? ( c-addr u -- flag )
  included-files @ begin ?dup while
    >r 2dup r@ 2 cells + r@ cell+ @ str= if 2drop rdrop true exit then r> @
  repeat 2drop false ;
\ The real name of a file (absolute, links resolved), so that two names of one
\ file count as one; the name itself where the host cannot tell.
: (as-given) ( c-addr u -- c-addr u ) ;
defer real-name ( c-addr u -- c-addr' u' )
' (as-given) is real-name
\ INCLUDED only notes the name it opened; REQUIRED, the word that compares,
\ first turns the noted names into real names. A program that includes files
\ without REQUIRE thus never looks for the host's realpath. The current
\ directory does not change under the system, so a relative name resolves
\ later as it would have at once.
variable unresolved-files
: resolve-files ( -- )
  unresolved-files @ begin ?dup while
    dup cell+ @ over 2 cells + swap real-name remember-file 2drop
    dup @ swap free drop
  repeat unresolved-files 0! ;
\ A copy that lives as long as the system, for the name of an included file.
: save-string ( c-addr u -- c-addr' u )
  dup allocate throw >r tuck r@ swap move r> swap ;

\ The search path for sources and the image (-p, MORVAKPATH): the boot
\ arguments' copy, its elements separated by zero bytes.
2variable search-path

\ A relative name is looked for beside the file being included, then as it
\ is (in the current directory), then in each directory of the search path.
\ The buffer holds the longest path the host opens.
4096 constant /path
/path buffer: path-buffer
: dir-part ( c-addr u -- c-addr u' )
  begin dup while 2dup + 1- c@ [char] / <> while 1- repeat then ;
\ dir/name in path-buffer; an empty string when it does not fit.
: join-path ( c-addr1 u1 c-addr2 u2 -- c-addr3 u3 )
  2 pick over + 1+ /path > if 2drop 2drop path-buffer 0 exit then
  2swap dup >r path-buffer swap move
  r@ if path-buffer r@ + 1- c@ [char] / <> if [char] / path-buffer r@ + c! r> 1+ >r then then
  path-buffer r@ + swap dup >r move  path-buffer r> r> + ;
: relative? ( c-addr u -- flag )
  if c@ dup [char] / <> swap [char] ~ <> and else drop false then ;
: open? ( c-addr u -- c-addr u fileid true | c-addr u false )
  2dup r/o open-file if drop false else true then ;
\ Tries dir/name; on success the joined name replaces the name.
: open-joined ( c-addr u dir u' -- c-addr u false | c-addr' u' fileid true )
  dup 0= if 2drop false exit then
  2over join-path dup 0= if 2drop false exit then
  open? if >r 2nip r> true else 2drop false then ;
: open-beside ( c-addr u -- c-addr u false | c-addr' u' fileid true )
  file-input? 0= if false exit then  source-name 2@ dir-part open-joined ;
: open-in-path ( c-addr u -- c-addr u false | c-addr' u' fileid true )
  search-path 2@ begin dup while          ( c-addr u path u )
    2dup 0 scan 2>r  r@ -                 ( c-addr u dir u' ) ( R: rest u )
    2over 2swap open-joined if >r 2nip r> 2r> 2drop true exit then 2drop
    2r> dup if 1 /string then
  repeat 2drop false ;
: failed-open ( c-addr u ior -- ) >r 255 min err-subject place r> throw ;
: open-source ( c-addr u -- c-addr' u' fileid )
  2dup relative? if open-beside if exit then then
  2dup r/o open-file ?dup 0= if exit then   ( c-addr u fileid ior )
  nip >r  2dup relative? if open-in-path if rdrop exit then then
  r> failed-open ;

: include-opened ( i*x c-addr u fileid -- j*x ) >r save-string r> -rot (include) ;
public
: included ( i*x c-addr u -- j*x )
  ?include-room  open-source >r 2dup unresolved-files add-node 2drop r> include-opened ;
: include ( i*x "name" -- j*x ) parse-name included ;
: required ( i*x c-addr u -- j*x )
  ?include-room  open-source >r resolve-files 2dup real-name 2dup included? if 2drop 2drop r> close-file drop exit then
  remember-file 2drop r> include-opened ;
: require ( i*x "name" -- j*x ) parse-name required ;
