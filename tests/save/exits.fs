\ Entry words that end in each way a saved image can end.
: returns ( -- ) ." returned" cr ;
: quits ( -- ) ." quitting" cr 7 (bye) ;
: fails ( -- ) ." failing" cr s" no-such-file-here" r/o open-file throw drop ;
