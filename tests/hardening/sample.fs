\ A small but real image for the mutation tests and the loader's fuzz corpus:
\ colon definitions, a variable, a constant, a defining word with DOES>, a loop
\ and relocated addresses all over. The boot code ends with status 42 when
\ everything computed as expected (7 otherwise); the throw entry ends with 77.
\ The loop count is masked, so that a mutant whose count became an address
\ still ends soon.
VARIABLE total
10 CONSTANT ten
CREATE three+  3 ,  DOES> @ + ;
: sum-to ( n -- n' )  15 AND  0 SWAP 0 DO  I +  LOOP ;
: check ( -- )  ten sum-to three+ total !  total @ 48 = IF 42 ELSE 7 THEN HALT ;
: caught ( code -- )  DROP 77 HALT ;
BOOT-ENTRY check
THROW-ENTRY caught
