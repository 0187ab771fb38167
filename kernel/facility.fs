\ Facility: keys, the cursor and screen, structures. MS and TIME&DATE are
\ primitives.

: key ( -- char ) 0 console-key ;
: key? ( -- flag ) 0 console-key? ;
: ekey ( -- x ) key ;
: ekey? ( -- flag ) key? ;
: ekey>char ( x -- char true ) true ;
: ekey>fkey ( x -- x false ) false ;
: emit? ( -- flag ) true ;

: csi ( -- ) 27 emit [char] [ emit ;
: at-xy ( column row -- ) csi 1+ (.) type [char] ; emit 1+ (.) type [char] H emit ;
: page ( -- ) csi ." 2J" csi ." H" ;

: begin-structure ( "name" -- struct-sys 0 ) create here 0 0 , does> @ ;
: end-structure ( struct-sys n -- ) swap ! ;
: field: ( n1 "name" -- n2 ) aligned cell +field ;
: cfield: ( n1 "name" -- n2 ) 1 +field ;
