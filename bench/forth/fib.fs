\ Recursive Fibonacci: colon calls and returns, a compare and a branch per call.
: fib ( n -- fib[n] )
  dup 2 < if exit then
  dup 1- recurse  swap 2 - recurse  + ;

.( checksum ) 36 fib . cr
bye
