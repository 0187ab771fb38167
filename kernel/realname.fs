\ The real names of files (absolute, links resolved) for REQUIRED, from the
\ host's realpath, which ccall.fs finds in the C library.

internal
variable realpath-addr   0 realpath-addr !
4096 buffer: real-buffer
: find-realpath ( -- addr | 0 )
  realpath-addr @ ?dup if exit then
  open-libc if s" realpath" libc-symbol dup realpath-addr ! else 0 then ;
: host-real-name ( c-addr u -- c-addr' u' )
  dup /c-string 1- u> if exit then
  find-realpath ?dup 0= if exit then >r
  2dup >c-string real-buffer r> call2 ?dup if nip nip zcount then ;
' host-real-name is real-name
\ A saved program finds realpath again in its own process.
: forget-realpath ( -- ) 0 realpath-addr !  real-buffer 4096 erase ;
public
