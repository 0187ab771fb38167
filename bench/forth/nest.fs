\ A nested DO loop whose body shuffles the stack: I, J, OVER, ROT, SWAP and
\ arithmetic on an accumulator.
: nest ( acc -- acc' )
  1000 0 do
    1000 0 do
      i j  over over xor  rot +  swap -  +  1048575 and
    loop
  loop ;

: rounds ( n -- x ) 0 swap 0 do nest loop ;

.( checksum ) 50 rounds . cr
bye
