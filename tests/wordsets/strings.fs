\ The string words: -TRAILING /STRING BLANK CMOVE CMOVE> COMPARE SEARCH
\ SLITERAL, and SUBSTITUTE REPLACES UNESCAPE. Checked with the T{ ... }T tester.
s" tester.fr" included decimal
create sbuf 64 allot
: s= ( c-addr1 u1 c-addr2 u2 -- flag ) compare 0= ;
\ Compares the string under x with the expected one, keeping x.
: s=? ( c-addr1 u1 x c-addr2 u2 -- flag x ) rot >r s= r> ;
\ The interpreter keeps S" strings in two buffers, so longer texts live in
\ definitions.
: $hello s" hello world" ;
: $sub1 s" Hello %name%, over %where%!" ;
: $res1 s" Hello Bob, over the moon!" ;
: $sub2 s" %unknown% and %name%" ;
: $res2 s" %unknown% and Bob" ;

T{ s" abc   " -trailing nip -> 3 }T
T{ s"    " -trailing nip -> 0 }T
T{ s" " -trailing nip -> 0 }T
T{ s" abcdef" 2 /string s" cdef" s= -> true }T
T{ s" abc" 3 /string nip -> 0 }T
T{ sbuf 5 char x fill  sbuf 3 blank  sbuf 5 s"    xx" s= -> true }T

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

T{ $hello s" wor" search s" world" s=? -> true true }T
T{ $hello s" xyz" search $hello s=? -> true false }T
T{ $hello s" " search $hello s=? -> true true }T
T{ s" hello" s" hello!" search nip nip -> false }T
: $aaab s" aaab" ;  : $abc s" abc" ;
T{ $aaab s" ab" search s" ab" s=? -> true true }T
T{ $abc s" c" search s" c" s=? -> true true }T
T{ $abc $abc search s" abc" s=? -> true true }T
T{ s" " s" " search nip nip -> true }T
T{ s" " s" a" search nip nip -> false }T
T{ s" abababac" s" abac" search s" abac" s=? -> true true }T
T{ s" xabyab" s" ab" search rot drop -> 5 true }T
T{ s\" \xff\x80a\x80b" s\" \x80b" search s\" \x80b" s=? -> true true }T
T{ s" abcab" drop 4 s" ab" search rot drop -> 4 true }T
T{ s" abcab" drop 4 s" cab" search rot drop -> 4 false }T

: sl1 [ s" compiled text" ] sliteral ;
T{ sl1 s" compiled text" s= -> true }T
: sl2 [ s" " ] sliteral ;
T{ sl2 nip -> 0 }T

\ Substitution.
create subbuf 80 allot
T{ s" Bob" s" name" replaces -> }T
T{ s" the moon" s" where" replaces -> }T
T{ $sub1 subbuf 80 substitute $res1 s=? -> true 2 }T
T{ s" 100%% sure" subbuf 80 substitute s" 100% sure" s=? -> true 0 }T
T{ $sub2 subbuf 80 substitute $res2 s=? -> true 1 }T
T{ s" 50% off %name%" subbuf 80 substitute s" 50% off Bob" s=? -> true 1 }T
T{ s" trailing %" subbuf 80 substitute s" trailing %" s=? -> true 0 }T
T{ s" Alice" s" name" replaces -> }T
T{ s" %name%" subbuf 80 substitute s" Alice" s=? -> true 1 }T
\ A destination that is too small gives a negative count.
T{ s" Hello %name%" subbuf 5 substitute nip nip 0< -> true }T
\ Substitution names are found regardless of case.
T{ s" three" s" MAC3" replaces -> }T
T{ s" %mac3% %Mac3%" subbuf 80 substitute s" three three" s=? -> true 2 }T
T{ s" 3" s" mac3" replaces -> }T
T{ s" %MAC3%" subbuf 80 substitute s" 3" s=? -> true 1 }T
\ A destination that overlaps the source: the same address, after it, before it.
T{ s" qzyxwvut" s" x" replaces -> }T
: $overlap s" %x%ab%%" ;
: place-source ( offset -- c-addr u ) subbuf + >r $overlap r@ swap move r> $overlap nip ;
T{ 0 place-source subbuf 20 substitute s" qzyxwvutab%" s=? -> true 1 }T
T{ 0 place-source subbuf 2 + 20 substitute s" qzyxwvutab%" s=? -> true 1 }T
T{ 10 place-source subbuf 20 substitute s" qzyxwvutab%" s=? -> true 1 }T
T{ 0 place-source subbuf 5 + 20 substitute s" qzyxwvutab%" s=? -> true 1 }T

T{ s" 5% of 10%" subbuf unescape s" 5%% of 10%%" s= -> true }T
T{ s" none" subbuf unescape s" none" s= -> true }T
T{ s" %name%" subbuf unescape  subbuf 40 + 40 substitute s" %name%" s=? -> true 0 }T

cr .( string errors: ) #errors @ . cr
bye
