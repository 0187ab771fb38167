\ The shared conformance program localstest.fth with the files it needs first,
\ then the error report.
s" tester.fr" included
s" utilities.fth" included
s" errorreport.fth" included
s" localstest.fth" included
REPORT-ERRORS
bye
