\ Basic words on top of the primitives: constants, the dictionary pointer,
\ memory, and the arithmetic that is no primitive of its own.

-1 constant true
0 constant false
32 constant bl
4 constant cell

: image-base ( -- addr ) [ origin ] literal ;
internal
\ A cell of the image header, by its offset (IMAGE-DATA-STACK-BASE ...).
: image-cell ( offset -- x ) image-base + @ ;

public
\ The stack bases, set by the boot code from the image header. They are
\ variables, so that programs can reset a stack with sp0 @ sp! and the like.
variable sp0   \ SP@ of an empty data stack
variable rp0
variable fp0
variable lp0
internal
0 value sp-limit   \ below it the data stack is about to overflow

public
variable dp  here-variable dp
: here ( -- addr ) dp @ ;
internal
\ The first byte past the dictionary (its size in effect is in the header).
: dictionary-end ( -- addr ) [ origin image-dictionary-size + ] literal @ image-base + ;
public
: unused ( -- u ) dictionary-end here - ;
internal
\ Every word that lays down or reserves u bytes asks first, so that HERE never
\ passes the end of the dictionary: -8, with nothing written and HERE kept.
\ THROW, for the words defined before it (exceptions.fs).
defer early-throw ( n -- )
: ensure-room ( u -- ) unused u> if -8 early-throw then ;
public
: allot ( n -- ) dup 0> if dup ensure-room then dp +! ;
: align ( -- ) here aligned here - allot ;
: , ( x -- ) 4 ensure-room  here !  4 dp +! ;
: c, ( char -- ) 1 ensure-room  here c!  1 dp +! ;

: lp@ ( -- addr ) local-addr [ 0 , ] ;
: depth ( -- n ) sp@ sp0 @ swap - 4 / ;

: s>d ( n -- d ) dup 0< ;
: dabs ( d -- ud ) dup 0< if dnegate then ;
: */mod ( n1 n2 n3 -- n4 n5 ) >r m* r> sm/rem ;
: */ ( n1 n2 n3 -- n4 ) */mod nip ;
: erase ( addr u -- ) 0 fill ;
: roll ( xu ... x0 u -- xu-1 ... x0 xu )
  ?dup if swap >r 1- recurse r> swap then ;
: on ( a-addr -- ) true swap ! ;
: off ( a-addr -- ) false swap ! ;
: 0! ( a-addr -- ) 0 swap ! ;
: place ( c-addr u dest -- ) 2dup c! 1+ swap move ;
: str= ( c-addr1 u1 c-addr2 u2 -- flag ) compare 0= ;
internal
\ Case-insensitive equality, as the dictionary search compares names.
: istr= ( c-addr1 u1 c-addr2 u2 -- flag )
  rot over <> if 2drop drop false exit then swap -text-nocase 0= ;
public
: zcount ( zaddr -- c-addr u ) dup begin dup c@ while 1+ repeat over - ;
: resize ( a-addr1 u -- a-addr2 ior )
  over >r realloc dup if nip r> swap else rdrop then ;

\ Ends the process with status n. Word sets that keep data in memory write
\ it out in BEFORE-EXIT, which may turn a status of 0 into a failure. The
\ engine writes what the standard output still holds, and reports a failure
\ to do so with a status that is no success.
internal
defer before-exit ( n -- n' )
public
: (bye) ( n -- ) before-exit  stderr flush-file drop  halt ;
: bye ( -- ) 0 (bye) ;
: bounds ( addr u -- addr+u addr ) over + swap ;
internal
: mem, ( addr u -- ) here over allot swap move ;
public
