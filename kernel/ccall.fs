\ Calling C functions in shared libraries.
\
\   s" libm.so.6" open-lib constant libm
\   libm s" cos" c-function c-cos ( f -- f )
\   2e c-cos f.
\
\ The engine hands out no host addresses, so the system finds the C library's
\ own dlopen and dlsym itself: /proc/self/maps tells where libc.so.6 is mapped,
\ its ELF header leads to the dynamic section, and that to the dynamic symbol
\ table, its string table, the symbol versions and a hash table (GNU or SysV).

\ --- Reading the ELF image that the dynamic loader has mapped ---

: w@ ( addr -- u ) dup c@ swap 1+ c@ 8 lshift or ;

internal
variable libc-base    0 libc-base !
variable elf-bias
variable dyn-symtab   variable dyn-strtab   variable dyn-versym
variable dyn-gnuhash  variable dyn-hash

\ A line of /proc/self/maps looks like
\   f7c00000-f7c22000 r--p 00000000 08:01 1234   /usr/lib32/libc.so.6
\ and the mapping at file offset 0 begins with the ELF header.
256 buffer: maps-line
: ends-with? ( c-addr1 u1 c-addr2 u2 -- flag )
  rot 2dup u> if 2drop 2drop false exit then   ( c-addr1 c-addr2 u2 u1 )
  over - >r rot r> + -rot tuck compare 0= ;
: libc-line? ( c-addr u -- flag )
  2dup s" /libc.so.6" ends-with? >r  s"  00000000 " search nip nip r> and ;
