\ Every kind of relocated cell, checked by the boot code after loading: the
\ engine ends with status 0 when all checks hold, else with the number of
\ the first check that failed.
10 constant ten
variable var
8 user uvar
defer def
' ten is def
12 4 +field fld drop
create tbl 1 , 2 ,
create dw 7 , does> @ 1+ ;
create self here ,
create nothing null-address ,
create prim ' dup ,

: check ( flag n -- ) swap if drop else halt then ;
: boot
  ten 10 = 1 check
  var @ 0= 2 check
  def 10 = 3 check
  100 fld 112 = 4 check
  dw 8 = 5 check
  self @ self = 6 check
  tbl cell+ @ 2 = 7 check
  1000 up! uvar 1008 = 8 check
  s" abc" nip 3 = 9 check
  0 10 0 do i + loop 45 = 10 check
  nothing @ 0= 11 check
  3 prim @ execute + 6 = 12 check
  0 halt ;
boot-entry boot
throw-entry boot
