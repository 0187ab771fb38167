\ ALLOCATE FREE RESIZE and their iors; a RESIZE that fails leaves the block
\ where it was, allocated and unchanged. Checked with the T{ ... }T tester.
s" tester.fr" included decimal
variable blk
T{ 16 allocate swap blk ! -> 0 }T
: fill-blk 16 0 do i blk @ i + c! loop ;
: blk-ok? ( u -- flag ) true swap 0 ?do blk @ i + c@ i <> if drop false then loop ;
fill-blk
\ 4000000000 bytes cannot be had in a 32-bit process.
T{ blk @ 4000000000 resize 0<> swap blk @ = -> true true }T
T{ 16 blk-ok? -> true }T
T{ blk @ 100000 resize swap blk ! -> 0 }T
T{ 16 blk-ok? -> true }T
T{ blk @ 8 resize swap blk ! -> 0 }T
T{ 8 blk-ok? -> true }T
T{ blk @ free -> 0 }T
T{ 4000000000 allocate 0<> swap 0= -> true true }T
T{ 0 allocate swap free -> 0 0 }T
T{ 0 32 resize 0= swap free -> true 0 }T
cr .( memory errors: ) #errors @ . cr
bye
