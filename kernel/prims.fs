\ The first word list, with a header for every primitive of the engine.
\ A primitive has no code field in the dictionary: its header carries its
\ execution token in the cell after the name (the flag NAME-ALIAS).

10 hashed-wordlist forth-wordlist

\ R@ is the loop index primitive: the top return-stack cell either way.
synonym r@ i
\ The primitive EXIT, for code that compiles it after EXIT became immediate.
synonym (exit) exit

primitive-headers
