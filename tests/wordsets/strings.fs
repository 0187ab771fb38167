\ The string words: -TRAILING /STRING BLANK CMOVE CMOVE> COMPARE SEARCH
\ SLITERAL, and SUBSTITUTE REPLACES UNESCAPE. Checked with the T{ ... }T tester.
s" tester.fr" included decimal
create sbuf 64 allot
: s= ( c-addr1 u1 c-addr2 u2 -- flag ) compare 0= ;

T{ s" abc   " -trailing nip -> 3 }T
T{ s"    " -trailing nip -> 0 }T
T{ s" " -trailing nip -> 0 }T
T{ s" abcdef" 2 /string s" cdef" s= -> true }T
T{ s" abc" 3 /string nip -> 0 }T
T{ sbuf 5 [char] x fill  sbuf 3 blank  sbuf 5 s"    xx" s= -> true }T

\ CMOVE copies upwards one character at a time: an overlapping copy to a
\ higher address repeats the first characters; CMOVE> does the opposite.
T{ s" abcdef" sbuf swap cmove  sbuf sbuf 1+ 4 cmove  sbuf 6 s" aaaaaf" s= -> true }T
T{ s" abcdef" sbuf swap cmove  sbuf 1+ sbuf 4 cmove>  sbuf 6 s" eeeeef" s= -> true }T
T{ s" abcdef" sbuf swap cmove  sbuf 2 + sbuf 3 cmove  sbuf 6 s" cdedef" s= -> true }T

T{ s" abc" s" abc" compare -> 0 }T
T{ s" abc" s" abd" compare -> -1 }T
T{ s" abd" s" abc" compare -> 1 }T
T{ s" ab" s" abc" compare -> -1 }T
T{ s" abc" s" ab" compare -> 1 }T
T{ s" " s" " compare -> 0 }T
T{ s" ABC" s" abc" compare -> -1 }T

T{ s" hello world" s" wor" search >r s" world" s= r> -> true true }T
T{ s" hello world" s" xyz" search >r s" hello world" s= r> -> true false }T
T{ s" hello world" s" " search >r s" hello world" s= r> -> true true }T
T{ s" hello" s" hello!" search nip nip -> false }T
T{ s" aaab" s" ab" search >r s" ab" s= r> -> true true }T
T{ s" abc" s" c" search >r s" c" s= r> -> true true }T

: sl1 [ s" compiled text" ] sliteral ;
T{ sl1 s" compiled text" s= -> true }T
: sl2 [ s" " ] sliteral ;
T{ sl2 nip -> 0 }T

\ Substitution.
create subbuf 80 allot
T{ s" Bob" s" name" replaces -> }T
T{ s" the moon" s" where" replaces -> }T
T{ s" Hello %name%, over %where%!" subbuf 80 substitute >r
   s" Hello Bob, over the moon!" s= r> -> true 2 }T
T{ s" 100%% sure" subbuf 80 substitute >r s" 100% sure" s= r> -> true 0 }T
T{ s" %unknown% and %name%" subbuf 80 substitute >r
   s" %unknown% and Bob" s= r> -> true 1 }T
T{ s" 50% off %name%" subbuf 80 substitute >r s" 50% off Bob" s= r> -> true 1 }T
T{ s" trailing %" subbuf 80 substitute >r s" trailing %" s= r> -> true 0 }T
T{ s" Alice" s" name" replaces -> }T
T{ s" %name%" subbuf 80 substitute >r s" Alice" s= r> -> true 1 }T
\ A destination that is too small gives a negative count.
T{ s" Hello %name%" subbuf 5 substitute nip nip 0< -> true }T

T{ s" 5% of 10%" subbuf unescape s" 5%% of 10%%" s= -> true }T
T{ s" none" subbuf unescape s" none" s= -> true }T
T{ s" %name%" subbuf unescape  subbuf 40 + 40 substitute >r
   s" %name%" s= r> -> true 0 }T

cr .( string errors: ) #errors @ . cr
bye
