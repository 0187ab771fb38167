\ Words that programs written for other systems use and otherwise define
\ themselves: C" while interpreting, the stack bases as variables,
\ VOCABULARY, TOUPPER TOLOWER, MS@, >NAME. Checked with the T{ ... }T
\ tester. Ends with the error count.
s" tester.fr" included decimal
: s= ( c-addr1 u1 c-addr2 u2 -- flag ) compare 0= ;

\ C" while interpreting gives a transient counted string; two in a row live
\ side by side.
T{ c" abc" count s" abc" s= -> true }T
: $one s" one" ;  : $two s" two" ;
T{ c" one" c" two" count $two s= swap count $one s= -> true true }T
T{ c" " c@ -> 0 }T
: c"-in-definition c" compiled" ;
T{ c"-in-definition count s" compiled" s= -> true }T
\ More than a counted string holds is an error, interpreted or compiled.
create long-source 300 allot
: long-c" ( c-addr u -- c-addr' u' )   \ the text, then C" and 256 x's and "
  dup >r long-source swap move
  long-source r@ + dup 3 + 256 [char] x fill  s\" c\" " rot swap move
  [char] " long-source r@ + 259 + c!  long-source r> 260 + ;
\ (The error leaves the definition unfinished: back to interpreting.)
: evaluate-caught ( c-addr u -- n ) ['] evaluate catch  state off  dup if nip nip then ;
T{ s" " long-c" evaluate-caught -> -18 }T
T{ s" : long-c-word " long-c" evaluate-caught -> -18 }T

\ The stack bases are variables: sp0 @ sp! empties the data stack.
T{ 1 2 3 sp0 @ sp! depth -> 0 }T
T{ 1e 2e fp0 @ fp! fdepth -> 0 }T
T{ rp0 @ rp@ u> -> true }T
T{ lp0 @ lp@ = -> true }T

\ VOCABULARY: the word puts its word list first in the search order.
vocabulary voc-test
also voc-test definitions
: hidden-word 42 ;
previous definitions
T{ s" hidden-word" find-name -> 0 }T
\ From the default search order a vocabulary goes in front of FORTH instead
\ of replacing it, so that the system's words stay in reach; FORTH
\ DEFINITIONS goes back. Two vocabularies with a word of the same name.
only forth definitions
vocabulary voc-a  vocabulary voc-b
voc-a definitions  : voc-word 1 ;  forth definitions
voc-b definitions  : voc-word 2 ;  : voc-b-only 3 ;  forth definitions
T{ s" voc-word" find-name -> 0 }T
T{ voc-a voc-word voc-b voc-word voc-b-only forth -> 1 2 3 }T
voc-a context @ constant voc-a-wid  voc-b context @ constant voc-b-wid  forth
T{ voc-a get-order forth -> forth-wordlist voc-a-wid 2 }T
T{ voc-a voc-b get-order forth -> forth-wordlist voc-b-wid 2 }T
T{ voc-a voc-a get-order forth -> forth-wordlist voc-a-wid 2 }T
T{ only forth also voc-a get-order only forth -> forth-wordlist voc-a-wid 2 }T
T{ only forth also voc-a also voc-b get-order only forth -> forth-wordlist voc-a-wid voc-b-wid 3 }T
\ The word list made current by DEFINITIONS gets the new words.
T{ voc-b definitions get-current forth definitions get-current -> voc-b-wid forth-wordlist }T
\ An order of one word list that is not FORTH: the vocabulary goes in
\ front of it too; an empty order gets the vocabulary alone.
\ (Compiled, so that nothing needs finding while the order lacks FORTH.)
: b-over-a ( -- widn ... wid1 n ) voc-a-wid 1 set-order voc-b get-order only forth ;
: b-over-nothing ( -- widn ... wid1 n ) 0 set-order voc-b get-order only forth ;
T{ b-over-a -> voc-a-wid voc-b-wid 2 }T
T{ b-over-nothing -> voc-b-wid 1 }T
T{ also voc-test hidden-word previous -> 42 }T
\ It replaces the first word list, as FORTH does.
T{ also voc-test forth s" hidden-word" find-name previous -> 0 }T

\ TOUPPER and TOLOWER change only the ASCII letters.
T{ char a toupper char z toupper char A toupper char 5 toupper -> char A char Z char A char 5 }T
T{ char A tolower char Z tolower char z tolower char @ tolower char [ tolower -> char a char z char z char @ char [ }T
T{ 233 toupper 201 tolower -> 233 201 }T

\ MS@ counts milliseconds.
T{ ms@ 30 ms ms@ swap - 30 < -> false }T

\ >NAME finds the header of an execution token, or 0.
: named-word ;
T{ ' named-word >name name>string s" named-word" s= -> true }T
T{ ' dup >name name>string s" dup" s= -> true }T
T{ :noname ; >name -> 0 }T

\ ENVIRONMENT? answers true for every word set and its extensions.
create ext-name 40 allot
: set-and-ext? ( c-addr u -- flag )
  dup >r ext-name swap move  s" -ext" ext-name r@ + swap move
  ext-name r@ environment? dup if nip then
  ext-name r> 4 + environment? dup if nip then and ;
T{ s" core" set-and-ext? s" block" set-and-ext? s" double" set-and-ext? -> true true true }T
T{ s" exception" set-and-ext? s" facility" set-and-ext? s" file" set-and-ext? -> true true true }T
T{ s" floating" set-and-ext? s" locals" set-and-ext? s" memory-alloc" set-and-ext? -> true true true }T
T{ s" tools" set-and-ext? s" search-order" set-and-ext? s" string" set-and-ext? -> true true true }T
T{ s" xchar" set-and-ext? s" nothing" set-and-ext? -> true false }T

cr .( common words errors: ) #errors @ . cr
bye
