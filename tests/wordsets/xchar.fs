\ The Extended-Character words on UTF-8: sizes, encoding and decoding,
\ moving through strings, widths, CHAR and [CHAR], and malformed input,
\ which never makes a word read past its string. Checked with the T{ ... }T
\ tester. Ends with the error count.
s" tester.fr" included decimal
: s= ( c-addr1 u1 c-addr2 u2 -- flag ) compare 0= ;
create xbuf 64 allot

\ One character of each size: A, e acute, the euro sign, a grinning face.
: $mixed s\" A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" ;
T{ $41 xc-size $E9 xc-size $20AC xc-size $1F600 xc-size $10FFFF xc-size -> 1 2 3 4 4 }T
T{ $7F xc-size $80 xc-size $7FF xc-size $800 xc-size $FFFF xc-size $10000 xc-size -> 1 2 2 3 3 4 }T
T{ $mixed drop xc@+ swap xc@+ swap xc@+ swap xc@+ nip -> $41 $E9 $20AC $1F600 }T
T{ $mixed drop xchar+ xchar+ xchar+ xchar+ $mixed + = -> true }T
T{ $mixed + xchar- xchar- $mixed drop 3 + = -> true }T
T{ $mixed x-size -> 1 }T
T{ $mixed 1 /string x-size -> 2 }T
T{ $mixed 3 /string x-size -> 3 }T
T{ $mixed 6 /string x-size -> 4 }T
T{ $mixed +x/string +x/string nip -> 7 }T
T{ $mixed x\string- nip -> 6 }T
T{ $mixed x\string- x\string- x\string- x\string- nip -> 0 }T
T{ s" " x\string- nip s" " +x/string nip s" " x-size -> 0 0 0 }T

\ Encoding: XC!+ XC!+? XC, and back again.
T{ $20AC xbuf xc!+ xbuf - -> 3 }T
T{ xbuf 3 s\" \xe2\x82\xac" s= -> true }T
T{ $1F600 xbuf xc!+ xbuf - xbuf 4 s\" \xf0\x9f\x98\x80" s= -> 4 true }T
T{ $20AC xbuf 2 xc!+? rot xbuf - -> 2 false 0 }T
T{ $20AC xbuf 3 xc!+? rot xbuf - -> 0 true 3 }T
T{ $E9 xbuf 5 xc!+? rot xbuf - -> 3 true 2 }T
: roundtrip ( xchar -- flag ) dup xbuf xc!+ drop xbuf xc@+ nip = ;
T{ 0 roundtrip $7F roundtrip $80 roundtrip $7FF roundtrip $800 roundtrip -> true true true true true }T
T{ $FFFF roundtrip $10000 roundtrip $10FFFF roundtrip $E000 roundtrip -> true true true true }T
here $20AC xc, here swap -
T{ -> 3 }T
\ XC, with too little room left throws -8 and keeps HERE.
: xc,-at-the-end ( -- n flag )
  unused 2 - dup allot  here >r  $20AC ['] xc, catch nip  here r> =  rot negate allot ;
T{ xc,-at-the-end -> -8 true }T

\ CHAR and [CHAR] take the whole first character.
T{ char é char € char 😀 char A -> $E9 $20AC $1F600 $41 }T
: chars-compiled [char] é [char] 漢 ;
T{ chars-compiled -> $E9 $6F22 }T

\ Widths: East-Asian wide characters take two columns, combining marks and
\ control characters none.
T{ $41 xc-width $E9 xc-width $6F22 xc-width $AC00 xc-width $FF21 xc-width -> 1 1 2 2 2 }T
T{ $1F600 xc-width $0301 xc-width $200B xc-width 9 xc-width $3000 xc-width -> 2 0 0 0 2 }T
T{ $1F680 xc-width $1FA70 xc-width $FFFD xc-width $10FFFF xc-width -> 2 2 1 1 }T
T{ $mixed x-width -> 5 }T
T{ s\" \xe6\xbc\xa2\xe5\xad\x97 ab" x-width -> 7 }T
T{ s\" e\xcc\x81" x-width -> 1 }T

\ Malformed input: each bad byte is one character of size 1, its byte value,
\ shown as one replacement character (width 1). A sequence cut off by the
\ end of the string is never read beyond it.
T{ s\" \xe2\x82" x-size -> 1 }T
T{ s\" \xe2\x82\xac" drop 2 x-size -> 1 }T
T{ s\" \xe2\x82\xac" drop 1 x-size -> 1 }T
\ (The decoder is one of the kernel's internal words.)
also internals
T{ s\" \xe2\x82\xac" drop 2 xc-decode -> $E2 1 }T
previous
T{ s\" \x82\x82\x82\x82\x82" x\string- nip -> 4 }T
T{ s\" a\xe2\x82" x\string- nip -> 2 }T
T{ s\" \xc0\xaf" x-size -> 1 }T
T{ s\" \xe0\x80\xaf" x-size -> 1 }T
T{ s\" \xed\xa0\x80" x-size -> 1 }T
T{ s\" \xf4\x90\x80\x80" x-size -> 1 }T
T{ s\" \xff" drop xc@+ nip -> $FF }T
T{ s\" \xe2A" drop xc@+ swap drop -> $E2 }T
T{ s\" \xe2\x82\xac\xe2\x82" x-width -> 3 }T
T{ s\" \x82\x9f\xff" x-width -> 3 }T
T{ s\" ab\xe2\x82" -trailing-garbage nip -> 2 }T
T{ s\" ab\xe2\x82\xac" -trailing-garbage nip -> 5 }T
T{ s\" ab\x82" -trailing-garbage nip -> 3 }T
T{ s" " -trailing-garbage nip -> 0 }T
\ The bytes after the string are never looked at: a cut-off sequence in a
\ buffer followed by continuation bytes still counts as cut off.
s\" \xe2\x82\xac" xbuf swap move
T{ xbuf 2 x-size xbuf 2 x-width xbuf 2 x\string- nip xbuf 1 -trailing-garbage nip -> 1 2 1 0 }T

\ Input of xchars: EKEY>XCHAR passes ASCII, refuses function keys.
T{ $41 ekey>xchar -> $41 true }T
T{ k-up ekey>xchar -> k-up false }T
T{ $82 ekey>xchar -> $82 false }T

\ The environment.
: encoding-utf-8? ( -- flag flag ) s" xchar-encoding" environment? >r s" UTF-8" s= r> ;
T{ encoding-utf-8? -> true true }T
T{ s" max-xchar" environment? -> $10FFFF true }T
T{ s" xchar" environment? s" xchar-ext" environment? -> true true true true }T

cr .( xchar errors: ) #errors @ . cr
bye