: hex-prefix ( c-addr u -- u' )
  base @ >r hex  0 0 2swap >number 2drop drop  r> base ! ;
: find-libc ( -- addr | 0 )
  s" /proc/self/maps" r/o open-file if drop 0 exit then >r
  begin maps-line 255 r@ read-line 0= and while
    maps-line swap 2dup libc-line? if
      hex-prefix  r> close-file drop exit
    then 2drop
  repeat drop r> close-file drop 0 ;

\ Dynamic entries hold addresses that the loader may or may not have moved
\ by the load bias; a value below the mapping is still relative.
: dyn-address ( x -- addr ) dup libc-base @ u< if elf-bias @ + then ;

: scan-phdrs ( -- dynamic-vaddr )
  0  libc-base @ dup 28 + @ +  libc-base @ 44 + w@ 0 ?do   ( dyn phdr )
    dup @ 1 = if dup 4 + @ 0= if libc-base @ over 8 + @ - elf-bias ! then then
    dup @ 2 = if nip dup 8 + @ swap then
    libc-base @ 42 + w@ +
  loop drop ;

: scan-dynamic ( addr -- )
  begin dup @ while
    dup 2@ ( addr value tag ) case
      4 of dyn-address dyn-hash ! endof
      5 of dyn-address dyn-strtab ! endof
      6 of dyn-address dyn-symtab ! endof
      $6ffffef5 of dyn-address dyn-gnuhash ! endof
      $6ffffff0 of dyn-address dyn-versym ! endof
      nip
    endcase 2 cells +
  repeat drop ;

: open-libc ( -- flag )
  libc-base @ if true exit then
  0 dyn-symtab ! 0 dyn-strtab ! 0 dyn-versym ! 0 dyn-gnuhash ! 0 dyn-hash !
  find-libc dup libc-base ! 0= if false exit then
  \ "\x7fELF", class 1 (32-bit)
  libc-base @ @ $464c457f <>  libc-base @ 4 + c@ 1 <> or if 0 libc-base ! false exit then
  libc-base @ elf-bias !
  scan-phdrs ?dup 0= if 0 libc-base ! false exit then
  elf-bias @ + scan-dynamic
  dyn-symtab @ 0<> dyn-strtab @ 0<> and ;

\ --- Symbol lookup ---

: sym ( i -- a-addr ) 16 * dyn-symtab @ + ;
: sym-name ( i -- c-addr u ) sym @ dyn-strtab @ + zcount ;
\ Defined, and the default version of its name (a hidden version such as an
\ old dlopen@GLIBC_2.0 has bit 15 of its version index set).
: sym-usable? ( i -- flag )
  dup sym 14 + w@ 0= if drop false exit then
  dyn-versym @ ?dup if swap 2* + w@ $8000 and 0= else drop true then ;
: sym-match? ( c-addr u i -- flag )
  dup sym-usable? if sym-name compare 0= else drop 2drop false then ;

: gnu-hash ( c-addr u -- h ) 5381 -rot over + swap ?do 33 * i c@ + loop ;

variable gh-hash
: gh-buckets ( -- a-addr ) dyn-gnuhash @ dup 8 + @ cells + 16 + ;
: gh-chain ( i -- x )
  dyn-gnuhash @ 4 + @ -  cells  gh-buckets dyn-gnuhash @ @ cells + + @ ;
: gnu-lookup ( c-addr u -- i | 0 )
  2dup gnu-hash dup gh-hash !
  0 dyn-gnuhash @ @ um/mod drop cells gh-buckets + @   ( c-addr u i )
  dup 0= if nip nip exit then
  begin
    dup gh-chain  dup 1 or gh-hash @ 1 or = if
      >r >r 2dup r@ sym-match? if 2drop r> r> drop exit then r> r>
    then
    1 and if drop 2drop 0 exit then
    1+
  again ;

\ Without a GNU hash table, the SysV table's chain count is the number of
\ symbols; they are few enough to search one by one.
: sysv-lookup ( c-addr u -- i | 0 )
  dyn-hash @ 4 + @ 1 ?do
    2dup i sym-match? if 2drop i unloop exit then
  loop 2drop 0 ;

: libc-symbol ( c-addr u -- addr | 0 )
  dyn-gnuhash @ if gnu-lookup else dyn-hash @ if sysv-lookup else 2drop 0 then then
  dup if sym cell+ @ elf-bias @ + then ;

\ --- dlopen and dlsym ---

\ Host strings: NUL-terminated copies in a ring of four buffers, valid until
\ four more conversions have been made.
512 constant /c-string
4 /c-string * buffer: c-strings
variable c-string#  0 c-string# !
public
: >c-string ( c-addr u -- c-addr0 )
  dup /c-string 1- u> if -18 throw then
  c-string# @ 1+ 3 and dup c-string# !  /c-string * c-strings +   ( c-addr u buf )
  2dup + 0 swap c!  dup >r swap move r> ;

internal
variable dlopen-addr  0 dlopen-addr !
variable dlsym-addr   0 dlsym-addr !
: find-dl ( -- )
  dlopen-addr @ if exit then
  open-libc 0= abort" C library not found"
  s" dlopen" libc-symbol dlopen-addr !
  s" dlsym" libc-symbol dlsym-addr !
  dlopen-addr @ 0= dlsym-addr @ 0= or if
    0 dlopen-addr !  true abort" dlopen not found in the C library"
  then ;

\ A library is known by an entry of a table in the dictionary: its handle
\ from dlopen, then its name as a counted string. A saved image keeps the
\ names and forgets the handles (they belong to the process that opened the
\ library), and opens each library again the first time it is used.
2 constant rtld-now
16 constant max-libs
64 constant /lib-entry
max-libs /lib-entry * buffer: lib-table
variable #libs  0 #libs !
: lib-entry ( i -- lib ) /lib-entry * lib-table + ;
: lib-name ( lib -- c-addr u ) cell+ count ;
: dlopen-name ( c-addr u -- handle | 0 ) find-dl >c-string rtld-now dlopen-addr @ call2 ;
: lib-handle ( lib -- handle | 0 )
  dup @ ?dup if nip exit then  dup lib-name dlopen-name  dup rot ! ;
: lib-named ( c-addr u -- lib | 0 )
  #libs @ 0 ?do 2dup i lib-entry lib-name str= if 2drop i lib-entry unloop exit then loop
  2drop 0 ;
: new-lib ( handle c-addr u -- lib )
  #libs @ max-libs = abort" too many C libraries"
  dup /lib-entry 5 - u> abort" C library name too long"
  #libs @ lib-entry >r  rot r@ !  r@ cell+ place  1 #libs +!  r> ;
public
: open-lib ( c-addr u -- lib | 0 )
  2dup lib-named ?dup if nip nip dup lib-handle 0= if drop 0 then exit then
  2dup dlopen-name ?dup 0= if 2drop 0 exit then  -rot new-lib ;
: lib-sym ( lib c-addr u -- addr | 0 )
  rot lib-handle dup 0= if nip nip exit then
  -rot find-dl >c-string dlsym-addr @ call2 ;

\ --- Calling with a signature ---

internal
\ Argument kinds: n or a (one cell), d (a double cell, low cell first), f (a
\ float, passed as a C double in two cells); result n, a, f, or none.
0 constant arg-cell  1 constant arg-double  2 constant arg-float  3 constant res-none
: sig-kind ( c-addr u -- kind | -1 )
  1 <> if drop -1 exit then
  c@ 32 or case
    [char] n of arg-cell endof  [char] a of arg-cell endof
    [char] d of arg-double endof  [char] f of arg-float endof
    drop -1 0
  endcase ;

: kind-cells ( kind -- u ) arg-cell = if 1 else 2 then ;

20 constant max-c-cells
create c-args  max-c-cells cells allot
variable c-pos   variable c-kind   variable c-result
create fsplit 8 allot
: arg! ( x -- ) -1 c-pos +!  c-pos @ cells c-args + ! ;

\ A C word's body: address (0 until it is looked up), cell count, result
\ kind, argument count, library, the C word defined before it, the name's
\ address, then one byte per argument kind and the name as a counted string.
: body>kinds ( body -- c-addr ) 7 cells + ;
: body>lib ( body -- a-addr ) 4 cells + ;
: body>link ( body -- a-addr ) 5 cells + ;
: body>name ( body -- a-addr ) 6 cells + ;
variable c-words  0 c-words !   \ the newest C word's body
create c-missing 96 allot
: c-not-found ( c-addr u -- )
  s" C function not found: " dup >r c-missing swap move
  63 min tuck c-missing r@ + swap move  r> +  c-missing swap abort-msg 2!  -2 throw ;
\ The function's address, looked up again in a process that has none yet.
: c-address ( body -- addr )
  dup @ ?dup if nip exit then
  dup body>lib @ over body>name @ count lib-sym
  dup 0= if drop body>name @ count c-not-found then
  tuck swap ! ;

\ Takes one argument of the given kind off the Forth stacks into c-args,
\ filling c-args from the end, as the last argument is on top.
: gather-one ( x | x1 x2 | -- kind -- ) ( F: r | -- )
  case
    arg-cell of arg! endof
    arg-double of arg! arg! endof
    arg-float of fsplit f!  fsplit cell+ @ arg!  fsplit @ arg! endof
  endcase ;
: gather ( i*x body -- ) ( F: j*r -- )
  dup cell+ @ c-pos !
  dup 3 cells + @ dup >r swap body>kinds + c-kind !
  r> 0 ?do  -1 c-kind +!  c-kind @ c@ gather-one  loop ;

\ More than six cells go through CALL20: the unused trailing arguments are
\ zeros, which a C function that takes fewer never reads.
: push-args ( u -- x1 ... xu | x1 ... x20 )
  dup >r 0 ?do c-args i cells + @ loop
  r> dup 6 > if max-c-cells swap - 0 ?do 0 loop else drop then ;
: call-cells ( x1 ... xu addr u -- x )
  case 0 of call0 endof 1 of call1 endof 2 of call2 endof 3 of call3 endof
    4 of call4 endof 5 of call5 endof 6 of call6 endof
    drop call20 0
  endcase ;
: fcall-cells ( x1 ... xu addr u -- ) ( F: -- r )
  case 0 of fcall0 endof 1 of fcall1 endof 2 of fcall2 endof 3 of fcall3 endof
    4 of fcall4 endof 5 of fcall5 endof 6 of fcall6 endof
    drop fcall20 0
  endcase ;

: call-c ( i*x body -- j*x )
  dup 2 cells + @ c-result !
  dup >r gather
  r@ cell+ @ push-args  r@ c-address r> cell+ @
  c-result @ arg-float = if fcall-cells exit then
  call-cells  c-result @ res-none = if drop then ;

variable sig-cells   variable sig-args
public
: c-function ( lib c-addr u "name" "signature" -- )
  \ signature: ( kinds -- [kind] ), e.g. ( a n -- n ) or ( f -- f )
  2>r dup 2r@ lib-sym dup 0= abort" C function not found"
  create ,  here 0 , 0 , 0 ,  swap ,  c-words @ ,  0 ,   ( name slots )
  dup cell - c-words !
  0 sig-cells !  0 sig-args !
  next-name s" (" compare abort" C signature must start with ("
  begin next-name 2dup s" --" compare while
    sig-kind dup 0< abort" unknown C argument kind"
    dup c,  kind-cells sig-cells +!  1 sig-args +!
  repeat 2drop
  next-name 2dup s" )" compare if
    sig-kind dup 0< over arg-double = or abort" unknown C result kind"
    next-name s" )" compare abort" C signature must end with )"
  else 2drop res-none then
  over cell+ !  sig-args @ over 2 cells + !
  sig-cells @ dup max-c-cells > abort" too many C arguments"  swap !
  here 2r> dup c, mem, align  c-words @ body>name !
  does> call-c ;

internal
\ Drops every host address that the C-call words hold: the handles of the
\ libraries, the functions' addresses, where the C library lies. They are
\ found again when next needed.
: forget-c-addresses ( -- )
  #libs @ 0 ?do 0 i lib-entry ! loop
  c-words @ begin ?dup while 0 over ! body>link @ repeat
  0 libc-base !  0 dlopen-addr !  0 dlsym-addr !  0 elf-bias !  0 gh-hash !
  0 dyn-symtab ! 0 dyn-strtab ! 0 dyn-versym ! 0 dyn-gnuhash ! 0 dyn-hash !
  maps-line 256 erase  c-args max-c-cells cells erase  fsplit 8 erase
  0 c-pos !  0 c-kind !  0 c-result ! ;
public
