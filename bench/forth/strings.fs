\ String comparison and search: COMPARE over long equal and unequal strings,
\ SEARCH for patterns taken from a pseudo-random text over a four-letter alphabet.
4096 constant len
create text len allot
create copy len allot
variable seed

: random ( -- u ) seed @ 1103515245 * 12345 + 2147483647 and dup seed ! ;

: fill-text ( -- )
  1 seed !
  len 0 do random 16 rshift 3 and [char] a +  text i + c! loop
  text copy len move ;

\ Compare a long stretch of the text with its copy (equal), then with the copy
\ shifted by one (unequal after a few characters).
: compares ( i -- n )
  dup text + 2000  rot copy + 2000  compare 1+  ( n )
  text 2000  copy 1+ 2000  compare +  ;

\ Search the text for a pattern of six characters taken from the text itself.
: searches ( i -- n )
  text len  rot 7 * 3000 mod text + 6  search  if nip else 2drop 0 then ;

: rounds ( n -- x )
  fill-text  0 swap 0 do
    100 0 do  i compares +  i searches +  16777215 and  loop
  loop ;

.( checksum ) 400 rounds . cr
bye
