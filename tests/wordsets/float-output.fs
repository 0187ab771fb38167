\ Float output through F. FE. FS. and F.S at several precisions: rounding
\ with carries into a new digit, tiny and huge values, infinities and NaNs.
\ float-output.out holds the exact expected text (each line ends in the
\ space that the output words print).
decimal

\ The default precision.
precision . cr
1.5e f. cr
1e f. cr
0e f. cr
-2.25e f. cr
1234.5e f. cr
0.001e f. cr
1e-5 f. cr
1e20 f. cr
123456789012345678e f. cr
1.5e fs. cr
1e20 fs. cr
-1.5e-7 fs. cr
0e fs. cr

\ Rounding to nearest on the exact binary value, a tie to the even digit
\ (1.25 is exact), and carries.
2 set-precision
1.25e f. cr
1.25e fs. cr
-1.25e f. cr
3 set-precision
9.996e f. cr
0.9996e f. cr
99.95e f. cr
9.996e fs. cr
0.012345e f. cr

\ Engineering notation: exponents are multiples of three.
6 set-precision
12345e fe. cr
1.5e-7 fe. cr
0e fe. cr
-1e fe. cr
100e fe. cr
1e-3 fe. cr
4 set-precision
999.9999e fe. cr

\ Tiny and huge values.
6 set-precision
1e-300 fs. cr
1e-310 fs. cr
1.7976931348623157e308 fs. cr
1e300 fe. cr
1e-20 f. cr
17 set-precision
0.1e fs. cr
1e 3e f/ fs. cr
0.3e fs. cr

\ Infinities and NaNs.
15 set-precision
1e 0e f/ f. cr
-1e 0e f/ f. cr
0e 0e f/ f. cr
1e 0e f/ fs. cr
-1e 0e f/ fe. cr
0e 0e f/ fs. cr

\ Negative zero keeps its sign; the 16th and 17th digits are exact.
-0e f. cr
-0e fs. cr
-0e fe. cr
0.3e fs. cr
2e-1 f. cr

\ The float stack display.
f.s cr
1e 2.5e -3e f.s cr
fdrop fdrop fdrop f.s cr
bye
