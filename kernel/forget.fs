\ FORGET name: the dictionary goes back to just before name's header. Word
\ lists made since go, every other word list forgets the words made since
\ (its newest header and its hash chains), and the search order and the
\ compilation word list lose the lists that went. The words of the image
\ itself are not forgotten.

internal
: image-end ( -- addr ) image-base image-size image-cell + ;

\ Unlinks, from the head of a list linked through the cell at offset in each
\ element, every element at or above addr (the newest come first).
: drop-newer ( addr head-addr offset -- )
  >r begin dup @ ?dup while          ( addr head elem )
    2 pick u< if rdrop 2drop exit then
    dup @ r@ + @ over !
  repeat rdrop 2drop ;

: forget-in-wordlist ( addr wid -- )
  2dup wordlist-latest + name-link drop-newer
  marker-table bounds ?do dup i node-next drop-newer cell +loop drop ;

: forget-order ( addr -- )
  #order @ 0 ?do
    context i cells + dup @ 2 pick u< if drop else forth-wordlist swap ! then
  loop
  current @ over u< 0= if forth-wordlist current ! then drop ;

: forget-from ( addr -- )
  dup voc-link wordlist-link drop-newer
  voc-link @ begin ?dup while 2dup forget-in-wordlist wordlist-link + @ repeat
  dup forget-order  dp !  fusion-fence ;

public
\ A header's hash node lies just before it.
: forget ( "name" -- )
  parse-name 2dup find-name ?dup 0= if undefined then nip nip
  dup image-end u< if -15 throw then
  2 cells - forget-from ;
