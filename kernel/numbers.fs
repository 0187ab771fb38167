\ Number conversion: >NUMBER and the text interpreter's recogniser of single
\ and double numbers (BASE, a leading '-', the prefixes # $ % and 'c').

: digit? ( char -- u true | false )
  dup [char] 9 > if
    to-upper dup [char] A < if drop false exit then [char] A - 10 +
  else [char] 0 - then
  dup base @ u< if true else drop false then ;

: >number ( ud1 c-addr1 u1 -- ud2 c-addr2 u2 )
  begin dup while
    over c@ digit? 0= if exit then
    >r 2swap base @ * swap base @ um* rot + r> m+ 2swap
    1 /string
  repeat ;

variable dpl   \ -1 after a single number, else the number of digits after the '.'

internal
: (base-prefix) ( c-addr u -- c-addr' u' )
  dup 0= if exit then
  over c@ case
    [char] # of 10 base ! 1 /string endof
    [char] $ of 16 base ! 1 /string endof
    [char] % of 2 base ! 1 /string endof
  endcase ;

\ 'c' is the character c.
: (char-literal) ( c-addr u -- d true | c-addr u false )
  dup 3 = if over c@ [char] ' = if over 2 + c@ [char] ' = if
    drop 1+ c@ 0 true exit then then then false ;

\ A '.' makes the number a double; DPL counts the digits after it (15. and
\ 1.5 are both the double 15, with DPL 0 and 1).
: (after-point) ( ud c-addr u -- ud true | false )
  over c@ [char] . <> if 2drop 2drop false exit then
  1 /string dup >r >number if drop 2drop rdrop false exit then
  drop r> dpl ! true ;

: (number?) ( c-addr u -- d true | false )
  (char-literal) if true exit then
  (base-prefix)
  dup 0= if 2drop false exit then
  over c@ [char] - = dup >r if 1 /string then
  dup 0= if 2drop rdrop false exit then
  over c@ digit? 0= if 2drop rdrop false exit then drop   \ a digit first
  0 0 2swap >number
  dup if (after-point) 0= if rdrop false exit then else 2drop then
  r> if dnegate then true ;

public
: number? ( c-addr u -- d true | false )
  -1 dpl !  base @ >r  (number?)  r> base ! ;
