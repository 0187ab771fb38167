\ The Extended-Character word set beyond the encoding (utf8.fs): display
\ widths, xchar input and output, and the environment's answers.

internal
\ Display widths: 0 for control characters and combining marks, 2 for the
\ East-Asian wide and fullwidth characters, 1 for the others. The tables
\ hold ranges of code points, first and last.
create zero-width-ranges
  $0300 , $036F ,  $0483 , $0489 ,  $0591 , $05BD ,  $0610 , $061A ,
  $064B , $065F ,  $1AB0 , $1AFF ,  $1DC0 , $1DFF ,  $200B , $200F ,
  $20D0 , $20FF ,  $302A , $302D ,  $3099 , $309A ,  $FE00 , $FE0F ,
  $FE20 , $FE2F ,  $E0100 , $E01EF ,
here zero-width-ranges - 8 / constant #zero-width-ranges
create wide-ranges
  $1100 , $115F ,  $2E80 , $303E ,  $3041 , $33FF ,  $3400 , $4DBF ,
  $4E00 , $9FFF ,  $A000 , $A4CF ,  $A960 , $A97F ,  $AC00 , $D7A3 ,
  $F900 , $FAFF ,  $FE10 , $FE19 ,  $FE30 , $FE6F ,  $FF00 , $FF60 ,
  $FFE0 , $FFE6 ,  $1B000 , $1B16F ,  $1F200 , $1F2FF ,  $1F300 , $1F64F ,
  $1F680 , $1F6FF ,  $1F900 , $1F9FF ,  $1FA70 , $1FAFF ,  $20000 , $2FFFD ,
  $30000 , $3FFFD ,
here wide-ranges - 8 / constant #wide-ranges

: in-ranges? ( xchar table n -- flag )
  0 ?do
    2dup 2@ swap 1+ within if 2drop true unloop exit then  2 cells +
  loop 2drop false ;
: control-char? ( xchar -- flag ) dup $20 u< swap $7F $A0 within or ;

public
: xc-width ( xchar -- n )
  dup control-char? if drop 0 exit then
  dup zero-width-ranges #zero-width-ranges in-ranges? if drop 0 exit then
  wide-ranges #wide-ranges in-ranges? if 2 else 1 then ;
internal
\ A malformed byte in a string shows as one replacement character.
: decoded-width ( xchar u -- n )
  1 = over $80 u< 0= and if drop 1 else xc-width then ;
public
: x-width ( xc-addr u -- n )
  0 >r begin dup while
    2dup xc-decode dup >r decoded-width r> swap r> + >r /string
  repeat 2drop r> ;

internal
\ Output: the bytes of one xchar.
create xc-bytes 4 allot
: xc-encoded ( xchar -- c-addr u ) xc-bytes xc!+ xc-bytes tuck - ;
public
: xemit ( xchar -- ) dup $80 u< if emit else xc-encoded type then ;
: xhold ( xchar -- ) xc-encoded holds ;

internal
\ Input: after a byte that starts a sequence, the bytes that continue it.
: xkey-rest ( char -- xchar )
  dup lead-size dup 1 = if drop exit then  ( char n )
  swap xc-bytes c!  dup 1 ?do key xc-bytes i + c! loop
  xc-bytes swap xc-decode drop ;
public
: xkey ( -- xchar ) key xkey-rest ;
: xkey? ( -- flag ) key? ;
\ EKEY gives a multi-byte character as its first byte.
: ekey>xchar ( x -- x false | xchar true )
  dup 256 u< 0= if false exit then
  dup $80 u< if true exit then
  dup lead-size 1 = if false exit then
  xkey-rest true ;

build-current environment-wordlist
: xchar true ;
: xchar-ext true ;
: xchar-encoding ( -- c-addr u ) s" UTF-8" ;
: max-xchar $10FFFF ;
: xchar-maxmem 4 ;
build-current forth-wordlist
