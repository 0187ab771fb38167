\ BUFFER: areas lie past the end of the image file, zeroed by the engine, and
\ HERE starts after them: the boot code checks where they are and that they
\ read 0, and ends with status 0, else with the number of the failed check.
variable dp  here-variable dp
100 buffer: first
3 buffer: second
: check ( flag n -- ) swap if drop else halt then ;
: image-end ( -- addr ) [ origin 8 + ] literal @  [ origin ] literal + ;
: boot
  first image-end = 1 check
  second first - 104 = 2 check          \ each area is a multiple of 8 bytes
  dp @ second 8 + = 3 check
  first c@ 0= 4 check  first 99 + c@ 0= 5 check  second 2 + c@ 0= 6 check
  7 first 99 + c!  first 99 + c@ 7 = 7 check
  0 halt ;
boot-entry boot
