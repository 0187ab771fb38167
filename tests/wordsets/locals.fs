\ Locals in loops, under EXIT and THROW, float and double locals, LOCALS|,
\ many locals, TO, nesting and recursion. Checked with the T{ ... }T tester.
s" tester.fr" included decimal

: l-sum {: n | acc :} 0 to acc  n 0 ?do acc i + to acc loop acc ;
T{ 10 l-sum -> 45 }T
T{ 0 l-sum -> 0 }T
: l-nested {: a b :} 0  3 0 do 2 0 do a b + i + j + + loop loop ;
T{ 1 2 l-nested -> 27 }T
: l-leave {: lim :} 0 100 0 do i lim = if leave then 1+ loop lim ;
T{ 7 l-leave -> 7 7 }T
: l-exit {: a :} 10 0 do i a = if i unloop exit then loop -1 ;
T{ 4 l-exit -> 4 }T
T{ 20 l-exit -> -1 }T
: l-exit2 {: a b :} a 0< if b exit then a b + ;
: l-after ( -- ) 5 {: x :} -1 7 l-exit2 x 1 2 l-exit2 x ;
T{ l-after -> 7 5 3 5 }T

\ THROW out of a definition with locals: CATCH restores the locals stack,
\ so the catcher's own locals are intact.
: l-thrower {: a b | c :} a b + to c c 0> if c throw then c ;
: l-catcher {: k :} k 3 ['] l-thrower catch dup if nip nip then k ;
T{ 1 l-catcher -> 4 1 }T
T{ -5 l-catcher -> -2 0 -5 }T
: l-deep {: n :} n 0= if 99 throw then n 1- recurse ;
: l-catch-deep {: a b :} 10 ['] l-deep catch nip a b ;
T{ 1 2 l-catch-deep -> 99 1 2 }T
T{ 1 2 l-catch-deep -> 99 1 2 }T

\ Float locals.
: l-f {: f: x f: y :} x y f- ;
T{ 5e 3e l-f f>s -> 2 }T
: l-mixed {: a f: x b :} x a s>f f* b s>f f+ ;
T{ 3 2.5e 1 l-mixed f>s -> 8 }T
: l-fto {: f: x | f: y :} x x f* to y y x f+ ;
T{ 3e l-fto f>s -> 12 }T
\ Double locals.
: l-d {: d: d n :} d n m+ ;
T{ 1000000000000. 5 l-d -> 1000000000005. }T
: l-dto {: d: d :} 7. to d d ;
T{ 1. l-dto -> 7. }T

\ LOCALS| takes the top of the stack first.
: l-bar locals| a b c | a b c ;
T{ 1 2 3 l-bar -> 3 2 1 }T

\ More locals than the fixed-offset primitives reach.
: l-many {: a b c d e f g h i j k l m n o p q r s t :}
  t s r q p o n m l k j i h g f e d c b a  a t + to a a ;
T{ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 l-many
   -> 20 19 18 17 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 21 }T

\ Recursion: every activation has its own frame.
: l-fact {: n :} n 1 > if n n 1- recurse * else 1 then ;
T{ 10 l-fact -> 3628800 }T

\ A name declared over several lines, and locals that shadow words.
: l-lines {: a
    b :} b a ;
T{ 1 2 l-lines -> 2 1 }T
: l-shadow {: dup swap :} swap dup ;
T{ 1 2 l-shadow -> 2 1 }T

\ Locals declared inside a control structure live until its paths join
\ (THEN, the loop's end); branches out of them drop them on the way.
: s-do 5 0 do i {: x :} x 2* loop ;
T{ s-do -> 0 2 4 6 8 }T
: s-while 0 5 begin dup while dup {: k :} 1- swap k + swap repeat drop ;
T{ s-while -> 15 }T
: s-if ( f -- n ) if 10 {: a :} a 1+ else 20 {: b :} b 2* then ;
T{ true s-if false s-if -> 11 40 }T
: s-leave 0 10 0 do i {: v :} v 5 = if leave then v + loop ;
T{ s-leave -> 10 }T
: s-until 0 begin 1+ dup {: c :} c 5 = until ;
T{ s-until -> 5 }T
: s-outer {: a :} 3 0 do i {: b :} a b + loop a ;
T{ 10 s-outer -> 10 11 12 10 }T
: s-exit {: a :} 3 0 do i {: b :} b 1 = if a b + unloop exit then loop -1 ;
T{ 10 s-exit -> 11 }T
: s-skip 0 0 ?do i {: q :} q loop 7 ;
T{ s-skip -> 7 }T
: s-case ( n -- m ) case 1 of 100 {: h :} h 1+ endof 2 of 200 endof -1 swap endcase ;
T{ 1 s-case 2 s-case 3 s-case -> 101 200 -1 }T
: s-nest 0 3 0 do 2 0 do i j {: a b :} a b + + loop loop ;
T{ s-nest -> 9 }T
: s-float 0e 3 0 do i s>f {: f: r :} r r f* f+ loop ;
T{ s-float f>s -> 5 }T

\ A definition that fails while it is compiled leaves no locals behind for
\ the next one (the failure leaves the system compiling; [ ends that).
s" : l-broken {: a :} no-such-word ;" ' evaluate catch
[
T{ nip nip -> -13 }T
lp@ constant lp-mark
: l-fresh 1 2 + ;
T{ l-fresh lp@ lp-mark = -> 3 true }T

\ The locals stack is balanced after all of the above.
lp@ constant lp-before
T{ 5 l-sum drop 3 l-catcher 2drop lp@ lp-before = -> true }T
T{ s-do s-while s-leave s-until 2drop 2drop 2drop 2drop lp@ lp-before = -> true }T
T{ 10 s-outer 10 s-exit s-skip 1 s-case 2drop 2drop 2drop drop lp@ lp-before = -> true }T
T{ true s-if false s-if s-nest 2drop drop s-float fdrop lp@ lp-before = -> true }T

cr .( locals errors: ) #errors @ . cr
bye
