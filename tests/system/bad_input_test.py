"""What the system does with a user's mistakes and with hostile input: no
crash, no abort of the C library, no write past a buffer, no failure reported
as success, no input lost. Each table lists the input with the output, the
message and the exit status it must give.

usage: bad_input_test.py ENGINE"""
import errno
import os
import time
import re
import signal
import subprocess
import sys
import tempfile
import unittest

import ptyrun

ENGINE = sys.argv[1]


def morvak(*args, stdin=b"", cwd=None, stdout=subprocess.PIPE):
    r = subprocess.run([ENGINE, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE, timeout=30, cwd=cwd)
    out = r.stdout.decode(errors="replace") if r.stdout is not None else ""
    return r.returncode, out, r.stderr.decode(errors="replace")


def ior(e):
    return "%d " % (-512 - e)


class Crashes(unittest.TestCase):
    def check(self, cases, *options):
        for code, out, err, status in cases:
            with self.subTest(code=code, options=options):
                self.assertEqual(morvak(*options, "-e", code), (status, out, err))

    def test_addresses_that_wrap_past_the_top_are_invalid_addresses(self):
        cases = [
            (": t true @ ; ' t catch . bye", "-9 ", "", 0),
            (": t 5 -2 ! ; ' t catch . bye", "-9 ", "", 0),
            (": t -4 f@ ; ' t catch . bye", "-9 ", "", 0),
            (": t -1 sp! 1 2 ; ' t catch . bye", "-9 ", "", 0),
            ("true @", "", "-e:1:6: Invalid memory address\ntrue @\n     ^\n", 1),
        ]
        self.check(cases)

    def test_with_die_on_signal_a_wrapping_address_ends_the_process(self):
        # The host reports it as SIGBUS; under a sanitizer, whose check of the
        # address comes first, as SIGSEGV.
        status, out, err = morvak("--die-on-signal", "-e", "true @")
        self.assertIn(status & 127, (signal.SIGBUS.value, signal.SIGSEGV.value))
        self.assertEqual((status, out, err), (status & 127 | 128, "", "\n\nsignal %d.\n" % (status & 127)))

    def test_freeing_or_closing_what_is_not_live_gives_an_ior(self):
        # Each case ends by using the heap and the streams again, and by writing
        # a buffered file that only an orderly exit saves.
        with tempfile.TemporaryDirectory() as d:
            kept, other = os.path.join(d, "kept"), os.path.join(d, "other")
            after = (' : churn 1000 0 do 64 allocate throw free throw loop ; churn'
                     ' s" %s" w/o create-file throw s" kept" rot write-file throw bye' % kept)
            create = 's" %s" w/o create-file throw' % other
            cases = [
                ("100 allocate throw dup free . free .", "0 " + ior(errno.EINVAL)),
                ("here free .", ior(errno.EINVAL)),
                ("here 10 resize . here = .", ior(errno.EINVAL) + "-1 "),
                ("100 allocate throw 10 resize throw dup free . dup 20 resize . = .", "0 " + ior(errno.EINVAL) + "-1 "),
                (create + " dup close-file . close-file .", "0 " + ior(errno.EBADF)),
                ("here close-file .", ior(errno.EBADF)),
                ('s" true" r/o popen throw dup pclose . . pclose . .', "0 0 " + ior(errno.EBADF) + "-1 "),
                ('s" /" open-directory throw dup close-directory . close-directory .', "0 " + ior(errno.EBADF)),
            ]
            for code, out in cases:
                with self.subTest(code=code):
                    self.assertEqual(morvak("-e", code + after), (0, out, ""))
                    with open(kept) as f:
                        self.assertEqual(f.read(), "kept")
                    os.unlink(kept)

    def test_lengths_that_cannot_be_strings_give_an_ior(self):
        # -1 as a length runs past the top of memory: no string can be that long.
        too_long, invalid = ior(errno.ENAMETOOLONG), ior(errno.EINVAL)
        cases = [
            ("pad -1 r/o open-file . .", too_long + "0 "),
            ("pad -1 r/w create-file . .", too_long + "0 "),
            ("pad -1 delete-file .", too_long),
            ("pad -1 file-status . drop", too_long),
            ("pad -1 pad 1 rename-file .", too_long),
            ("pad 1 pad -1 rename-file .", too_long),
            ("pad -1 open-directory . .", too_long + "0 "),
            ("pad -1 system . .", invalid + "-1 "),
            ("pad -1 r/o popen . .", invalid + "0 "),
            ("pad -1 getenv . .", "0 0 "),
            ("pad -1 pad 1 filename-match .", "0 "),
            ("pad -1 >float .", "0 "),
            ("pad 100 bl fill pad -1 >float .", "0 "),
        ]
        for code, out in cases:
            with self.subTest(code=code):
                # The conversion pool still works afterwards.
                self.assertEqual(morvak("-e", code + ' s" /" open-directory throw close-directory . bye'), (0, out + "0 ", ""))


class DictionaryOverflow(unittest.TestCase):
    # Words that grow the dictionary, each run by TRY once the dictionary is
    # full, which prints the throw code and whether HERE stayed where it was.
    growers = [
        ("1 allot", "-8 -1 "),
        ("5 ,", "-8 -1 "),
        ("7 c,", "-8 -1 "),
        ("1e f,", "-8 -1 "),
        ("'x' xc,", "-8 -1 "),
        ("align 1 c,", "-8 -1 "),
        ('s" : new 1 ;" evaluate', "-8 -1 "),
        ('s" create new" evaluate', "-8 -1 "),
        ('s" variable new" evaluate', "-8 -1 "),
        ('s" 42 constant new" evaluate', "-8 -1 "),
        ('s" :noname" evaluate', "-8 -1 "),
        ("0 allot", "0 -1 "),
    ]

    def test_every_word_that_grows_a_full_dictionary_throws_minus_8(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "full.fs")
            with open(path, "w") as f:
                f.write(": try ( xt -- ) here >r catch . here r> = . ;\n")
                for i, (code, _) in enumerate(self.growers):
                    f.write(": grow%d %s ;\n" % (i, code))
                f.write(": fill-up unused 0 ?do 0 c, loop ;\n")
                f.write("' fill-up try unused . cr\n")
                for i in range(len(self.growers)):
                    f.write("' grow%d try cr\n" % i)
                # The session goes on: space given back is used again.
                f.write("-100 allot : more 42 ; more . bye\n")
            expected = "0 0 0 \n" + "".join(out + "\n" for _, out in self.growers) + "42 "
            self.assertEqual(morvak(path), (0, expected, ""))

    def test_an_allot_beyond_the_end_moves_nothing(self):
        code = "here unused 1+ ' allot catch . drop here = . unused 0> . bye"
        self.assertEqual(morvak("-e", code), (0, "-8 -1 -1 ", ""))

    def test_a_dictionary_as_small_as_the_image_refuses_every_definition(self):
        cases = [
            (["-e", ": foo ;"], 1, "", "-e:1:1: Dictionary overflow\n: foo ;\n^\n"),
            (["-e", "unused . 100 allocate throw free . 1 2 + . bye"], 0, "0 0 3 ", ""),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                self.assertEqual(morvak("-m", "1", *args), (status, out, err))


class Buffers(unittest.TestCase):
    def test_pictured_output_beyond_its_area_throws_minus_17(self):
        code = ": h <# 300 0 do [char] x hold loop 0 0 #> ; ' h catch . 12345 . 7 0 <# #s #> type bye"
        self.assertEqual(morvak("-e", code), (0, "-17 12345 7", ""))

    def test_strings_beyond_their_buffers_throw_minus_18(self):
        x, y = "x" * 300, "y" * 255
        overflow = "Parsed string overflow\n"
        cases = [
            ('s" %s" nip .' % x, 1, "", overflow),
            ('s\\" %s" nip .' % x, 1, "", overflow),
            (': t s\\" %s" ;' % x, 1, "", overflow),
            ("bl word %s drop" % x, 1, "", overflow),
            ('c" %s" drop' % x, 1, "", overflow),
            (': t s" %s" ; t nip . s" %s" nip . s\\" %s" nip . bl word %s c@ . bye' % (x, y, y, y),
             0, "300 255 255 255 ", ""),
        ]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "s.fs")
            for line, status, out, message in cases:
                with self.subTest(line=line[:12]):
                    with open(path, "w") as f:
                        f.write(line + "\n")
                    got_status, got_out, err = morvak(path)
                    self.assertEqual((got_status, got_out), (status, out))
                    if message:
                        self.assertRegex(err, "^%s:1:[0-9]+: %s" % (re.escape(path), message))
                    else:
                        self.assertEqual(err, "")

    def test_includes_from_a_long_directory(self):
        # 12 directories of 250 characters: a path of about 3,000.
        with tempfile.TemporaryDirectory() as top:
            deep = os.path.join(top, *["d" * 250] * 12)
            os.makedirs(deep)
            main = os.path.join(deep, "main.fs")
            with open(os.path.join(deep, "lib.fs"), "w") as f:
                f.write(".( lib) cr\n")
            missing = "m" * 1200 + ".fs"   # beside main.fs longer than any path
            cases = [
                ("include lib.fs\n", 0, "lib\n", ""),
                ("include nosuch.fs\n", 1, "",
                 "%s:1:1: nosuch.fs: %s\ninclude nosuch.fs\n^^^^^^^\n" % (main, os.strerror(errno.ENOENT))),
                ("include %s\n" % missing, 1, "",
                 "%s:1:1: %s: %s\ninclude %s\n^^^^^^^\n" % (main, missing[:255], os.strerror(errno.ENAMETOOLONG), missing)),
            ]
            for text, status, out, err in cases:
                with self.subTest(text=text[:20]):
                    with open(main, "w") as f:
                        f.write(text)
                    self.assertEqual(morvak(main, cwd="/"), (status, out, err))


class LongLines(unittest.TestCase):
    # (source, what it prints): lines longer than any buffer the reader
    # starts with, and lines ending right at such a length.
    cases = [
        (" " * 4094 + "123456 .\n", "123456 "),
        ("\\ " + "x" * 5000 + " 1 2 3 . . .\n4 .\n", "4 "),
        (".( " + "y" * 10000 + ") cr\n", "y" * 10000 + "\n"),
        (".( " + "z" * 4092 + ")\n5 .\n", "z" * 4092 + "5 "),
        (".( " + "z" * 4093 + ")\n6 .\n", "z" * 4093 + "6 "),
        (".( " + "z" * 1020 + ")\n7 .\n", "z" * 1020 + "7 "),
        (": w " + "1 drop " * 3000 + "8 ; w .\n", "8 "),
    ]

    def test_lines_of_any_length_in_files(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "long.fs")
            for source, out in self.cases:
                with self.subTest(source=source[:16]):
                    with open(path, "w") as f:
                        f.write(source)
                    self.assertEqual(morvak(path, "-e", "bye"), (0, out, ""))

    def test_lines_of_any_length_on_a_pipe(self):
        for source, out in self.cases:
            with self.subTest(source=source[:16]):
                self.assertEqual(morvak(stdin=source.encode()), (0, out, ""))

    def test_a_full_line_at_the_terminal_rings_the_bell(self):
        t = ptyrun.Terminal([ENGINE])
        self.addCleanup(t.kill)
        self.assertTrue(t.read_until(b"--help for the options.\r\n"), t.output)
        self.assertTrue(t.wait_for_key_reads(), t.output)   # else the terminal echoes too
        before = t.output.count(b" ")
        t.type(b"1 . " + b" " * 1020)
        # The echo of the full line, which the editor may wrap at the
        # terminal's width.
        deadline = time.monotonic() + 10
        while t.output.count(b" ") - before < 1022 and time.monotonic() < deadline:
            t.read_until(b"\x00", timeout=0.1)
        self.assertGreaterEqual(t.output.count(b" ") - before, 1022, t.output[-80:])
        mark = len(t.output)
        t.type(b"2 .\r")
        self.assertTrue(t.read_until(b"1  ok\r\n"), t.output[-80:])
        self.assertEqual(t.output[mark:].count(b"\x07"), 3)


class Includes(unittest.TestCase):
    def test_an_overflow_in_a_recursive_include_closes_every_file(self):
        # The overflow comes at another point of the include each time.
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "r.fs"), "w") as f:
                f.write("include r.fs\n")
            code = (": fds ( -- n ) 0 s\" /proc/self/fd\" open-directory throw >r"
                    "  begin pad 256 r@ read-directory throw nip while 1+ repeat r> close-directory throw ;"
                    " : t s\" r.fs\" included ;"
                    " : nest ( n -- ) ?dup if 1- 0 >r recurse r> drop else ['] t catch . then ;"
                    " : go 40 0 do i nest loop ; fds go cr fds = . bye")
            status, out, err = morvak("-e", code, cwd=d)
            self.assertEqual((status, err), (0, ""))
            self.assertEqual(out, "-5 " * 40 + "\n-1 ")

    def test_sources_on_pipes_are_read_as_they_come(self):
        self.assertEqual(morvak("-e", "include /dev/stdin 3 . bye", stdin=b"1 .\n: two 2 ; two .\n"),
                         (0, "1 2 3 ", ""))
        # SAVE-INPUT on a pipe has no position to go back to.
        self.assertEqual(morvak("-e", "include /dev/stdin bye", stdin=b"save-input . drop drop . . . cr\n"),
                         (0, "5 1 -1 -1 \n", ""))
        with tempfile.TemporaryDirectory() as d:
            fifo = os.path.join(d, "fifo.fs")
            os.mkfifo(fifo)
            p = subprocess.Popen([ENGINE, fifo, "-e", "bye"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            with open(fifo, "w") as f:
                f.write(".( from the fifo) cr\n")
            out, err = p.communicate(timeout=30)
            self.assertEqual((p.returncode, out, err), (0, b"from the fifo\n", b""))


class SearchOrderAndMessages(unittest.TestCase):
    def test_previous_keeps_the_last_word_list(self):
        cases = [
            ("' previous catch . 1 . bye", "-50 1 "),
            ("also ' previous catch . ' previous catch . get-order nip . bye", "0 -50 1 "),
        ]
        for code, out in cases:
            with self.subTest(code=code):
                self.assertEqual(morvak("-e", "only " + code), (0, out, ""))

    def test_a_vocabulary_keeps_the_system_in_reach(self):
        cases = [
            ("vocabulary foo foo definitions : w 7 ; forth definitions foo w . order",
             "7 foo forth-wordlist     forth-wordlist "),
            ("vocabulary foo only forth also foo order", "foo forth-wordlist     forth-wordlist "),
            ("vocabulary foo also foo definitions order", "foo forth-wordlist     foo "),
        ]
        for code, out in cases:
            with self.subTest(code=code):
                self.assertEqual(morvak("-e", code + " bye"), (0, out, ""))

    def test_error_places_and_codes_are_decimal_in_any_base(self):
        # (source, the message's first line after the file name)
        cases = [
            ("hex\n" + "\n" * 28 + "    nosuch\n", ":30:5: Undefined word: nosuch"),
            ("0 base ! nosuch\n", ":1:10: Undefined word: nosuch"),
            (": t 0 base ! 5 throw ; t\n", ":1:24: Exception 5"),
            (": t 1 base ! 1234 throw ; t\n", ":1:27: Exception 1234"),
            (": t 36 base ! -100 throw ; t\n", ":1:28: Exception -100"),
        ]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "e.fs")
            for source, message in cases:
                with self.subTest(source=source[-24:]):
                    with open(path, "w") as f:
                        f.write(source)
                    status, out, err = morvak(path)
                    self.assertEqual((status, out, err.split("\n")[0]), (1, "", path + message))


class OutputErrors(unittest.TestCase):
    def run_to(self, where, *args, stdin=b""):
        # Standard output on /dev/full, or closed by the shell.
        if where == "closed":
            r = subprocess.run(["sh", "-c", 'exec "$0" "$@" >&-', ENGINE, *args], input=stdin,
                               stderr=subprocess.PIPE, timeout=30)
        else:
            with open("/dev/full", "w") as full:
                r = subprocess.run([ENGINE, *args], input=stdin, stdout=full, stderr=subprocess.PIPE, timeout=30)
        return r.returncode, r.stderr.decode()

    def test_every_way_out_reports_lost_output(self):
        lost = {"full": "%s: error writing standard output: %s\n" % (ENGINE, os.strerror(errno.ENOSPC)),
                "closed": "%s: error writing standard output: %s\n" % (ENGINE, os.strerror(errno.EBADF))}
        # (arguments, standard input, status, the message before the one on
        # the output left in the buffer, if any is left there).
        cases = [
            (["-e", '." hi" cr bye'], b"", 1, "", True),
            (["-e", '." hi" cr 3 (bye)'], b"", 3, "", True),
            (["-e", '." hi" cr'], b"", 1, "", True),
            ([], b'." hi" cr\n', 1, "", True),
            (["-e", '." hi" cr nosuch'], b"", 1, "-e:1:11: Undefined word: nosuch\n", True),
            # More than the buffer holds: the write fails while the program runs.
            (["-e", ': t 5000 0 do ." hello" loop ; t'], b"", 1, "-e:1:32: File I/O exception\n", False),
            (["-e", ": t 5000 0 do .\" hello\" loop ; ' t catch . bye"], b"", 1, "", True),
        ]
        for where in ("full", "closed"):
            for args, stdin, status, first, left in cases:
                with self.subTest(where=where, args=args, stdin=stdin):
                    got_status, err = self.run_to(where, *args, stdin=stdin)
                    self.assertEqual(got_status, status, err)
                    self.assertTrue(err.startswith(first), err)
                    self.assertEqual(err.endswith(lost[where]), left, err)

    def test_a_closed_standard_output_is_no_files_descriptor(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "data")
            code = 's" %s" w/o create-file throw s" data" rot write-file throw ." hi" cr bye' % path
            self.assertEqual(self.run_to("closed", "-e", code)[0], 1)
            with open(path) as f:
                self.assertEqual(f.read(), "data")


class Images(unittest.TestCase):
    image = os.path.join(os.path.dirname(ENGINE), "morvak.fi")

    def test_images_on_pipes_are_read_as_they_come(self):
        with open(self.image, "rb") as f:
            data = f.read()
        name = ENGINE
        cases = [
            (data, 0, "3 ", ""),
            (b"#! /bin/sh\n\n\n\n\n\n" + data, 0, "3 ", ""),
            (data[:3000], 1, "", "%s: image file /dev/stdin is truncated\n" % name),
            (b"x" * (3 << 20), 1, "", "%s: image /dev/stdin doesn't seem to be a Morvak (>=0.4) image.\n" % name),
        ]
        for stdin, status, out, err in cases:
            with self.subTest(length=len(stdin)):
                self.assertEqual(morvak("-i", "/dev/stdin", "-e", "1 2 + . bye", stdin=stdin), (status, out, err))

    def test_a_file_that_never_ends_is_no_image(self):
        self.assertEqual(morvak("-i", "/dev/zero"),
                         (1, "", "%s: image /dev/zero doesn't seem to be a Morvak (>=0.4) image.\n" % ENGINE))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
