"""Code left unfinished: a control structure closed by the wrong word or not
at all, and a definition still open where its source ends (a file, -e code,
the standard input). Each is -22 "Control structure mismatch" with its place
and status 1; the next source is never compiled into the open definition.

usage: unfinished_code_test.py ENGINE"""
import os
import subprocess
import sys
import tempfile
import unittest

ENGINE = sys.argv[1]


def morvak(*args, stdin=b""):
    r = subprocess.run([ENGINE, *args], input=stdin, capture_output=True, timeout=30)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def mismatch(place, line, column, width):
    return "%s: Control structure mismatch\n%s\n%s%s\n" % (place, line, " " * column, "^" * width)


class Mismatches(unittest.TestCase):
    def test_each_resolving_word_and_semicolon_check_what_they_close(self):
        # (code, column of the word that finds the mismatch, its width)
        cases = [
            (": f 0= if 1 ;", 12, 1),
            (": x then ;", 4, 4),
            (": x else ;", 4, 4),
            (": x loop ;", 4, 4),
            (": x +loop ;", 4, 5),
            (": x repeat ;", 4, 6),
            (": x until ;", 4, 5),
            (": x again ;", 4, 5),
            (": x while ;", 4, 5),
            (": x endcase ;", 4, 7),
            (": x endof ;", 4, 5),
            (": x begin then ;", 10, 4),
            (": x if again ;", 7, 5),
            (": x if loop ;", 7, 4),
            (": x do until ;", 7, 5),
            (": x begin 0 do repeat ;", 15, 6),
            (": x begin ;", 10, 1),
            (": x 0 do ;", 9, 1),
            (": x [ 5 ] ;", 10, 1),
            (":noname if ;", 11, 1),
        ]
        for code, column, width in cases:
            with self.subTest(code=code):
                self.assertEqual(morvak("-e", code), (1, "", mismatch("-e:1:%d" % (column + 1), code, column, width)))

    def test_matched_structures_still_compile(self):
        code = (": a 3 0 do i . loop ; : b begin dup while 1- repeat drop ; "
                ": c 5 case 5 of 55 endof 0 endcase ; : d if 1 else 2 then ; "
                ":noname 7 ; execute  a 4 b c . -1 d . 0 d . . cr bye")
        self.assertEqual(morvak("-e", code), (0, "0 1 2 55 1 2 7 \n", ""))


class OpenAtTheEnd(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def file(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_a_definition_open_at_the_end_of_its_source_is_an_error(self):
        a = self.file("a.fs", ": sq dup *\n")
        b = self.file("b.fs", "3 sq . cr\n")
        cases = [
            ([a, b], b"", mismatch(a + ":1:10", ": sq dup *", 9, 1)),
            (["-e", ": sq dup *", "-e", "; 3 sq . cr"], b"", mismatch("-e:1:10", ": sq dup *", 9, 1)),
            ([], b"1 . cr\n: sq dup *\n", mismatch("stdin:2:10", ": sq dup *", 9, 1)),
        ]
        for args, stdin, err in cases:
            with self.subTest(args=args, stdin=stdin):
                status, out, got = morvak(*args, stdin=stdin)
                self.assertEqual((status, got), (1, err))
                self.assertNotIn("9", out)

    def test_a_definition_may_span_lines_of_one_file(self):
        f = self.file("ok.fs", ": sq\n  dup *\n;\n3 sq . cr\n")
        self.assertEqual(morvak(f), (0, "9 \n", ""))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
