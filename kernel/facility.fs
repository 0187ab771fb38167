\ Facility: keys, the cursor and screen, structures. MS and TIME&DATE are
\ primitives.

: key ( -- char ) 0 console-key ;
\ Milliseconds of the microsecond clock, modulo 2^32: for measuring times.
: ms@ ( -- u ) usec-clock 0 1000 um/mod drop 1000 um/mod nip ;
: key? ( -- flag ) 0 console-key? ;
\ EKEY decodes the terminal's escape sequences of the cursor and function
\ keys into key codes with bit 30 set; other keys come as their characters.
$40000000 constant k-fkey-bit
$40000001 constant k-up
$40000002 constant k-down
$40000003 constant k-right
$40000004 constant k-left
$40000005 constant k-home
$40000006 constant k-end
$40000007 constant k-insert
$40000008 constant k-delete
$40000009 constant k-prior
$4000000A constant k-next
$4000000B constant k-f1
$4000000C constant k-f2
$4000000D constant k-f3
$4000000E constant k-f4
$4000000F constant k-f5
$40000010 constant k-f6
$40000011 constant k-f7
$40000012 constant k-f8
$40000013 constant k-f9
$40000014 constant k-f10
$40000015 constant k-f11
$40000016 constant k-f12
$08000000 constant k-shift-mask
$10000000 constant k-ctrl-mask
$20000000 constant k-alt-mask

internal
: (ekey-number) ( char -- n char' )   \ the digits of ESC [ n ~
  0 swap begin dup [char] 0 [char] 9 1+ within while [char] 0 - swap 10 * + key repeat ;
: (tilde-key) ( n -- x )
  case
    1 of k-home endof  2 of k-insert endof  3 of k-delete endof  4 of k-end endof
    5 of k-prior endof  6 of k-next endof  15 of k-f5 endof  17 of k-f6 endof
    18 of k-f7 endof  19 of k-f8 endof  20 of k-f9 endof  21 of k-f10 endof
    23 of k-f11 endof  24 of k-f12 endof  0 swap
  endcase ;
: (csi-key) ( char -- x )
  case
    [char] A of k-up endof  [char] B of k-down endof  [char] C of k-right endof
    [char] D of k-left endof  [char] H of k-home endof  [char] F of k-end endof
    [char] P of k-f1 endof  [char] Q of k-f2 endof  [char] R of k-f3 endof
    [char] S of k-f4 endof  0 swap
  endcase ;
public
: ekey ( -- x )
  key dup 27 <> if exit then
  key? 0= if exit then
  key dup [char] [ = over [char] O = or 0= if nip k-alt-mask or exit then drop  \ Alt
  key dup [char] 0 [char] 9 1+ within if
    (ekey-number) [char] ~ = if (tilde-key) else drop 0 then
  else (csi-key) then
  ?dup 0= if 27 then nip ;
: ekey? ( -- flag ) key? ;
: ekey>char ( x -- char true | x false ) dup 256 u< ;
: ekey>fkey ( x -- u flag ) dup k-fkey-bit and 0<> ;
: emit? ( -- flag ) true ;

internal
: csi ( -- ) 27 emit [char] [ emit ;
public
: at-xy ( column row -- ) csi 1+ (.) type [char] ; emit 1+ (.) type [char] H emit ;
: page ( -- ) csi ." 2J" csi ." H" 0 output-column! ;

: begin-structure ( "name" -- struct-sys 0 ) create here 0 0 , does> @ ;
: end-structure ( struct-sys n -- ) swap ! ;
: field: ( n1 "name" -- n2 ) aligned cell +field ;
: cfield: ( n1 "name" -- n2 ) 1 +field ;
