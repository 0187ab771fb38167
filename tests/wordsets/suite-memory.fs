\ The shared conformance program memorytest.fth with the files it needs first,
\ then the error report.
s" tester.fr" included
s" utilities.fth" included
s" errorreport.fth" included
s" memorytest.fth" included
REPORT-ERRORS
bye
