\ Error messages: FILE:LINE:COLUMN: and the text, then the line with the
\ offending word marked (for errors in files); the name of an undefined
\ word; the host's text for host errors.

internal
: .error-text ( n -- )
  dup -2 = abort-msg @ 0<> and if drop abort-msg 2@ etype exit then
  dup -512 < err-subject c@ 0<> and if err-subject count etype s" : " etype then
  dup error-text dup if etype else 2drop s" Exception " etype dup e. then
  dup -13 = swap -14 = or if s" : " etype err-word count etype then ;

: .marker ( -- )
  err-text err-column @ #err-text @ min bounds ?do
    i c@ 9 = if 9 else bl then eemit
  loop
  err-length @ 1 max 0 do [char] ^ eemit loop ;

: .location ( -- )
  err-file 2@ etype [char] : eemit err-line @ e. [char] : eemit
  err-column @ 1+ e. s" : " etype ;

\ Forgets the error once it is reported (or needs no report).
: error-reported ( -- )
  err-recorded off  0 err-subject c!  signal-detail 0!  0 0 abort-msg 2! ;
public
\ -56 (QUIT) has no message.
: .error ( n -- )
  dup -56 = if drop error-reported exit then
  err-recorded @ if .location then
  .error-text ecr
  err-recorded @ if err-text #err-text @ etype ecr .marker ecr then
  error-reported ;
internal
\ A report that fails itself (the standard output is a closed pipe, say)
\ ends the process at once instead of reporting again, after BEFORE-EXIT.
variable reporting
\ The error may come from the throw entry, whose stacks hold a few cells, so
\ the report runs on the system's own stacks (once the boot code has set them).
: (uncaught) ( n -- )
  rp0 @ ?dup if rp! then  sp0 @ ?dup if swap >r sp! r> then
  reporting @ if 1 before-exit halt then  reporting on  .error 1 (bye) ;
' (uncaught) is uncaught
public
