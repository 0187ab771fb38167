\ The whole shared conformance run, then leave.
s" runtests.fth" included
bye
