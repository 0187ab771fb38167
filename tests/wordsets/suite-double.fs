\ The shared conformance program doubletest.fth with the files it needs first,
\ then the error report.
s" tester.fr" included
s" utilities.fth" included
s" errorreport.fth" included
s" doubletest.fth" included
REPORT-ERRORS
bye
