\ Saving a loaded program. `morvak-image save` loads the program three times,
\ the image lying elsewhere in the later runs, and each run ends in
\ (SAVE-SESSION), which writes the dictionary to a dump file. The tool
\ compares the first dump with each of the others: a cell that holds an
\ address in the image holds it moved with the image in a later run, so it
\ can be made relocatable.
\ Before the dump the system forgets what belongs to this process alone (its
\ arguments and stacks, the input being read, error reports, scratch areas,
\ the host addresses of the C calls), and moves what it keeps in allocated
\ memory into the dictionary.

internal
\ Copies u bytes to the end of the dictionary.
: copy-to-dictionary ( addr u -- addr' ) align here >r mem, r> ;

\ Replaces every node of a list (link in its first cell) by a copy in the
\ dictionary; xt gives the size of a node.
: keep-nodes ( a-addr xt -- )   \ xt: ( node -- u )
  >r begin dup @ ?dup while  dup r@ execute copy-to-dictionary  dup rot !  repeat drop rdrop ;

: included-node-size ( node -- u ) cell+ @ 2 cells + ;
: substitution-size ( node -- u ) sub-name nip 3 cells + 1+ ;
: keep-substitution-texts ( -- )
  substitutions @ begin ?dup while
    dup sub-text dup 2@ tuck copy-to-dictionary swap rot 2!  @
  repeat ;

\ The kernel's allocated lists: the files included, the REPLACES texts.
: keep-allocated ( -- )
  resolve-files included-files ['] included-node-size keep-nodes
  substitutions ['] substitution-size keep-nodes  keep-substitution-texts ;

\ The boot code sets these again: arguments, search path, stack bases.
: forget-process ( -- )
  argc 0!  argv 0!  0 0 search-path 2!  arg# 0!  ran off  stay off  handler 0!
  1 terminal-input !  greeting 0!  signal-detail 0!  0 seed
  sp0 0!  rp0 0!  fp0 0!  lp0 0!  0 to sp-limit ;

\ The input source is the command line's text, which is gone.
: forget-input ( -- )
  source-addr 0!  #source 0!  >in 0!  (source-id) 0!  line# 0!
  0 0 source-name 2!  line-buffer 0!  line-capacity 0!  0 0 line-start 2!  0 0 word-pos 2! ;

: forget-errors ( -- )
  err-recorded off  0 0 err-file 2!  err-line 0!  err-column 0!  err-length 0!
  err-text /line erase  #err-text 0!  err-word 34 erase  err-subject 258 erase
  0 0 abort-msg 2!  reporting off ;

\ Areas that hold only what was last formatted or parsed.
: forget-scratch ( -- )
  hold-area 130 erase  hld 0!  word-buffer 258 erase  tib /tib erase
  c-missing 96 erase ;

\ The dump: sixteen cells that tell the tool how to read it, then the
\ dictionary from the image header up to HERE.
create dump-header 16 cells allot
create does-probe 2 cells allot
: dump! ( x i -- ) cells dump-header + ! ;
: does-cf ( -- x )
  0 does-probe does-field!  does-probe code-field@  does-probe 2 cells erase ;
: fill-dump-header ( -- )
  dump-header 16 cells erase
  $444b564d 0 dump!   \ "MVKD"
  threading-scheme 1 dump!  image-base 2 dump!  here 3 dump!
  ['] noop 4 dump!  voc-link @ 5 dump!
  docol-cf 6 dump!  docon-cf 7 dump!  dovar-cf 8 dump!  douser-cf 9 dump!
  dodefer-cf 10 dump!  dofield-cf 11 dump!  does-cf 12 dump! ;

: dump-failed ( -- ) .program s\" : cannot write the dump of the program\n" etype 1 (bye) ;
: dump-write ( c-addr u fileid -- ) write-file if dump-failed then ;

\ Writes the dump to the file c-addr u and ends the process. With an xt, the
\ saved image starts with that word instead of the command line.
: (save-session) ( xt|0 c-addr u -- )
  w/o bin create-file if drop dump-failed then >r
  ?dup if to start-word then
  keep-allocated forget-process forget-input forget-errors forget-scratch
  forget-c-addresses forget-blocks forget-realpath
  fill-dump-header  dump-header 16 cells r@ dump-write  dump-header 16 cells erase
  image-base here over - r@ dump-write
  r> close-file if dump-failed then  0 (bye) ;

\ morvak-image save asks for the dump through the environment, so that the
\ program sees the command line that `morvak FILE...` gives it: the dump's
\ name, and the word to start with. The name is taken before the program
\ loads and blanked, so that commands the program runs save nothing.
variable save-request    0 save-request !   \ an allocated copy of the name
variable #save-request   0 #save-request !
: take-save-request ( -- )
  s" MORVAK_SAVE_SESSION" getenv dup 0= if 2drop exit then
  over >r  dup #save-request !  dup allocate throw dup save-request !  swap move
  0 r> c! ;
: requested-entry ( -- xt | 0 )
  s" MORVAK_SAVE_ENTRY" getenv dup 0= if 2drop 0 exit then
  2dup find-name ?dup if nip nip name>xt else undefined then ;
: save-if-requested ( -- )
  save-request @ 0= if exit then
  requested-entry  save-request @ #save-request @  save-request 0!  #save-request 0!
  (save-session) ;
\ In the later runs the host hands out its memory elsewhere: a block of each
\ size class and two large ones go first and are never freed, so that the
\ address of a block, a file or a library opened later differs between the
\ runs even where the host does not place them at random.
: displace-host-memory ( -- )
  s" MORVAK_SAVE_DISPLACE" getenv nip 0= if exit then
  1024 16 do i allocate throw drop 16 +loop
  20 11 do 1 i lshift allocate throw drop loop ;
: run-args-saving ( -- ) take-save-request displace-host-memory do-args save-if-requested ;
' run-args-saving is run-args

public
\ A session cannot save itself: only two runs of the same program tell the
\ cells that hold image addresses from the others (see README).
: save-system ( c-addr u -- )
  s\" SAVE-SYSTEM: to save a program, load it with the image tool:\n" etype
  s"   morvak-image save -o " etype etype
  s\"  [--entry WORD] [--script] FILE...\n" etype  -21 throw ;
