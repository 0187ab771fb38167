\ Dictionary lookup by the text interpreter: EVALUATE a line of common word
\ names (and a few numbers) over and over. The line leaves the stack as it was.
: line ( -- c-addr u )
  s" dup dup swap over rot drop drop drop dup 2dup 2drop drop depth drop base @ drop 1 2 + drop invert invert negate negate abs" ;

: lookups ( x n -- x' ) 0 do line evaluate 1+ loop ;

.( checksum ) 3 40000 lookups . cr
bye
