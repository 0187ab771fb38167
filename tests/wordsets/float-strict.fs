\ >FLOAT takes exactly the standard's syntax for a float, at every length;
\ REPRESENT gives the exact, correctly rounded digits; -0E keeps its sign.
\ Checked with our float-aware tester. Ends with the error count.
s" ftester.fs" included decimal

\ The tester itself tells floats apart by their bits.
T{ 1e -> 1e }T
T{ 1 2e -> 1 2e }T
variable errors-before  #errors @ errors-before !
action-of .failure  ' 2drop is .failure
T{ 0e -> -0e }T
T{ 1e -> 1e 1e }T
T{ 1e -> 1 }T
is .failure
T{ #errors @ errors-before @ - -> 3 }T
errors-before @ #errors !

testing >FLOAT: what the standard's syntax accepts
T{ s" 1.5E2" >float -> true 150e }T
T{ s" 1.5e+2" >float -> true 150e }T
T{ s" 1.5d2" >float -> true 150e }T
T{ s" 1.5D-2" >float -> true 0.015e }T
T{ s" 15" >float -> true 15e }T
T{ s" +15." >float -> true 15e }T
T{ s" -.5" >float -> true -0.5e }T
T{ s" .5E1" >float -> true 5e }T
T{ s" 1E" >float -> true 1e }T
T{ s" 1d" >float -> true 1e }T
T{ s" 1.5E+" >float -> true 1.5e }T
T{ s" 1.5+3" >float -> true 1500e }T
T{ s" 25-1" >float -> true 2.5e }T
T{ s" 3+" >float -> true 3e }T
T{ s" -0" >float -> true -0e }T
T{ s" -0E" >float -> true -0e }T
T{ s"    " >float -> true 0e }T
T{ s" " >float -> true 0e }T
T{ s" 1E400" >float -> true 1e 0e f/ }T

testing >FLOAT: what it rejects
: rejects ( c-addr u -- flag ) >float dup if fdrop then 0= ;
T{ s" E" rejects -> true }T
T{ s" -E" rejects -> true }T
T{ s" D" rejects -> true }T
T{ s" -" rejects -> true }T
T{ s" +" rejects -> true }T
T{ s" ." rejects -> true }T
T{ s" -.E1" rejects -> true }T
T{ s" 1E1E" rejects -> true }T
T{ s" 1E+-1" rejects -> true }T
T{ s"  9" rejects -> true }T
T{ s" 9 " rejects -> true }T
T{ s" --5" rejects -> true }T
T{ s" -+5" rejects -> true }T
T{ s" - 5" rejects -> true }T
T{ s" inf" rejects -> true }T
T{ s" nan" rejects -> true }T
T{ s" 0x10" rejects -> true }T
T{ s" 0x1p3" rejects -> true }T
T{ s" 1,5" rejects -> true }T
T{ s" 1+2+3" rejects -> true }T
T{ s" 1.2.3" rejects -> true }T
T{ fdepth -> 0 }T

testing >FLOAT: one rule for every length
create long-text 300 allot
: zeros-then ( c-addr u -- c-addr' u' )   \ 200 zeros, then the text
  long-text 200 [char] 0 fill  dup >r long-text 200 + swap move  long-text r> 200 + ;
T{ s" 1" zeros-then >float -> true 1e }T
T{ s" 1.5+2" zeros-then >float -> true 150e }T
T{ s" 1.5E" zeros-then >float -> true 1.5e }T
T{ s" 1 " zeros-then rejects -> true }T
T{ s" 1E1E" zeros-then rejects -> true }T
T{ s" x" zeros-then rejects -> true }T

testing REPRESENT: exact digits, ties to even
create digits 40 allot
: digits= ( c-addr u -- flag ) digits over compare 0= ;
T{ 0.3e digits 17 represent -> 0 false true }T
T{ s" 29999999999999999" digits= -> true }T
T{ 2.5e digits 1 represent -> 1 false true }T
T{ s" 2" digits= -> true }T
T{ 3.5e digits 1 represent -> 1 false true }T
T{ s" 4" digits= -> true }T
T{ 1.25e digits 2 represent -> 1 false true }T
T{ s" 12" digits= -> true }T
T{ 9.96e digits 2 represent -> 2 false true }T
T{ s" 10" digits= -> true }T
T{ 0.1e digits 20 represent -> 0 false true }T
T{ s" 10000000000000000555" digits= -> true }T
T{ -1e-310 digits 5 represent -> -309 true true }T
T{ s" 10000" digits= -> true }T
\ -0E: REPRESENT says not negative (it is not less than zero); F. FS. FE.
\ print its sign from the sign bit.
T{ -0e digits 3 represent -> 1 false true }T
T{ s" 000" digits= -> true }T

testing FLOAT is the size of a float
T{ float -> 1 floats }T

cr .( float strict errors: ) #errors @ . cr
bye
