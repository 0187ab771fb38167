\ The interactive prompt: QUIT and " ok", with the line editor
\ (lineedit.fs) when standard input is a terminal.

internal
\ Whether standard input is a terminal, asked once when first needed.
variable terminal-input   1 terminal-input !   \ 1: not asked yet
: interactive? ( -- flag )
  terminal-input @ dup 1 = if drop 0 fd-terminal? dup terminal-input ! then ;

\ A line from the terminal is edited, other input is read as it comes.
: terminal-line ( c-addr u1 -- u2 flag )
  interactive? if edit-line else (read-stdin-line) then ;
' terminal-line is read-terminal-line
: prompt-refill ( -- flag ) interactive? if prompt-line on tib-refill else stdin-refill then ;
' prompt-refill is terminal-refill
\ A word redefined on a line typed at the prompt is named on that line.
: (typing-at-prompt?) ( -- flag ) source-id 0= blk @ 0= and interactive? and ;
' (typing-at-prompt?) is typing-at-prompt?

: .ok ( -- ) state @ if ."  compiled" else ."  ok" then cr ;

\ What the prompt shows once before its first line (the banner), inside its
\ CATCH, so that an interrupt right after it is the prompt's to report.
variable greeting   0 greeting !   \ an xt or 0

: (prompt-line) ( -- )
  greeting @ ?dup if greeting 0! execute then
  refill 0= if ?closed interactive? if cr then 0 (bye) then
  interpret  interactive? if .ok then ;

: reset-system ( -- )
  sp0 @ sp!  fp0 @ fp!  lp0 @ lp!  state off
  (source-id) 0!  blk 0!  #source 0!  >in 0! ;

\ Without a terminal an uncaught error ends the run, after its place.
: prompt-error ( n -- )
  interactive? if .error reset-system exit then
  record-error .error 1 (bye) ;

\ The prompt itself: from empty stacks, line by line.
: (quit) ( -- )
  rp0 @ rp!  handler 0!  state off  (source-id) 0!  blk 0!  #source 0!  >in 0!
  s" stdin" source-name 2!  line# 0!
  begin ['] (prompt-line) catch ?dup if prompt-error then again ;

\ At the prompt nothing lies outside it: an error that no CATCH takes (an
\ interrupt that came while the last error was reported, say) is reported
\ like any other, on the prompt's own stacks, and the prompt goes on. A report
\ that fails itself, but for an interrupt, ends the session instead of
\ reporting again.
: prompt-uncaught ( n -- )
  rp0 @ rp!  >r sp0 @ sp! r>
  reporting @ over -28 <> and if 1 halt then
  reporting on  prompt-error  reporting off  (quit) ;

public
: quit ( -- ) ['] prompt-uncaught is uncaught  (quit) ;
