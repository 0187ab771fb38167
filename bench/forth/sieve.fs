\ The byte sieve: counts the odd primes below 2 * 8190 + 3, many times over.
\ Byte fetches and stores, a DO loop and a BEGIN WHILE REPEAT loop.
8190 constant size
create flags size allot

: primes ( -- n )
  flags size 1 fill
  0 size 0 do
    flags i + c@ if
      i dup + 3 +  dup i +          ( count prime k )
      begin dup size < while
        0 over flags + c!  over +
      repeat
      2drop 1+
    then
  loop ;

: sieve ( rounds -- sum ) 0 swap 0 do primes + loop ;

.( checksum ) 1500 sieve . cr
bye
