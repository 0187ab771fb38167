\ Bubble sort of 1000 pseudo-random cells, several rounds with new data.
\ Cell fetches and stores through computed addresses, compare, swap.
1000 constant n
create data n cells allot
variable seed

\ A linear congruential generator kept to 31 bits, so that 32-bit and 64-bit
\ systems produce the same numbers.
: random ( -- u ) seed @ 1103515245 * 12345 + 2147483647 and dup seed ! ;

: fill-data ( -- ) n 0 do random 16 rshift  data i cells + ! loop ;

: bubble ( -- )
  n 1 do
    n i - 0 do
      data i cells +  dup @  over cell+ @      ( addr x0 x1 )
      2dup > if rot tuck ! cell+ ! else 2drop drop then
    loop
  loop ;

\ Position-weighted sum of the sorted data (0 when it is not sorted).
: digest ( -- x )
  0  n 0 do data i cells + @  i 1+ *  +  16777215 and loop
  n 1 do data i cells + dup 1 cells - @ swap @ > if drop 0 then loop ;

: rounds ( n -- x ) 0 swap 0 do i seed !  fill-data bubble  digest + loop ;

.( checksum ) 40 rounds . cr
bye
