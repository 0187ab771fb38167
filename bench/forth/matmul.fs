\ Integer matrix multiply, 100 x 100 cells, several rounds.
\ Index arithmetic, fetch, multiply and add in a triple DO loop.
100 constant n
create ma n n * cells allot
create mb n n * cells allot
create mc n n * cells allot

: init ( -- )
  n n * 0 do
    i 7 * 13 mod 6 -   ma i cells + !
    i 11 * 17 mod 8 -  mb i cells + !
  loop ;

: mmul ( -- )
  n 0 do
    i n * cells ma +                 ( arow )
    n 0 do
      0  n 0 do                      ( arow sum ) \ i = k, j = column
        over i cells + @  i n * j + cells mb + @  * +
      loop
      j n * i + cells mc + !
    loop
    drop
  loop ;

: digest ( -- x ) 0 n n * 0 do mc i cells + @ + 16777215 and loop ;

: rounds ( n -- x ) init 0 swap 0 do mmul digest + loop ;

.( checksum ) 20 rounds . cr
bye
