"""Tests of the system image through a real program: the command line and
exit statuses, error messages with file and line, CATCH of the signals the
engine turns into throw codes, the prompt and line editor on a
pseudo-terminal, SEE and WORDS.

usage: system_test.py ENGINE VERSION"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

import ptyrun

ENGINE, VERSION = sys.argv[1], sys.argv[2]


def morvak(*args, stdin=b"", cwd=None):
    r = subprocess.run([ENGINE, *args], input=stdin, capture_output=True, timeout=20, cwd=cwd)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def file(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path


class CommandLine(Files):
    def test_statuses_and_output(self):
        # (arguments, standard input, status, standard output)
        cases = [
            (["-e", "2 3 + . cr bye"], b"", 0, "5 \n"),
            (["-e", "7 (bye)"], b"", 7, ""),
            (["-e", "1 .", "-e", "2 . cr"], b"", 0, "1 2 \n"),
            (["-e", "255 (bye)"], b"", 255, ""),
            (["-e", ".( a) cr"], b"", 0, "a\n"),          # no BYE: ends with 0 after the arguments
            (["-e", "foo"], b"", 1, ""),
            (["-e", "drop"], b"", 1, ""),
            (["-e", "1 throw"], b"", 1, ""),
            ([], b"2 3 + . cr\n", 0, "5 \n"),               # piped input: no prompt, ends at its end
            ([], b"1 . cr\nfoo\n2 . cr\n", 1, "1 \n"),     # ... and at the first error
            ([], b"3 . cr bye 4 . cr\n", 0, "3 \n"),
        ]
        for args, stdin, status, out in cases:
            with self.subTest(args=args, stdin=stdin):
                got = morvak(*args, stdin=stdin)
                self.assertEqual(got[0], status, got)
                self.assertEqual(got[1], out)

    def test_files_and_code_run_in_the_order_given(self):
        lib = self.file("lib.fs", ": twice ( n -- 2n ) 2 * ;\n")
        main = self.file("main.fs", "21 twice . cr\n")
        self.assertEqual(morvak("-e", "1 . cr", lib, main, "-e", "5 twice . cr"), (0, "1 \n42 \n10 \n", ""))

    def test_long_lines_in_a_file(self):
        f = self.file("long.fs", ".( " + "x" * 3000 + ") cr\n")
        self.assertEqual(morvak(f), (0, "x" * 3000 + "\n", ""))

    def test_scripts_run_by_their_first_line(self):
        body = (": show ( -- ) begin next-arg dup while type space repeat 2drop ;\n"
                "1 arg type space show 1 . #! a comment 2 .\n cr argc @ . cr 3 (bye)\n")
        env = dict(os.environ, PATH=os.path.dirname(ENGINE) + os.pathsep + os.environ["PATH"])
        for first in ("#!/usr/bin/env " + os.path.basename(ENGINE), "#! " + ENGINE):
            with self.subTest(first=first):
                script = self.file("script", first + "\n" + body)
                os.chmod(script, 0o755)
                r = subprocess.run(["./script", "a", "b c"], capture_output=True, timeout=20, cwd=self.dir.name, env=env)
                self.assertEqual((r.returncode, r.stdout.decode(), r.stderr.decode()),
                                 (3, "./script a b c 1 \n4 \n", ""))

    def test_bye_in_a_file_ends_the_run(self):
        f = self.file("b.fs", "1 . cr bye\n2 . cr\n")
        self.assertEqual(morvak(f, "-e", "3 . cr"), (0, "1 \n", ""))

    def test_help_prints_the_systems_usage(self):
        status, out, err = morvak("--help")
        self.assertEqual(status, 0)
        self.assertIn("Usage: ", err)
        self.assertIn("Usage: %s [engine options] [FILE | -e CODE]...\n" % ENGINE, err)
        self.assertIn("  -                   include the standard input\n", err)
        self.assertIn("  -e CODE             evaluate CODE\n", err)
        self.assertEqual(morvak("-h")[0], 0)

    def test_dash_e_without_code(self):
        status, _, err = morvak("-e")
        self.assertEqual(status, 2)
        self.assertEqual(err, "%s: -e needs an argument\n" % ENGINE)

    def test_a_dash_includes_the_standard_input(self):
        f = self.file("f.fs", ": twice 2 * ;\n")
        # (arguments, standard input, status, output, error stream)
        cases = [
            (["-"], b"3 . cr\n", 0, "3 \n", ""),
            ([f, "-", "-e", "bye"], b"21 twice .\n", 0, "42 ", ""),
            (["-", "-e", "depth . bye"], b"1 2\n3\n", 0, "3 ", ""),
            (["-", "-e", "bye"], b"1 .\n2 nosuch\n", 1, "1 ", "stdin:2:3: Undefined word: nosuch\n2 nosuch\n  ^^^^^^\n"),
            # read to its end and left open: KEY then sees the end, not a file
            (["-", f, "-e", "key . bye"], b"5 .\n", 0, "5 4 ", ""),
            (["-", "-"], b"7 .\n", 0, "7 ", ""),
        ]
        for args, stdin, status, out, err in cases:
            with self.subTest(args=args, stdin=stdin):
                self.assertEqual(morvak(*args, stdin=stdin), (status, out, err))


class Compiler(unittest.TestCase):
    def test_every_control_structure(self):
        # The fixture ends with 0 when every check holds, else the check's number.
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image-tool", "control.fs")
        # It defines BOOT, as the system does: no warning wanted.
        self.assertEqual(morvak("-e", "warnings off", source, "-e", "boot"), (0, "", ""))


class Numbers(unittest.TestCase):
    def test_conversion(self):
        # (text, what . or d. prints)
        cases = [
            ("#10 .", "10 "), ("$10 .", "16 "), ("%10 .", "2 "), ("'a' .", "97 "),
            ("-5 .", "-5 "), ("$-10 .", "-16 "), ("-5. d.", "-5 "), ("123. d.", "123 "),
            ("hex ff decimal .", "255 "), ("2 base ! 1010 decimal .", "10 "),
            ("36 base ! z decimal .", "35 "),
            # A '.' anywhere makes a double; DPL counts the digits after it.
            ("1.5 d.", "15 "), ("-1.25 dpl @ . d.", "2 -125 "), ("12. dpl @ . d.", "0 12 "),
            ("7 dpl @ . .", "-1 7 "),
        ]
        for text, out in cases:
            with self.subTest(text=text):
                self.assertEqual(morvak("-e", text + " bye"), (0, out, ""))

    def test_not_numbers(self):
        for text in ("-.", "$", "1x", "'ab'", "#a", "%2", "1.5.3", "1..5", ".5"):
            with self.subTest(text=text):
                self.assertEqual(morvak("-e", text),
                                 (1, "", "-e:1:1: Undefined word: %s\n%s\n%s\n" % (text, text, "^" * len(text))))


class Messages(Files):
    def test_error_in_a_file_names_file_line_and_column_and_marks_the_word(self):
        inner = self.file("inner.fs", ": ok1 1 ;\n  2 3 nosuch 4\n")
        outer = self.file("outer.fs", "1 drop\ninclude %s\n" % inner)
        status, _, err = morvak(outer)
        self.assertEqual(status, 1)
        self.assertEqual(err, "%s:2:7: Undefined word: nosuch\n  2 3 nosuch 4\n      ^^^^^^\n" % inner)

    def test_a_file_found_beside_the_including_one_leaves_no_stale_name(self):
        self.file("in.fs", ".( inner) cr\n")
        out = self.file("out.fs", "include in.fs  s\" /no/such\" r/o open-file throw\n")
        status, stdout, err = morvak(out, cwd="/")
        self.assertEqual((status, stdout), (1, "inner\n"))
        self.assertTrue(err.startswith("%s:1:43: %s\n" % (out, os.strerror(2))), err)

    def test_where_included_files_are_found(self):
        # sub/ holds a file beside the including one, lib/ is on the search path.
        for name, text in (("here.fs", ".( cwd-here) "), ("sub/here.fs", ".( beside) "),
                           ("only-cwd.fs", ".( only-cwd) "), ("lib/in-path.fs", ".( in-path) "),
                           ("sub/main.fs", "include here.fs include only-cwd.fs include in-path.fs cr\n")):
            os.makedirs(os.path.dirname(os.path.join(self.dir.name, name)), exist_ok=True)
            self.file(name, text)
        lib = os.path.join(self.dir.name, "lib")
        # (arguments, standard output)
        cases = [
            (["sub/main.fs"], "besideonly-cwdin-path\n"),
            (["-e", "include here.fs include in-path.fs"], "cwd-herein-path"),
        ]
        for args, out in cases:
            with self.subTest(args=args):
                self.assertEqual(morvak("-p", lib, *args, cwd=self.dir.name), (0, out, ""))
        status, _, err = morvak("-e", "include in-path.fs", cwd=self.dir.name)   # not on the path now
        self.assertEqual((status, err.splitlines()[0]), (1, "-e:1:1: in-path.fs: " + os.strerror(2)))

    def test_require_loads_a_file_once_by_its_real_name(self):
        self.file("lib.fs", ".( loaded) cr\n")
        os.mkdir(os.path.join(self.dir.name, "sub"))
        os.symlink("../lib.fs", os.path.join(self.dir.name, "sub", "link.fs"))
        for code in ("require lib.fs require ./lib.fs", "include lib.fs require sub/../lib.fs",
                     "require lib.fs s\" sub/link.fs\" required", "require ./sub/link.fs require %s/lib.fs" % self.dir.name):
            with self.subTest(code=code):
                self.assertEqual(morvak("-e", code, cwd=self.dir.name), (0, "loaded\n", ""))
        self.assertEqual(morvak("-e", "include lib.fs include ./lib.fs", cwd=self.dir.name), (0, "loaded\n" * 2, ""))

    def test_marker_follows_tabs(self):
        f = self.file("t.fs", "\t1 0 @\n")
        self.assertEqual(morvak(f)[2], "%s:1:6: Invalid memory address\n\t1 0 @\n\t    ^\n" % f)

    def test_texts(self):
        # (code, message on standard error after the place; the code is
        # shown below it with a word marked)
        cases = [
            ("foo", "Undefined word: foo\n"),
            ("drop", "Stack underflow\n"),
            (": push 100 0 do i loop ; " + "push " * 50, "Stack overflow\n"),
            (": fill-up 100000 0 do i loop ; fill-up", "Stack overflow\n"),
            (": deep recurse ; deep", "Return stack overflow\n"),
            (": x abort\" it went wrong\" ; 1 x", "it went wrong\n"),
            ("-4 throw", "Stack underflow\n"),
            ("-28 throw", "User interrupt\n"),
            ("5 throw", "Exception 5\n"),
            ("-100 throw", "Exception -100\n"),
            ("-1000 throw", "Exception -1000\n"),     # no host error number
            ("-512 throw", "Exception -512\n"),
            ("-400 throw", "Exception -400\n"),       # no signal number
            ("-258 throw", "signal 2\n"),
            ("-514 throw", os.strerror(2) + "\n"),
            ("s\" /no/such/file\" included", "/no/such/file: " + os.strerror(2) + "\n"),
            ("abort", "Aborted\n"),
            ("-1 throw", "Aborted\n"),
            ("-2 throw", "Aborted\n"),               # no ABORT" text to show
            ("1 recurse", "Interpreting a compile-only word: recurse\n"),
            ("1 0 /", "Division by zero\n"),
            (": d 7 swap mod ; 0 d", "Division by zero\n"),
            ("-2147483648 0 /", "Division by zero\n"),
            ("-2147483648 -1 /", "Division result out of range\n"),   # also -55, the same host trap
            ("-2147483648 -1 /mod", "Division result out of range\n"),
            ("-55 throw", "Floating-point unidentified fault\n"),
            # a division fault that was caught leaves no trace in later messages
            (": d 1 0 / ; ' d catch . -55 throw", "Floating-point unidentified fault\n"),
        ]
        for code, message in cases:
            with self.subTest(code=code):
                status, _, err = morvak("-e", code)
                self.assertEqual(status, 1)
                self.assertRegex(err, r"\A-e:1:\d+: " + re.escape(message + code + "\n") + r" *\^+\n\Z")

    def test_abort_text_once(self):
        # the text of an ABORT" that was reported is not shown for a later -2
        code = ": x 1 abort\" first\" ; ' x catch .error -2 throw"
        status, _, err = morvak("-e", code)
        self.assertEqual(status, 1)
        self.assertTrue(err.startswith("first\n"), err)
        self.assertRegex(err, r"-e:1:\d+: Aborted\n" + re.escape(code) + r"\n *\^+\n\Z")

    def test_places_in_code_and_standard_input(self):
        # (arguments, standard input, standard error)
        cases = [
            (["-e", "1 2 nosuch 3"], b"", "-e:1:5: Undefined word: nosuch\n1 2 nosuch 3\n    ^^^^^^\n"),
            (["-e", "1 .", "-e", "  0 @"], b"", "-e:1:5: Invalid memory address\n  0 @\n    ^\n"),
            ([], b"1 .\n2 3 foo\n", "stdin:2:5: Undefined word: foo\n2 3 foo\n    ^^^\n"),
            ([], b"\n\n\tabort\n", "stdin:3:2: Aborted\n\tabort\n\t^^^^^\n"),
            ([], b": x 1 0 / ;\nx\n", "stdin:2:1: Division by zero\nx\n^\n"),
        ]
        for args, stdin, err in cases:
            with self.subTest(args=args, stdin=stdin):
                self.assertEqual(morvak(*args, stdin=stdin)[0::2], (1, err))

    def test_unknown_options(self):
        for args in (["-q"], ["--frobnicate"], ["-e", "1 .", "-z"]):
            with self.subTest(args=args):
                status, _, err = morvak(*args)
                # The program as it was started, not its usual name
                self.assertEqual((status, err), (2, "%s: unknown option %s\n"
                                                 "Try '%s --help' for more information.\n" % (ENGINE, args[-1], ENGINE)))


class EverydayWords(Files):
    def test_what_they_print(self):
        # (code, standard output, standard error)
        cases = [
            ("255 hex. 0 h. -1 hex. 10 .", "$FF $0 $FFFFFFFF 10 ", ""),
            ("-1 0 ud. 1 0 6 ud.r 0 0 ud.", "4294967295      10 ", ""),   # UD.R adds no space
            ("1 2 ~~ drop", "", "-e:1: <2> 1 2 \n"),
            (": w 3 ~~ drop ; 7 w", "", "-e:1: <2> 7 3 \n"),
            ("hex ~~ 11 decimal ~~", "", "-e:1: <0> \n-e:1: <1> 17 \n"),
            # SYSTEM writes what is buffered before the command runs
            (".\" line1\" cr s\" echo line2\" system . . .\" line3\" cr", "line1\nline2\n0 0 line3\n", ""),
        ]
        for code, out, err in cases:
            with self.subTest(code=code):
                self.assertEqual(morvak("-e", code + " bye"), (0, out, err))
        f = self.file("w.fs", "1\n: w ( n -- n ) ~~ ;\n5 w ~~\n")
        self.assertEqual(morvak(f, "-e", "bye"), (0, "", "%s:2: <2> 1 5 \n%s:3: <2> 1 5 \n" % (f, f)))


class Signals(unittest.TestCase):
    def test_faults_are_caught_as_throw_codes(self):
        code = (": fetch0 0 @ ; : div0 1 0 / ; : ovf -2147483648 -1 / ; "
                "' fetch0 catch . ' div0 catch . ' fetch0 catch . ' div0 catch . ' ovf catch . cr bye")
        self.assertEqual(morvak("-e", code), (0, "-9 -55 -9 -55 -55 \n", ""))

    def test_output_into_a_closed_pipe_ends_the_run(self):
        p = subprocess.Popen([ENGINE, "-e", ": w 20000 0 do words loop ; w"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        p.stdout.read(10)
        p.stdout.close()
        p.wait(timeout=20)
        err = p.stderr.read()
        p.stderr.close()
        self.assertEqual(p.returncode, 1)
        self.assertIn(b"Broken pipe", err)

    def test_uncaught_fault_ends_a_program(self):
        self.assertEqual(morvak("-e", "0 @"), (1, "", "-e:1:3: Invalid memory address\n0 @\n  ^\n"))

    def test_interrupt_key_is_caught_as_minus_28(self):
        # The loop says it runs on the unbuffered error stream, so that the
        # signal cannot catch a buffered write half done.
        code = ": spin s\" ready\" stderr write-file drop begin again ; ' spin catch . cr bye"
        p = subprocess.Popen([ENGINE, "-e", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(p.stderr.read(5), b"ready")
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(timeout=20)
        self.assertEqual((p.returncode, out, err), (0, b"-28 \n", b""))


class Prompt(unittest.TestCase):
    def start(self):
        t = ptyrun.Terminal([ENGINE])
        self.addCleanup(t.kill)
        self.assertTrue(t.read_until(b"--help for the options.\r\n"), t.output)
        return t

    def line(self, t, keys, expect):
        # Keys typed before the editor reads them would be echoed by the
        # terminal too, and a line typed before the prompt takes it could be
        # matched by that echo instead of the system's answer.
        self.assertTrue(t.wait_for_key_reads(), t.output)
        mark = len(t.output)
        t.type(keys)
        self.assertTrue(t.read_until(expect), t.output[mark:])
        return t.output[mark:]

    def test_banner_ok_and_bye(self):
        t = self.start()
        self.assertIn(b"Morvak %s, a Forth system" % VERSION.encode(), t.output)
        self.assertIn(b"Type BYE to leave, run %s --help for the options." % ENGINE.encode(), t.output)
        self.line(t, b"2 3 + .\r", b" 5  ok\r\n")
        self.line(t, b": sq dup *\r", b" compiled\r\n")
        self.line(t, b"; 7 sq .\r", b" 49  ok\r\n")
        t.type(b"bye\r")
        self.assertEqual(t.wait(), 0)

    def test_error_prints_no_ok_and_cleans_the_stacks(self):
        t = self.start()
        out = self.line(t, b"1 2 3 nosuch\r", b"Undefined word: nosuch\r\n")
        self.assertNotIn(b"ok", out)
        self.line(t, b".s\r", b"<0>  ok\r\n")
        t.type(b"bye\r")
        self.assertEqual(t.wait(), 0)

    def test_ctrl_d_on_an_empty_line_ends_the_session(self):
        t = self.start()
        self.line(t, b"1 .\r", b"1  ok\r\n")
        # The terminal is raw only while a key is read: a Ctrl-D that comes
        # before that is the line discipline's end of file, which the console
        # reports as Ctrl-D too; send it again if it fell between the two.
        status = None
        for _ in range(5):
            t.type(b"\x04")
            status = t.wait(2)
            if status is not None:
                break
        self.assertEqual(status, 0)

    def test_interrupt_key_stops_a_runaway_loop(self):
        t = self.start()
        # The loop's own output, not the echo of the line that holds its text.
        self.line(t, b": spin .\" spinning\" begin again ; 1 2 spin\r", b"1 2 spin spinning")
        t.interrupt()
        self.assertTrue(t.read_until(b"User interrupt\r\n"))
        # The prompt reads the next line through its editor (line waits for
        # that), with the stack emptied, and echoes it once.
        out = self.line(t, b"depth .\r", b"0  ok\r\n")
        self.assertEqual(out.count(b"depth ."), 1, out)

    def test_ctrl_c_while_editing_drops_the_line(self):
        t = self.start()
        # The editor has echoed the line, so it is waiting for the next key.
        self.line(t, b"1 2 abc", b"abc")
        self.line(t, b"\x03", b"User interrupt\r\n")
        self.assertTrue(t.wait_for_key_reads())
        self.line(t, b"depth .\r", b"0  ok\r\n")

    def test_files_then_the_prompt(self):
        # --interactive (-I) and QUIT in -e code give the editing prompt with
        # " ok" after the arguments, which survives errors.
        with tempfile.TemporaryDirectory() as d:
            lib = os.path.join(d, "lib.fs")
            with open(lib, "w") as f:
                f.write(": twice 2 * ;\n")
            bad = os.path.join(d, "bad.fs")
            with open(bad, "w") as f:
                f.write(": thrice 3 * ;\nnosuch\n")
            for args, shown in ((["--interactive", lib], b""), ([lib, "-I"], b""), ([lib, "-e", "quit"], b""),
                                (["-I", bad], b"bad.fs:2:1: Undefined word: nosuch\r\n")):
                with self.subTest(args=args):
                    t = ptyrun.Terminal([ENGINE, *args])
                    self.addCleanup(t.kill)
                    self.assertTrue(t.read_until(shown), t.output)
                    # Ctrl-A goes to the start of the line: the editor is on
                    self.line(t, b"twice .\x0121 \r" if not shown else b"thrice .\x017 \r",
                              b"42  ok\r\n" if not shown else b"21  ok\r\n")
                    self.line(t, b"nosuch\r", b"Undefined word: nosuch\r\n")
                    self.line(t, b"1 .\r", b"1  ok\r\n")
                    t.type(b"bye\r")
                    self.assertEqual(t.wait(), 0)

    def test_ekey_decodes_cursor_and_function_keys(self):
        code = ": k 6 0 do ekey ekey>fkey swap hex . decimal . loop ; k cr bye"
        t = ptyrun.Terminal([ENGINE, "-e", code])
        self.addCleanup(t.kill)
        t.type(b"\x1b[Ax\x1b[3~\x1bOP\x1b[15~\x1bq")
        self.assertEqual(t.wait(), 0)
        self.assertIn(b"40000001 -1 78 0 40000008 -1 4000000B -1 4000000F -1 20000071 0 \r\n", t.output)

    def test_accept_keeps_the_programs_prompt(self):
        t = self.start()
        # The typed line holds "na" and "me? " apart, so that "name? " is the program's.
        self.line(t, b": ask .\" na\" .\" me? \" pad 40 accept pad swap type ; ask\r", b"name? ")
        self.assertTrue(t.wait_for_key_reads())   # ACCEPT's editor, not the terminal, takes the keys
        mark = len(t.output)
        t.type(b"bob\x7f\x7fen\r")   # backspaces redraw the line
        self.assertTrue(t.read_until(b" ben ok\r\n"), t.output[mark:])
        self.assertNotIn(b"\r", t.output[mark:t.output.index(b" ben ok")])

    def test_line_editing_keys(self):
        t = self.start()
        # (keys, what the edited line prints)
        cases = [
            (b"1 2 +x\x7f .\r", b" 3  ok"),                        # backspace
            (b"10 .\x1b[D\x1b[D\x1b[D1\r", b" 110  ok"),           # cursor left, insert
            (b"5 . abc\x01\x0b\r", b"  ok"),                        # Ctrl-A, Ctrl-K: empty line
            (b"7 . junk\x15 8 .\r", b" 8  ok"),                    # Ctrl-U
            (b"3 .\x014 \x05 5 .\r", b" 3 5  ok"),                 # Ctrl-A, Ctrl-E
            (b"12 .\x01\x1b[3~\r", b" 2  ok"),                     # Delete key
            (b"\x1b[A\x1b[A\x1b[B\r", b" 2  ok"),                  # history up, up, down
            (b"forth-wordl\t drop 4 .\r", b" 4  ok"),             # TAB completion
            (b": zzalpha 1 ; : zzbeta 2 ;\r", b"  ok"),
            (b"zz\t.\r", b" 2  ok"),                                # the newest first
            (b"zz\t\t.\r", b" 1  ok"),                             # TAB again: the next
            (b"zz\t\t\t.\r", b" 2  ok"),                          # and round again
        ]
        for keys, expect in cases:
            with self.subTest(keys=keys):
                self.line(t, keys, expect)


class ToStoresOnlyIntoValues(unittest.TestCase):
    def test_to_on_each_kind_of_word(self):
        # (definition, two values to store, how the word shows its value)
        stored = [
            ("0 value w", "7", "9", "w ."),
            ("1e fvalue w", "7e", "9e", "w f>d d."),
            ("1 2 2value w", "3 4", "4 5", "w + ."),
        ]
        for define, first, second, show in stored:
            with self.subTest(define=define):
                code = "%s %s to w %s : t %s to w ; t %s bye" % (define, first, show, second, show)
                self.assertEqual(morvak("-e", code), (0, "7 9 ", ""))
        refused = ["5 constant w", "variable w", "defer w", ": w ;", "create w", "10 buffer: w",
                   "2variable w", "0 0 2constant w"]
        for define in refused:
            for use in ("1 to w", ": t 1 to w ;", "1 +to w", ": t 1 +to w ;"):
                with self.subTest(define=define, use=use):
                    status, out, err = morvak("-e", "%s %s" % (define, use))
                    self.assertEqual(status, 1, (out, err))
                    self.assertIn("Invalid name argument\n", err)
        # Still -32 to a program that catches it, with the word unchanged.
        self.assertEqual(morvak("-e", "5 constant c s\" 1 to c\" ' evaluate catch . 2drop c . bye"), (0, "-32 5 ", ""))
        self.assertEqual(morvak("-e", ": l {: a :} 3 to a 4 +to a a . ; 1 l bye"), (0, "7 ", ""))


# SHOW prints the rest of its line in brackets: the line as the editor
# handed it to the system.
SHOW = b": show ( \"ccc\" -- ) .\" [\" source >in @ /string type .\" ]\" source nip >in ! ;\r"
# ACCEPT in a loop, each line printed in brackets.
ACCEPT_LOOP = ": t begin pad 200 accept pad swap .\" [\" type .\" ]\" cr again ; t"

HOME_KEYS = [b"\x01", b"\x1b[H", b"\x1bOH", b"\x1b[1~", b"\x1b[7~"]
END_KEYS = [b"\x05", b"\x1b[F", b"\x1bOF", b"\x1b[4~", b"\x1b[8~"]
# (keys typed, the line the system receives)
EDITING_CASES = (
    [(b"caf\xc3\xa9", "café"),
     (b"ab\xc3\xa9\x7fc", "abc"),                                   # backspace takes a whole character
     (b"\xc3\xa9t\xc3\xa9\x1b[D\x1b[D\x7fx", "xté"),                # cursor moves by characters
     ("日本".encode() + b"\x1b[D\x1b[Dx\x1b[C\x1b[3~", "x日"),        # wide characters, Delete
     (b"a\xe2\x82\xacb\x02\x02\x08", "\u20acb"),                   # Ctrl-B twice, Ctrl-H
     (b"one two\x17three", "one three"),                            # Ctrl-W
     (b"one two  \x17three", "one three"),
     (b"one three\x1bbtwo \x1bf four", "one two three four"),       # Alt-B, Alt-F
     (b"one three\x1b[1;5Dtwo \x1b[1;5C four", "one two three four"),   # Ctrl-Left, Ctrl-Right
     (b"abc\x01\x06\x0b", "a"),                                     # Ctrl-F, Ctrl-K
     (b"junk\x15new", "new")]                                       # Ctrl-U
    + [(b"bc" + home + b"a", "abc") for home in HOME_KEYS]
    + [(b"ab\x01" + end + b"c", "abc") for end in END_KEYS])


# A program's own prompt and ACCEPT, each line printed after it in brackets.
ASK_LOOP = ": t begin .\" name? \" pad 200 accept pad swap .\" [\" type .\" ]\" cr again ; t"
LEFT, RIGHT, UP = b"\x1b[D", b"\x1b[C", b"\x1b[A"
ALPHABET = "abcdefghijklmnopqrstuvwxyz"


def wide_line_cases(n):
    """(keys, the line received) for a line that starts with n columns left
    on its first row: moves, deletions and insertions across the rows."""
    text = ALPHABET[:20]
    return [
        (text.encode(), text),                                                   # typed over three rows
        (text.encode() + LEFT * 10 + b"X", text[:10] + "X" + text[10:]),         # back across a row start
        (text[:n + 4].encode() + LEFT * 4 + b"\x7f", text[:n - 1] + text[n:n + 4]),  # backspace at a row start
        (text.encode() + b"\x01" + RIGHT * (n + 2) + b"X", text[:n + 2] + "X" + text[n + 2:]),  # forward across
        (text.encode() + b"\x01X\x05Y", "X" + text + "Y"),                      # Home and End on the first and last row
        (UP, "X" + text + "Y"),                                                  # the long line recalled
        (UP + b"\x01\x0b" + b"short", "short"),                                   # a long line replaced by a short one
        (b"one two " + text[:n].encode() + b"\x17", "one two "),                   # Ctrl-W back over a row start
        (text.encode() + b"\x01" + RIGHT * n + b"\x1b[3~", text[:n] + text[n + 1:]),  # Delete at a row start
        # A wide character with one column left on its row goes to the next.
        ((text[:n - 1] + "日xyz").encode() + LEFT * 2 + b"Q", text[:n - 1] + "日xQyz"),
        ((text[:n - 1] + "日本").encode() + LEFT + b"\x7f", text[:n - 1] + "本"),
    ]


def screen_rows(data, width):
    """The rows that are not empty on a terminal of that width after data."""
    screen = ptyrun.Screen(width)
    screen.feed(data)
    return [row for row in screen.lines() if row]


def wrapped(text, width):
    """The rows a text typed in one go takes on a terminal of that width
    (wide characters that do not fit on a row go to the next)."""
    return screen_rows(text.encode(), width)


class LineEditor(unittest.TestCase):
    def start(self, args=(), **options):
        t = ptyrun.Terminal([ENGINE, *args], **options)
        self.addCleanup(t.kill)
        return t

    def line(self, t, keys, expect):
        self.assertTrue(t.wait_for_key_reads(), t.output)   # as Prompt.line
        mark = len(t.output)
        t.type(keys)
        self.assertTrue(t.read_until(expect, since=mark), t.output[mark:])
        return t.output[mark:]

    def received(self, t, keys, line, ok):
        self.line(t, keys, b"[" + line.encode() + b"]" + ok)

    def test_keys_at_the_prompt_and_in_accept(self):
        t = self.start()
        self.line(t, SHOW, b" ok\r\n")
        for keys, line in EDITING_CASES:
            with self.subTest(keys=keys, at="prompt"):
                # Ctrl-A and SHOW in front of the edited line.
                self.received(t, keys + b"\x01show \r", line, b" ok\r\n")
        t = self.start(["-e", ACCEPT_LOOP])
        for keys, line in EDITING_CASES:
            with self.subTest(keys=keys, at="accept"):
                self.received(t, keys + b"\r", line, b"\r\n")

    def test_lines_wider_than_the_terminal(self):
        # The screen shows the line wrapped at the width, once, after edits at
        # its start and end; the system receives it whole.
        t = self.start(env={"COLUMNS": "12"})
        self.assertTrue(t.read_until(b"options.\r\n"))
        self.line(t, SHOW, b" ok\r\n")
        mark = len(t.output)
        text = "show " + "abcdefgh " * 4 + "日本"
        self.received(t, text.encode() + b"\x01\x1bf\x1bfX\x05Y\x1b[D\x7f\r",
                      "abcdefghX abcdefgh abcdefgh abcdefgh 日Y", b" ok\r\n")
        screen = ptyrun.Screen(12)
        screen.feed(t.output[mark:])
        shown = "show abcdefghX abcdefgh abcdefgh abcdefgh 日Y"
        rows = [row.ljust(12) for row in screen.lines()]
        self.assertEqual(rows[:3], [shown[0:12], shown[12:24], shown[24:36]])
        self.assertTrue(rows[3].startswith(shown[36:] + " [a"), rows)

    def test_wide_lines_at_the_prompt_and_in_accept(self):
        # The screen shows every edited line wrapped at the width exactly as
        # the same text typed in one go would be, after the program's own
        # prompt in ACCEPT, with what the program then prints after it.
        # At the prompt SHOW goes in front of the edited line at the end.
        for mode, args, lead, tail in (("prompt", (), "", " ok"), ("accept", ("-e", ASK_LOOP), "name? ", "")):
            t = self.start(args, env={"COLUMNS": "12"})
            if mode == "prompt":
                self.assertTrue(t.read_until(b"options.\r\n"))
                self.line(t, SHOW, b" ok\r\n")
                show, shown_lead = b"\x01show ", "show "
            else:
                self.assertTrue(t.read_until(b"name? "))
                show, shown_lead = b"", ""
            for keys, line in wide_line_cases(12 - len(lead)):
                with self.subTest(mode=mode, keys=keys):
                    if keys == UP:   # the line recalled, SHOW and all
                        line, show_it = shown_lead + line, b"\x01show "[:len(show)]
                    else:
                        show_it = show
                    mark = t.output.rfind(b"\n") + 1
                    self.assertTrue(t.wait_for_key_reads())
                    shown = b"[" + line.encode() + b"]" + tail.encode() + b"\r\n"
                    self.line(t, keys + show_it + b"\r", shown)
                    end = t.output.rindex(shown) + len(shown)
                    self.assertEqual(screen_rows(t.output[mark:end], 12),
                                     wrapped(lead + shown_lead + line + " [" + line + "]" + tail, 12),
                                     t.output[mark:end])

    def test_a_wide_line_is_drawn_again_at_the_new_width(self):
        # A terminal that rewraps its rows (as most do) at the new width: the
        # editor draws the line again at once, before the next key.
        text = ALPHABET + "0123"
        for mode, args, lead in (("prompt", (), ""), ("accept", ("-e", ASK_LOOP), "name? ")):
            with self.subTest(mode=mode):
                t = self.start(args, unset=("COLUMNS", "LINES"), size=(24, 40))
                self.assertTrue(t.read_until(b"options.\r\n" if mode == "prompt" else b"name? "))
                self.assertTrue(t.wait_for_key_reads())
                self.line(t, text.encode() + LEFT * 3, b"\x1b[3D")
                shown = len(t.output)
                t.resize(24, 16)
                self.assertTrue(t.read_until(b"\x1b[J", since=shown), t.output[shown:])
                self.assertTrue(t.read_until(text[-6:].encode(), since=shown))
                self.line(t, b"X", b"X123\x1b[3D")   # drawn, and the cursor back after X
                screen = ptyrun.Screen(16)
                screen.feed((lead + text).encode() + LEFT * 3)   # the rows as the terminal rewrapped them
                screen.feed(t.output[shown:])
                line = text[:-3] + "X" + text[-3:]
                self.assertEqual([r for r in screen.lines() if r], wrapped(lead + line, 16), t.output[shown:])
                self.assertEqual(screen.col, (len(lead) + len(line) - 3) % 16)

    def test_a_stopped_line_is_drawn_once_after_fg(self):
        # Ctrl-Z gives the terminal to the shell; after fg the line is drawn
        # once more on the shell's new row (after the program's prompt), and
        # the editing goes on.
        for mode, args, lead, expect in (("prompt", (), "", b" 3  ok\r\n"),
                                         ("accept", ("-e", ASK_LOOP), "name? ", b"[1 2 + .]\r\n")):
            with self.subTest(mode=mode):
                t = self.start(args, job=True)
                self.assertTrue(t.read_until(b"options.\r\n" if mode == "prompt" else b"name? "))
                self.assertTrue(t.wait_for_key_reads())
                self.line(t, b"1 2 +", b"1 2 +")
                t.type(b"\x1a")
                self.assertTrue(t.read_until(b"Stopped\r\n$ "), t.output)
                mark = len(t.output)
                t.fg()
                self.assertTrue(t.read_until(b"1 2 +", since=mark), t.output[mark:])
                self.assertTrue(t.wait_for_key_reads())
                self.line(t, b" .\r", expect)
                after = t.output[mark:]
                self.assertEqual(after.count(b"1 2 +"), 1 if mode == "prompt" else 2, after)  # ACCEPT's line printed
                rows = screen_rows(t.output, 80)
                self.assertEqual(rows.count("$ fg"), 1, rows)
                self.assertTrue(rows[rows.index("$ fg") + 1].startswith(lead + "1 2 + ."), rows)

    def test_the_interrupt_key_after_a_resize(self):
        t = self.start(unset=("COLUMNS", "LINES"), size=(24, 80))
        self.assertTrue(t.read_until(b"options.\r\n"))
        self.line(t, b"1 2 abc", b"abc")
        mark = len(t.output)
        t.resize(30, 50)
        self.assertTrue(t.read_until(b"\x1b[J", since=mark))   # drawn again: the wait went on
        self.line(t, b"\x03", b"User interrupt\r\n")
        self.line(t, b"depth .\r", b" 0  ok\r\n")

    def test_the_width_follows_a_resize(self):
        t = self.start(unset=("COLUMNS", "LINES"), size=(24, 30))
        self.assertTrue(t.read_until(b"options.\r\n"))
        self.line(t, b"terminal-size . .\r", b" 30 24  ok\r\n")
        t.resize(40, 100)
        self.line(t, b"terminal-size . .\r", b" 100 40  ok\r\n")

    def test_history_search(self):
        t = self.start()
        self.line(t, SHOW, b" ok\r\n")
        for keys, line in [(b"show alpha one\r", "alpha one"), (b"show beta two\r", "beta two"),
                           (b"show gamma\r", "gamma"),
                           (b"\x12alp\r", "alpha one"),                 # Ctrl-R, Enter
                           (b"\x12show\x12\x12\r", "beta two"),          # Ctrl-R again: older ones
                           (b"\x12bet\x05 x\r", "beta two x"),          # another key takes the line
                           (b"show keep\x12zzz\x07\r", "keep"),         # Ctrl-G goes back
                           (b"\x12gammx\x7f\r", "gamma")]:              # backspace in the text
            with self.subTest(keys=keys):
                self.received(t, keys, line, b" ok\r\n")
        self.assertIn(b"(reverse-i-search)`alp': show alpha one", t.output)
        self.assertIn(b"(failed reverse-i-search)`zzz': ", t.output)

    def test_history_is_kept_between_sessions(self):
        with tempfile.TemporaryDirectory() as home:
            path = os.path.join(home, ".morvak_history")
            with open(path, "w") as f:
                f.write("".join("%d .\n" % i for i in range(150)))
            t = self.start(env={"HOME": home})
            self.assertTrue(t.read_until(b"options.\r\n"))
            self.line(t, b"\x1b[A\r", b" 149  ok\r\n")     # the file's last line
            with open(path) as f:
                self.assertEqual(f.read(), "".join("%d .\n" % i for i in range(50, 150)))  # cut to 100
            for keys in (b"1 .\r", b"1 .\r", b"2 .\r", b"\r"):
                self.line(t, keys, b"ok\r\n")
            t.type(b"bye\r")
            self.assertEqual(t.wait(), 0)
            with open(path) as f:
                lines = f.read().splitlines()
            # No line twice in a row, no empty line.
            self.assertEqual(lines[-4:], ["149 .", "1 .", "2 .", "bye"])
            t = self.start(env={"HOME": home})
            self.assertTrue(t.read_until(b"options.\r\n"))
            self.line(t, b"\x1b[A\x1b[A\r", b" 2  ok\r\n")

    def test_a_new_history_file_is_for_its_owner_alone(self):
        with tempfile.TemporaryDirectory() as home:
            path = os.path.join(home, ".morvak_history")
            mask = os.umask(0)   # the mode must not rely on the creation mask
            try:
                t = self.start(env={"HOME": home})
            finally:
                os.umask(mask)
            self.assertTrue(t.read_until(b"options.\r\n"))
            self.line(t, b"1 .\r", b" 1  ok\r\n")
            self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)

    def test_a_redefinition_is_named_on_its_line(self):
        t = self.start()
        self.line(t, b": dup 1 ;\r", b": dup 1 ; redefined dup  ok\r\n")
        self.line(t, b"warnings off : dup 2 ; dup .\r", b"dup . 2  ok\r\n")


class SeeAndWords(unittest.TestCase):
    def test_see(self):
        cases = [
            ("42 constant answer see answer", "42 constant answer\n"),
            ("variable v see v", "variable v 0 v !\n"),
            ("see dup", "dup is a primitive\n"),
            (": cnt 3 0 do i . loop ; see cnt", ": cnt\n  3 0 do\n    i .\n  loop ;\n"),
            (": sq dup * ; see sq", ": sq\n  dup * ;\n"),
            # Superinstructions show as the words they were fused from.
            (": f dup 5 < if 1+ then ; see f", ": f\n  dup 5 < if\n    1+\n  then ;\n"),
            (": g dup @ swap - ; see g", ": g\n  dup @ swap - ;\n"),
            (": poly fdup f* 2.5e f+ ; see poly", ": poly\n  fdup f* 2.5e0 f+ ;\n"),
            (": st s\" ab\" type ; see st", ": st\n  .\" ab\" ;\n"),
            (": dd create , does> @ 1+ ; see dd", ": dd\n  create , does> @ 1+ ;\n"),
            (": dd create , does> @ 1+ ; 4 dd x see x", "create x ( made by dd )\ndoes> @ 1+ ;\n"),
            ("defer df ' dup is df see df", "defer df ' dup is df\n"),
            (": im 1 ; immediate see im", ": im\n  1 ; immediate\n"),
        ]
        for code, text in cases:
            with self.subTest(code=code):
                status, out, _ = morvak("-e", code + " bye")
                self.assertEqual(status, 0)
                self.assertIn(text, out)

    def test_words_lists_new_words_first(self):
        status, out, _ = morvak("-e", ": zzfirst ; : zzsecond ; words bye")
        self.assertEqual(status, 0)
        self.assertTrue(out.startswith("zzsecond zzfirst "), out[:40])
        self.assertIn(" dup ", out.lower())


# Every word of the Forth 2012 word sets that the system has.
STANDARD_WORDS = r"""
    ! # #> #s ' ( * */ */mod + +! +loop , - . ." / /mod 0< 0= 1+ 1- 2! 2* 2/ 2@ 2drop 2dup
    2over 2swap : ; < <# = > >body >in >number >r ?dup @ abort abort" abs accept align
    aligned allot and base begin bl c! c, c@ cell+ cells char char+ chars constant count cr
    create decimal depth do does> drop dup else emit environment? evaluate execute exit
    fill find fm/mod here hold i if immediate invert j key leave literal loop lshift m* max
    min mod move negate or over postpone quit r> r@ recurse repeat rot rshift s" s>d sign
    sm/rem source space spaces state swap then type u. u< um* um/mod unloop until variable
    while word xor [ ['] [char] ] .( .r 0<> 0> 2>r 2r> 2r@ :noname <> ?do action-of again
    buffer: c" case compile, defer defer! defer@ endcase endof erase false hex holds is
    marker nip of pad parse parse-name pick refill restore-input roll s\" save-input
    source-id to true tuck u.r u> unused value within [compile] \ blk block buffer flush
    load save-buffers update empty-buffers list scr thru 2constant 2literal 2variable d+ d-
    d. d.r d0< d0= d2* d2/ d< d= d>s dabs dmax dmin dnegate m*/ m+ 2rot 2value du< catch
    throw at-xy key? page +field begin-structure cfield: ekey ekey>char ekey>fkey ekey?
    emit? end-structure field: k-alt-mask k-ctrl-mask k-delete k-down k-end k-f1 k-f2 k-f3
    k-f4 k-f5 k-f6 k-f7 k-f8 k-f9 k-f10 k-f11 k-f12 k-home k-insert k-left k-next k-prior
    k-right k-shift-mask k-up ms time&date bin close-file create-file delete-file
    file-position file-size include-file included open-file r/o r/w read-file read-line
    reposition-file resize-file w/o write-file write-line file-status flush-file include
    rename-file require required >float d>f f! f* f+ f- f/ f0< f0= f< f>d f@ falign
    faligned fconstant fdepth fdrop fdup fliteral float+ floats floor fmax fmin fnegate
    fover frot fround fswap fvariable represent df! df@ dfalign dfaligned dffield: dfloat+
    dfloats f** f. f>s fabs facos facosh falog fasin fasinh fatan fatan2 fatanh fcos fcosh
    fe. fexp fexpm1 ffield: fln flnp1 flog fs. fsin fsincos fsinh fsqrt ftan ftanh ftrunc
    fvalue f~ precision s>f set-precision sf! sf@ sfalign sfaligned sffield: sfloat+
    sfloats (local) locals| {: allocate free resize .s ? dump see words ahead bye cs-pick
    cs-roll forget n>r name>compile name>interpret name>string nr> synonym
    traverse-wordlist [defined] [else] [if] [then] [undefined] definitions forth-wordlist
    get-current get-order search-wordlist set-current set-order wordlist also forth only
    order previous -trailing /string blank cmove cmove> compare search sliteral replaces
    substitute unescape x-size xc!+ xc!+? xc, xc-size xc@+ xchar+ xemit xkey xkey?
    +x/string -trailing-garbage ekey>xchar x-width xc-width xchar- xhold x\string-
""".split()
# Words the README documents beyond the standard.
DOCUMENTED_WORDS = """
    binary octal hex. h. ud. ud.r cell- utime random seed choose place +place s+ slurp-file
    execute-parsing +to ?leave [: ;] ~~ forget pi system next-arg arg argc (bye) sp0 rp0 fp0
    lp0 >name .id toupper tolower ms@ vocabulary warnings open-blocks use max-block
    c-function lib-sym open-lib >c-string console-key console-key? save-system apropos
    internals internals-wordlist digit? number? number-fallback float-literal xt-see see-type
""".split()
# Helpers of the kernel, from the line editor, the locals, the C calls, SEE,
# the compiler and the command line, and primitives that only compiled code
# holds.
INTERNAL_WORDS = """
    ed-buf ed-text old-if scope-open gh-chain libc-symbol see-decode see-show-code fusion-fence
    interpret-name (header) reveal last-nt .usage boot main do-args lit branch ?branch
    (do) (loop) (lit+) (flit) (<?branch) local@ call-host xc-decode history-line output-tail
""".split()


def words_of(code):
    status, out, err = morvak("-e", code + " bye")
    return status, out.split(), err


class WordLists(unittest.TestCase):
    def test_words_shows_the_users_vocabulary_not_the_systems_helpers(self):
        status, names, _ = words_of("words")
        self.assertEqual(status, 0)
        self.assertEqual([w for w in INTERNAL_WORDS if w in names], [])
        self.assertEqual([w for w in DOCUMENTED_WORDS if w not in names], [])
        self.assertEqual(len(names), len(set(names)), "a name listed twice")

    def test_every_standard_word_is_in_the_forth_word_list(self):
        check = ": public? ( \"name\" -- ) parse-name 2dup forth-wordlist search-wordlist"
        check += " if drop 2drop else type space then ; "
        code = check + " ".join("public? " + w for w in STANDARD_WORDS)
        self.assertEqual(morvak("-e", code + " bye"), (0, "", ""))

    def test_the_internal_word_list_is_reached_by_its_name(self):
        cases = [
            ('s" ed-buf" find-name .', "0 "),
            ('s" ed-buf" internals-wordlist search-wordlist nip .', "-1 "),
            ('also internals s" ed-buf" find-name 0<> . previous s" ed-buf" find-name .', "-1 0 "),
            ("also internals order", "internals-wordlist forth-wordlist     forth-wordlist "),
            # SEE names the internal words that a definition calls.
            ("also internals : t ed-text ; previous see t", "\n: t\n  ed-text ;\n"),
        ]
        for code, out in cases:
            with self.subTest(code=code):
                self.assertEqual(morvak("-e", code + " bye"), (0, out, ""))
        status, names, _ = words_of("also internals words")
        self.assertIn("ed-buf", names)
        self.assertNotIn("dup", names)

    def test_apropos_lists_the_names_of_the_search_order_containing_a_text(self):
        cases = [
            ("apropos ORDER", {"order", "get-order", "set-order"}),
            (": MyWord ; apropos myw", {"MyWord"}),
            (": zzvoc-word ; vocabulary zzv zzv definitions : zzv-word ; apropos zzv",
             {"zzv", "zzv-word", "zzvoc-word"}),
            ("apropos ed-buf", set()),
            ("also internals apropos ed-buf", {"ed-buf"}),
        ]
        for code, expected in cases:
            with self.subTest(code=code):
                status, names, _ = words_of(code)
                self.assertEqual((status, set(names)), (0, expected))
        # A definition hidden by a newer one of the same name is not listed.
        status, names, _ = words_of("warnings off : dup dup ; apropos dup")
        self.assertEqual(names.count("dup"), 1)

    def test_words_fits_80_columns_without_a_terminal(self):
        status, out, _ = morvak("-e", ": a-name-of-twenty-chars ; words bye")
        self.assertEqual(status, 0)
        self.assertLessEqual(max(len(line) for line in out.splitlines()), 80)

    def terminal(self, rows, columns):
        t = ptyrun.Terminal([ENGINE], size=(rows, columns), unset=("LINES", "COLUMNS"))
        self.addCleanup(t.kill)
        self.assertTrue(t.read_until(b"--help for the options.\r\n"), t.output)
        self.assertTrue(t.wait_for_key_reads(), t.output)   # else the terminal echoes the first line too
        return t

    def test_words_fits_the_width_of_the_terminal(self):
        t = self.terminal(400, 40)
        mark = len(t.output)
        t.type(b"words\r")
        self.assertTrue(t.read_until(b" ok\r\n", since=mark), t.output[mark:])
        # The command, the names, the ok.
        lines = t.output[mark:].split(b"\r\n")[1:-2]
        self.assertGreater(len(lines), 20)
        self.assertLessEqual(max(len(line) for line in lines), 40, lines)

    def test_words_stops_after_each_screenful(self):
        t = self.terminal(10, 80)
        mark = len(t.output)
        t.type(b"words\r")
        self.assertTrue(t.read_until(b"--more--", since=mark), t.output[mark:])
        first = t.output[mark:]
        self.assertEqual(first.count(b"\r\n"), 10 - 1)
        second = len(t.output)
        t.type(b" ")
        self.assertTrue(t.read_until(b"--more--", since=second), t.output[second:])
        third = len(t.output)
        t.type(b"q")
        self.assertTrue(t.read_until(b" ok\r\n", since=third), t.output[third:])
        self.assertNotIn(b"--more--", t.output[third:])
        self.assertLess(t.output[third:].count(b"\r\n"), 3)
        t.type(b"bye\r")
        self.assertEqual(t.wait(), 0)

    def test_tab_completes_public_words_only(self):
        t = self.terminal(24, 80)
        for keys, expect in [
            (b"internals-wordl\t drop 5 .\r", b" 5  ok\r\n"),
            (b"ed-bu\t\r", b"Undefined word: ed-bu\r\n"),
            (b"also internals\r", b" ok\r\n"),
            (b"ed-bu\t drop 6 .\r", b" 6  ok\r\n"),
            # The whole search order: a vocabulary's words and FORTH's behind it.
            (b"only forth vocabulary zzv zzv definitions : zzvword 3 ;\r", b" ok\r\n"),
            (b"zzvw\t . 1 2 2dro\t .s\r", b" 3 <0>  ok\r\n"),
        ]:
            with self.subTest(keys=keys):
                mark = len(t.output)
                t.type(keys)
                self.assertTrue(t.read_until(expect, since=mark), t.output[mark:])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
