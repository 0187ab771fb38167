\ The block words on a block file of their own: buffers and their
\ replacement, UPDATE and writing back, LOAD THRU and the words that behave
\ otherwise inside a block (BLK \ ( EVALUATE REFILL SAVE-INPUT), and bad
\ block numbers. Checked with the T{ ... }T tester, and the file is read
\ with the file words to see what reached it. Ends with the error count.
s" tester.fr" included decimal
: s= ( c-addr1 u1 c-addr2 u2 -- flag ) compare 0= ;

s" blocks-test.fb" delete-file drop
s" blocks-test.fb" open-blocks

\ What the file holds of block u (blanks past its end).
create file-buffer 1024 allot
: file-text ( u -- c-addr )
  file-buffer 1024 blank
  s" blocks-test.fb" r/o bin open-file throw >r
  1- 1024 * 0 r@ reposition-file throw
  file-buffer 1024 r@ read-file throw drop  r> close-file throw  file-buffer ;
\ Text into line n of block u, marked for writing.
: line! ( c-addr u1 u n -- ) 64 * swap block + swap move update ;
\ Block u holds its number, written as text at its start.
: mark ( u -- ) dup buffer swap 0 <# #s #> rot swap move update ;

\ BLOCK and BUFFER give the same buffer for the same block; BUFFER blanks
\ a block it assigns.
T{ 1 block 1 block = 1 buffer 1 block = -> true true }T
T{ 5 buffer 1024 -trailing nip -> 0 }T

\ UPDATE marks the last block used; FLUSH writes it and frees the buffers.
T{ 1 buffer drop s" hello" 1 0 line! -> }T
T{ 1 file-text c@ -> bl }T
T{ flush 1 file-text 5 s" hello" s= -> true }T
T{ 1 block 5 s" hello" s= -> true }T
\ EMPTY-BUFFERS forgets what was not written.
T{ s" jelly" 1 0 line! empty-buffers 1 block 5 s" hello" s= -> true }T
\ SAVE-BUFFERS writes and keeps the buffers.
T{ s" world" 1 1 line! save-buffers 1 file-text 64 + 5 s" world" s= -> true }T
\ Writing a block past the end fills the gap with blank blocks.
T{ 4 mark flush 3 file-text 1024 -trailing nip 4 file-text c@ -> 0 char 4 }T

\ Eight buffers: a ninth block takes the one used least recently, which is
\ written back first if UPDATE marked it.
empty-buffers
T{ 12 mark 13 mark 14 mark 15 mark 16 mark 17 mark 18 mark 19 mark -> }T
T{ 12 file-text c@ -> bl }T
T{ 20 block drop 12 file-text 2 s" 12" s= 13 file-text c@ -> true bl }T
T{ 13 block drop 21 block drop 13 file-text c@ 14 file-text 2 s" 14" s= -> bl true }T
T{ 13 block 2 s" 13" s= -> true }T
T{ flush 19 file-text 2 s" 19" s= 13 file-text 2 s" 13" s= -> true true }T

\ Bad block numbers.
T{ 0 ' block catch -> 0 -35 }T
T{ -1 ' buffer catch -> -1 -35 }T
T{ max-block 1+ ' block catch -> max-block 1+ -35 }T
T{ 0 ' load catch -> 0 -35 }T
T{ max-block buffer drop -> }T
empty-buffers

\ LOAD: BLK is the block; \ ends a 64-character line; ( ends at the end of
\ the block at the latest; EVALUATE and INCLUDED see BLK 0 and restore it.
30 buffer drop
s" blk @ constant blk-at-load" 30 0 line!
s" 1 constant one \ 2 constant two" 30 1 line!
s" 3 constant three" 30 2 line!
s\" s\" blk @\" evaluate constant blk-in-evaluate blk @ constant blk-after" 30 3 line!
s" ( a comment that the end of the block ends" 30 15 line!
s" 999 constant leaked" 31 5 line!
flush
T{ 30 load blk @ -> 0 }T
T{ blk-at-load one three blk-in-evaluate blk-after -> 30 1 3 0 30 }T
T{ s" two" find-name s" leaked" find-name -> 0 0 }T
\ A file included from a block: BLK is 0 in it, the block's again after.
: write-file-line ( c-addr u c-addr2 u2 -- )
  w/o create-file throw >r  r@ write-line throw  r> close-file throw ;
s" blk @ constant blk-in-include" s" blk-include.fs" write-file-line
s\" s\" blk-include.fs\" included blk @ constant blk-after-include" 38 0 line!
T{ 38 load blk-in-include blk-after-include -> 0 38 }T
s" blk-include.fs" delete-file drop

\ THRU loads each block in turn; REFILL in a block goes on to the next at
\ once (its flag is interpreted there).
variable loads
s" 1 loads +!" 31 0 line!
s" 1 loads +! 32 constant first refill 99 constant skipped" 32 0 line!
s" constant refilled-flag blk @ constant refilled" 33 0 line!
T{ 31 32 thru loads @ -> 2 }T
T{ first refilled-flag refilled s" skipped" find-name -> 32 true 33 0 }T

\ A nested LOAD that uses every buffer: the outer block is fetched again.
s" 35 load blk @ constant back-in-34" 34 0 line!
s" 40 block drop 41 block drop 42 block drop 43 block drop" 35 0 line!
s" 44 block drop 45 block drop 46 block drop 47 block drop" 35 1 line!
s" 1 constant after-nested" 34 1 line!
flush
T{ 34 load back-in-34 after-nested -> 34 1 }T

\ SAVE-INPUT and RESTORE-INPUT in a block: interpreting goes on after
\ SAVE-INPUT once more.
variable restores
s" save-input" 36 0 line!
s" 1 restores +! restores @ 1 = [if] restore-input [then]" 36 1 line!
flush
T{ 36 load restores @ -> false 2 }T

\ An error in a block leaves the buffers and the input as they were.
s" 1 loads ! undefined-word-here 2 loads !" 37 0 line!
T{ 37 ' load catch nip blk @ loads @ -> -13 0 1 }T
T{ 37 block 9 s" 1 loads !" s= -> true }T

\ LIST shows the block and sets SCR.
T{ 30 list scr @ -> 30 }T

T{ s" block" environment? s" block-ext" environment? -> true true true true }T

close-blocks
s" blocks-test.fb" delete-file drop
cr .( block errors: ) #errors @ . cr
bye
