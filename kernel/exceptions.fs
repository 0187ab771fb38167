\ CATCH and THROW. The innermost catch frame lives on the return stack and
\ HANDLER points at it, in memory, so that the throw entry (which the engine
\ enters after a signal, with no registers left) can resume from it as THROW.
\ A frame holds, from the top: the previous handler, lp, fp, sp.

internal
variable handler
2variable abort-msg
defer uncaught ( n -- )   \ no catch frame at all: report and end

public
: catch ( i*x xt -- j*x 0 | i*x n )
  sp@ >r  fp@ >r  lp@ >r  handler @ >r
  rp@ handler !
  execute
  r> handler !  rdrop rdrop rdrop  0 ;

internal
\ The host's detail of the signal being thrown (see the throw entry below).
variable signal-detail

\ RETHROW passes an error on (after a CATCH that cleans up), THROW raises a
\ new one, which has no signal detail.
: rethrow ( k*x n -- k*x | i*x n )
  ?dup if
    handler @ ?dup 0= if uncaught then
    rp!  r> handler !  r> lp!  r> fp!
    r> swap >r sp! drop r>
  then ;
public
: throw ( k*x n -- k*x | i*x n ) dup if signal-detail 0! then rethrow ;

: abort ( i*x -- ) -1 throw ;
internal
: (abort") ( i*x flag c-addr u -- | i*x ) rot if abort-msg 2! -2 throw then 2drop ;

' throw is early-throw

\ The engine's throw entry: a signal became the throw code n, and the cell
\ below it holds the host's detail of the signal (its si_code, or 0). The
\ detail stays until the error is reported or a new one is thrown.
: throw-entry ( detail n -- ) swap signal-detail ! rethrow ;
1 constant fpe-intdiv   \ the host's si_code of a division by zero
2 constant fpe-intovf   \ ... and of a quotient that does not fit

public
\ The texts of the standard throw codes.
: throw-text ( n -- c-addr u )
  case
    -1 of s" Aborted" endof
    -2 of s" Aborted" endof   \ thrown without the text of an ABORT"
    -3 of s" Stack overflow" endof
    -4 of s" Stack underflow" endof
    -5 of s" Return stack overflow" endof
    -6 of s" Return stack underflow" endof
    -7 of s" Do-loops nested too deeply during execution" endof
    -8 of s" Dictionary overflow" endof
    -9 of s" Invalid memory address" endof
    -10 of s" Division by zero" endof
    -11 of s" Result out of range" endof
    -12 of s" Argument type mismatch" endof
    -13 of s" Undefined word" endof
    -14 of s" Interpreting a compile-only word" endof
    -15 of s" Invalid FORGET" endof
    -16 of s" Attempt to use zero-length string as a name" endof
    -17 of s" Pictured numeric output string overflow" endof
    -18 of s" Parsed string overflow" endof
    -19 of s" Definition name too long" endof
    -20 of s" Write to a read-only location" endof
    -21 of s" Unsupported operation" endof
    -22 of s" Control structure mismatch" endof
    -23 of s" Address alignment exception" endof
    -24 of s" Invalid numeric argument" endof
    -25 of s" Return stack imbalance" endof
    -26 of s" Loop parameters unavailable" endof
    -27 of s" Invalid recursion" endof
    -28 of s" User interrupt" endof
    -29 of s" Compiler nesting" endof
    -30 of s" Obsolescent feature" endof
    -31 of s" >BODY used on non-CREATEd definition" endof
    -32 of s" Invalid name argument" endof
    -33 of s" Block read exception" endof
    -34 of s" Block write exception" endof
    -35 of s" Invalid block number" endof
    -36 of s" Invalid file position" endof
    -37 of s" File I/O exception" endof
    -38 of s" Non-existent file" endof
    -39 of s" Unexpected end of file" endof
    -40 of s" Invalid BASE for floating point conversion" endof
    -41 of s" Loss of precision" endof
    -42 of s" Floating-point divide by zero" endof
    -43 of s" Floating-point result out of range" endof
    -44 of s" Floating-point stack overflow" endof
    -45 of s" Floating-point stack underflow" endof
    -46 of s" Floating-point invalid argument" endof
    -47 of s" Compilation word list deleted" endof
    -48 of s" Invalid POSTPONE" endof
    -49 of s" Search-order overflow" endof
    -50 of s" Search-order underflow" endof
    -51 of s" Compilation word list changed" endof
    -52 of s" Control-flow stack overflow" endof
    -53 of s" Exception stack overflow" endof
    -54 of s" Floating-point underflow" endof
    -55 of s" Floating-point unidentified fault" endof
    -57 of s" Exception in sending or receiving a character" endof
    -58 of s" [IF], [ELSE], or [THEN] exception" endof
    -59 of s" ALLOCATE" endof
    -60 of s" FREE" endof
    -61 of s" RESIZE" endof
    -62 of s" CLOSE-FILE" endof
    -63 of s" CREATE-FILE" endof
    -64 of s" DELETE-FILE" endof
    -65 of s" FILE-POSITION" endof
    -66 of s" FILE-SIZE" endof
    -67 of s" FILE-STATUS" endof
    -68 of s" FLUSH-FILE" endof
    -69 of s" OPEN-FILE" endof
    -70 of s" READ-FILE" endof
    -71 of s" READ-LINE" endof
    -72 of s" RENAME-FILE" endof
    -73 of s" REPOSITION-FILE" endof
    -74 of s" RESIZE-FILE" endof
    -75 of s" WRITE-FILE" endof
    -76 of s" WRITE-LINE" endof
    -77 of s" Malformed xchar" endof
    -78 of s" SUBSTITUTE" endof
    -79 of s" REPLACES" endof
    >r 0 0 r>
  endcase ;

internal
\ Host errors come as -512 - errno, signals without a code of their own as
\ -256 - signal number (1 to 64). Other codes have no text (0 0); neither has
\ an error number that the host does not know.
: host-error-text ( errno -- c-addr u | 0 0 )
  strerror 2dup 13 min s" Unknown error" str= if 2drop 0 0 then ;
: error-text ( n -- c-addr u )
  dup -55 = signal-detail @ fpe-intdiv = and if drop s" Division by zero" exit then
  dup -55 = signal-detail @ fpe-intovf = and if drop s" Division result out of range" exit then
  dup -512 < if -512 swap - host-error-text exit then
  dup -320 -256 within if -256 swap - strsignal exit then
  throw-text ;
public
