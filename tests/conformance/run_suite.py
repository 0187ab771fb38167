"""Runs one of the shared Forth 2012 test programs on an engine, from a
scratch folder (the file tests write files there), and checks that it ran
to its end with no error: tester.fr counts the failed tests in #ERRORS.

usage: run_suite.py ENGINE TESTS-FOLDER SUITE"""
import os
import re
import subprocess
import sys
import tempfile

engine, folder, suite = sys.argv[1:4]

# Each suite: the test programs it needs before its own, in runtests.fth order,
# and, for the suites that end with the error report of errorreport.fth, the
# row of that report that must show no errors.
base = ["tester.fr", "core.fr", "utilities.fth", "errorreport.fth"]
suites = {
    "core": (["tester.fr", "core.fr"], None),
    "coreext": (base + ["coreexttest.fth"], None),
    "exception": (base + ["exceptiontest.fth"], None),
    "facility": (base + ["facilitytest.fth"], None),
    "file": (base + ["coreexttest.fth", "filetest.fth"], None),  # filetest uses SI_INC of coreexttest
    "tools": (base + ["toolstest.fth"], None),
    "searchorder": (base + ["searchordertest.fth"], None),
    "double": (base + ["doubletest.fth"], r"Double number +0[^0-9]"),
    "locals": (base + ["localstest.fth"], r"Locals +0[^0-9]"),
    "memory": (base + ["memorytest.fth"], r"Memory-allocation +0[^0-9]"),
    # The whole run, which reports itself.
    "all": (["runtests.fth"], r"Total +0[^0-9]"),
}

with tempfile.TemporaryDirectory() as scratch:
    report = None
    if suite == "prelim":
        driver = 'S" %s" INCLUDED\nBYE\n' % os.path.join(folder, "prelimtest.fth")
    else:
        files, report = suites[suite]
        driver = "".join('S" %s" INCLUDED\n' % os.path.join(folder, f) for f in files)
        if report and suite != "all":
            driver += "REPORT-ERRORS\n"
        driver += "DECIMAL CR .( conformance errors: ) #ERRORS @ . CR BYE\n"
    with open(os.path.join(scratch, "driver.fth"), "w") as f:
        f.write(driver)
    # The keyboard test of core.fr reads a line: give it one.
    result = subprocess.run([engine, "driver.fth"], cwd=scratch, input=b"a line\n",
                            capture_output=True, timeout=120)
    out = result.stdout.decode("latin-1")
    err = result.stderr.decode("latin-1")
    sys.stdout.write(out)
    sys.stdout.write(err)
    failures = len(re.findall(r"INCORRECT RESULT|WRONG NUMBER OF RESULTS", out))
    if suite == "prelim":
        ok = re.search(r"\b0 tests failed", out) is not None
    else:
        m = re.search(r"conformance errors: (-?\d+)", out)
        ok = m is not None and m.group(1) == "0"
        if report and not re.search(report, out):
            ok = False
    print("\n%s on %s: status %d, %d failed tests reported" %
          (suite, os.path.basename(engine), result.returncode, failures))
    sys.exit(0 if ok and failures == 0 and result.returncode == 0 else 1)
