\ The command line and the boot code. Image arguments: FILE includes a file
\ (- the standard input), -e CODE evaluates CODE, in the order given; -h or
\ --help prints the usage;
\ --interactive (-I) starts the prompt after them. With neither a file nor -e
\ the interactive prompt starts. BYE ends with status 0, n (BYE) with status
\ n; an error that nothing catches ends a program with status 1.

variable argc
internal
variable argv
variable arg#
variable ran
variable stay   \ the prompt follows the arguments

public
: arg ( n -- c-addr u ) cells argv @ + @ zcount ;
: next-arg ( -- c-addr u ) 1 arg# +! arg# @ argc @ < if arg# @ arg else 0 0 then ;

internal
\ Messages name the program as it was started (morvak, morvak-ditc, a path).
: .program ( -- ) 0 arg etype ;

: .usage ( -- )
  s" Usage: " etype .program s\"  [engine options] [FILE | -e CODE]...\n" etype
  s\" System options, in the order given:\n" etype
  s\"   FILE                include the Forth source FILE\n" etype
  s\"   -                   include the standard input\n" etype
  s\"   -e CODE             evaluate CODE\n" etype
  s\"   -I, --interactive   start the prompt after the files and -e code\n" etype
  s\"   -h, --help          print this message and exit\n" etype
  s\" Without FILE or -e, the interactive prompt starts; BYE leaves it.\n" etype
  s\" n (BYE) ends the process with status n. Relative FILE names are looked\n" etype
  s\" for beside the including file, in the current directory, then in the\n" etype
  s\" search path (-p, MORVAKPATH).\n" etype ;

\ -e code reports its errors as -e:1:COLUMN.
: (interpret-arg) ( -- ) interpret ?closed ;
: interpret-arg ( -- ) ['] (interpret-arg) catch ?dup if record-error rethrow then ;
: evaluate-arg ( c-addr u -- )
  s" -e" source-name 2!  1 line# !  ['] interpret-arg execute-parsing ;

: option? ( c-addr u -- flag ) 1 > if c@ [char] - = else drop false then ;
: unknown-option ( c-addr u -- )
  .program s" : unknown option " etype etype
  s\" \nTry '" etype .program s\"  --help' for more information.\n" etype 2 (bye) ;

: do-option ( c-addr u -- )
  2dup s" -e" str= if 2drop next-arg dup 0= if
      .program s\" : -e needs an argument\n" etype 2 (bye) then
    evaluate-arg ran on exit then
  2dup s" -h" str= >r 2dup s" --help" str= r> or if 2drop .usage 0 (bye) then
  2dup s" -I" str= >r 2dup s" --interactive" str= r> or if 2drop stay on exit then
  unknown-option ;
\ "-" is the standard input, included as a file named stdin (and not closed).
: include-stdin ( -- ) stdin s" stdin" (include) ;
: do-arg ( c-addr u -- )
  2dup s" -" str= if 2drop include-stdin ran on exit then
  2dup option? if do-option exit then
  included ran on ;
: do-args ( -- )
  0 arg# ! begin next-arg dup while do-arg repeat 2drop ;

: .banner ( -- )
  ." Morvak " version-string type ." , a Forth system" cr
  ." Type BYE to leave, run " 0 arg type ."  --help for the options." cr ;

: start-prompt ( -- ) interactive? if ['] .banner greeting ! then quit ;

\ Runs the command line (saving a program hooks in here, kernel/save.fs).
defer run-args  ' do-args is run-args
\ With --interactive an error in the arguments is reported and the prompt
\ starts all the same.
: main ( -- )
  ['] run-args catch ?dup if stay @ 0= if rethrow then .error then
  ran @ stay @ 0= and if 0 (bye) then
  stay @ if quit then start-prompt ;
\ What the boot code runs: MAIN, or the word that a saved image starts with.
' main value start-word

\ The areas of BUFFER: lie past the image's end, in dictionary memory that the
\ file does not hold and the engine gives zeroed; HERE starts after them. A
\ dictionary too small for them (a -m size below what the system needs) gets
\ them from the heap instead: every constant that holds an address among
\ them moves with them, and HERE goes back to the image's end.
variable buffer-shift   \ from an area's place past the image to its place in the heap
: move-buffer ( nt -- )
  name>xt dup code-field@ docon-cf <> if drop exit then
  >body dup @ dup image-end here within 0= if 2drop exit then
  buffer-shift @ + swap ! ;
: buffers-to-heap ( -- )
  here image-end - dup allocate if
    .program s\" : no memory for the system's buffers\n" etype 1 (bye)
  then  dup rot erase  image-end - buffer-shift !
  ['] move-buffer each-header  image-end dp ! ;
: fit-buffers ( -- ) here dictionary-end u> if buffers-to-heap then ;

\ The end of a stack area, from the header cells of its base and its size.
: stack-end ( base-offset size-offset -- addr ) image-cell swap image-cell + ;

: boot ( c-addr u argv argc -- )
  argc ! argv ! search-path 2!  fit-buffers
  image-data-stack-base image-data-stack-size stack-end 4 - sp0 !
  \ The engine's guard catches an overflow inside a word; the check between
  \ words keeps a few cells in reserve.
  image-data-stack-base image-cell 64 + to sp-limit
  image-return-stack-base image-return-stack-size stack-end rp0 !
  image-fp-stack-base image-fp-stack-size stack-end fp0 !
  image-locals-stack-base image-locals-stack-size stack-end lp0 !
  sp0 @ sp!  handler 0!  seed-from-clock  0 output-column!  keeping-output 0!
  start-word catch ?dup if .error 1 (bye) then 0 (bye) ;

boot-entry boot
throw-entry throw-entry

8 1024 * 1024 * dictionary-size
16384 data-stack-size
8192 fp-stack-size
16384 return-stack-size
16384 locals-stack-size
public
