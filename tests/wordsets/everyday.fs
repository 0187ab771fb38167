\ The words beyond the standard that the README documents and that print
\ nothing: BINARY OCTAL CELL- UTIME RANDOM CHOOSE SEED PLACE +PLACE S+
\ SLURP-FILE +TO ?LEAVE [: ;] EXECUTE-PARSING FORGET PI, and SYSTEM with the
\ command's exit code (the printing ones are in tests/system). Checked with
\ the T{ ... }T tester; ends with the error count.
s" tester.fr" included decimal
: s= ( c-addr1 u1 c-addr2 u2 -- flag ) compare 0= ;

T{ binary base @ octal base @ decimal -> 2 8 }T
T{ binary 1010 octal 17 decimal -> 10 15 }T
T{ 100 cell- 100 cell+ cell- -> 96 100 }T

\ UTIME counts microseconds: 20 ms take at least 20000 of them.
T{ utime 20 ms utime 2swap d- 20000. d< -> false }T

\ The same seed gives the same numbers; CHOOSE stays below its bound.
: two-from ( u -- x1 x2 ) seed random random ;
T{ 42 two-from 42 two-from d= -> true }T
T{ 7 two-from 8 two-from d= -> false }T
: choices ( u n -- flag ) true swap 0 do over choose 2 pick u< and loop nip ;
T{ 1 seed 10 1000 choices 3 1000 choices 1 100 choices -> true true true }T
T{ 5 seed 1 choose 0 choose -> 0 0 }T
\ Every value of a small range comes up.
create seen 6 allot
: all-seen? ( -- flag ) seen 6 erase  600 0 do 1 6 choose seen + c! loop
  true 6 0 do seen i + c@ and loop 0<> ;
T{ 3 seed all-seen? -> true }T

create counted 256 allot
T{ s" abc" counted place counted count s" abc" s= -> true }T
T{ s" de" counted +place counted count s" abcde" s= -> true }T
T{ s" " counted +place counted c@ -> 5 }T
\ +PLACE keeps at most 255 characters.
create long 300 allot  long 300 char x fill
T{ long 200 counted place long 100 counted +place counted c@ -> 255 }T
T{ long 255 counted place s" y" counted +place counted c@ counted 255 + c@ -> 255 char x }T

\ The string is compared with the expected one, then freed.
: freed= ( c-addr1 u1 c-addr2 u2 -- ior flag ) 2over s= >r drop free r> ;
T{ s" foo" s" bar" s+ s" foobar" freed= -> 0 true }T
T{ s" " s" bar" s+ s" bar" freed= -> 0 true }T
T{ s" foo" s" " s+ s" foo" freed= -> 0 true }T

\ SLURP-FILE gives the whole file, also a file larger than a line.
: write-test-file ( c-addr u -- )
  s" slurped.txt" w/o create-file throw >r r@ write-file throw r> close-file throw ;
: two-lines s\" one\ntwo\n" ;
T{ two-lines write-test-file s" slurped.txt" slurp-file two-lines freed= -> 0 true }T
T{ long 300 write-test-file s" slurped.txt" slurp-file nip -> 300 }T
T{ s" " write-test-file s" slurped.txt" slurp-file nip -> 0 }T
: slurp-error ( c-addr u -- n ) ['] slurp-file catch dup if nip nip else nip nip then ;
T{ s" no-such-file.txt" slurp-error 0= -> false }T
s" slurped.txt" delete-file drop

5 value counter
T{ 3 +to counter counter -> 8 }T
T{ -10 +to counter counter -> -2 }T
: bump ( n -- ) +to counter ;
T{ 12 bump counter -> 10 }T
: local-sum ( a b -- a+b ) {: a b :} b +to a a ;
T{ 3 4 local-sum -> 7 }T

\ How many squares are not above the limit.
: squares-upto ( limit -- n ) 0 swap 100 0 do i dup * over > ?leave swap 1+ swap loop drop ;
: upto ( n -- ) 0 ?do i dup 3 = ?leave loop ;
T{ 10 squares-upto 0 squares-upto -> 4 1 }T
T{ 10 upto -> 0 1 2 3 }T
T{ 2 upto -> 0 1 }T

: twice-quoted ( n -- 2n ) [: 2 * ;] execute ;
T{ 21 twice-quoted -> 42 }T
T{ 5 [: 1+ ;] execute -> 6 }T
: nested ( -- n ) [: [: 3 ;] execute 4 + ;] execute ;
T{ nested -> 7 }T
\ The enclosing definition's locals and its own code go on around it.
: with-locals ( x -- y ) {: x :} [: 100 ;] execute x + [: {: y :} y 2* ;] execute ;
T{ 7 with-locals -> 214 }T
: quoted-xt ( -- xt ) [: 9 ;] ;
T{ quoted-xt execute -> 9 }T
T{ quoted-xt quoted-xt = -> true }T
: recursive-quote ( n -- n! ) [: dup 1 > if dup 1- recurse * then ;] execute ;
T{ 5 recursive-quote -> 120 }T

: parse-two ( -- c-addr1 u1 c-addr2 u2 ) parse-name parse-name ;
: hello-world? ( c-addr1 u1 c-addr2 u2 -- flag1 flag2 ) s" world" s= >r s" hello" s= r> ;
T{ s" hello world" ' parse-two execute-parsing hello-world? -> true true }T
T{ s" cheese" ' parse-name execute-parsing nip 1 2 -> 6 1 2 }T

: forget-me-not 11 ;
variable here-before  here here-before !
: forgotten 12 ;  : also-forgotten 13 ;
T{ forget forgotten  s" forgotten" find-name s" also-forgotten" find-name forget-me-not -> 0 0 11 }T
T{ here here-before @ = -> true }T
T{ : forgotten 13 ; forgotten -> 13 }T
: evaluate-error ( c-addr u -- n ) ['] evaluate catch dup if nip nip then ;
T{ s" forget dup" evaluate-error -> -15 }T

T{ pi 1e fatan 4e f* f= -> true }T

\ SYSTEM gives the command's exit code, or 128 + the signal that ended it.
T{ s" exit 3" system -> 3 0 }T
T{ s" true" system -> 0 0 }T
T{ s" kill -9 $$" system -> 137 0 }T

cr .( everyday errors: ) #errors @ . cr
bye
