\ The shared conformance program doubletest.fth after the files it needs (the tester,
\ the core tests that define its constants, the utilities), then the report.
s" tester.fr" included
s" core.fr" included
s" utilities.fth" included
s" errorreport.fth" included
s" doubletest.fth" included
REPORT-ERRORS
bye
