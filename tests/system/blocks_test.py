"""Tests of the block and xchar words through the real program, where a test
needs more than one process or the exact output: UPDATE'd blocks written back
across the end of a process (BYE, an error that ends it, the end of its
input), the default block file in the current folder, a failing write at
the end, a saved program's block file, the place of an error in a block,
LIST, and xchar input and output.

usage: blocks_test.py ENGINE"""
import os
import subprocess
import sys
import tempfile
import unittest

ENGINE = sys.argv[1]


def morvak(*args, stdin=b"", cwd=None):
    r = subprocess.run([ENGINE, *args], input=stdin, capture_output=True, timeout=20, cwd=cwd)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


class Blocks(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.cwd = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def run_in(self, *args, stdin=b""):
        return morvak(*args, stdin=stdin, cwd=self.cwd)

    def block_of(self, name, u):
        with open(os.path.join(self.cwd, name), "rb") as f:
            f.seek((u - 1) * 1024)
            return f.read(1024)

    def test_updated_blocks_survive_every_end_of_the_process(self):
        # How the first process ends: on the command line after the code, or
        # on its piped input after the code | its status
        endings = [
            ("-e", "bye", 0),
            ("-e", "3 (bye)", 3),
            ("-e", "no-such-word", 1),          # an uncaught error ends it
            ("stdin", "", 0),                   # the end of the input
            ("stdin", "1 0 /", 1),              # an error in the input
        ]
        for k, (where, end, status) in enumerate(endings):
            with self.subTest(where=where, end=end):
                name = "end%d.fb" % k
                # Block 7 is only UPDATE'd, never saved.
                write = "s\" %s\" open-blocks s\" kept-%d\" 7 block swap move update" % (name, k)
                if where == "-e":
                    got = self.run_in("-e", write, "-e", end)
                else:
                    got = self.run_in(stdin=("%s\n%s\n" % (write, end)).encode())
                self.assertEqual(got[0], status, got)
                read = "s\" %s\" open-blocks 7 block 6 type cr bye" % name
                self.assertEqual(self.run_in("-e", read), (0, "kept-%d\n" % k, ""))
                self.assertEqual(self.block_of(name, 7)[:6], b"kept-%d" % k)

    def test_an_error_whose_report_fails_still_writes_back(self):
        # Both output streams go to a pipe nobody reads: the error (-269)
        # cannot be reported, and the process ends at once.
        r, w = os.pipe()
        os.close(r)
        prog = "s\" kept\" 1 block swap move update  begin 1 . again"
        p = subprocess.run([ENGINE, "-e", prog], stdout=w, stderr=w, cwd=self.cwd, timeout=20)
        os.close(w)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(self.block_of("blocks.fb", 1)[:4], b"kept")

    def test_replaced_buffers_are_written_back_before_the_end(self):
        fill = " ".join("%d mark" % u for u in range(1, 21))
        prog = (": mark ( u -- ) dup buffer swap 0 <# #s #> rot swap move update ; "
                + fill + " empty-buffers bye")
        self.assertEqual(self.run_in("-e", prog)[0], 0)
        # The twelve that left the buffers are in the file; EMPTY-BUFFERS
        # dropped the last eight.
        self.assertEqual(os.path.getsize(os.path.join(self.cwd, "blocks.fb")), 12 * 1024)
        for u in range(1, 13):
            self.assertEqual(self.block_of("blocks.fb", u).rstrip(b" "), str(u).encode())
        for u in range(13, 21):
            self.assertEqual(self.block_of("blocks.fb", u).rstrip(b" "), b"")

    def test_default_file_is_blocks_fb_in_the_current_folder(self):
        self.assertFalse(os.path.exists(os.path.join(self.cwd, "blocks.fb")))
        self.assertEqual(self.run_in("-e", "2 block 3 char z fill update bye")[0], 0)
        self.assertEqual(self.block_of("blocks.fb", 2)[:4], b"zzz ")
        self.assertEqual(self.block_of("blocks.fb", 1), b" " * 1024)
        # USE names another file; the first keeps what it had.
        self.assertEqual(self.run_in("-e", "use other.fb 1 block 2 char q fill update bye")[0], 0)
        self.assertEqual(self.block_of("other.fb", 1)[:3], b"qq ")
        self.assertEqual(self.run_in("-e", "2 block 3 type cr bye"), (0, "zzz\n", ""))

    def test_a_write_that_fails_at_the_end_is_reported(self):
        status, out, err = self.run_in("-e", "s\" /dev/full\" open-blocks 1 block drop update bye")
        self.assertEqual(status, 1)
        self.assertIn("Block write exception", err)

    def test_bad_block_numbers(self):
        for prog in ["0 block", "0 load", "-5 buffer", "2097153 list"]:
            with self.subTest(prog=prog):
                status, out, err = self.run_in("-e", prog)
                self.assertEqual(status, 1)
                self.assertIn("Invalid block number", err)

    def test_error_in_a_block_names_the_block_line_and_column(self):
        setup = ("s\" 1 2 +\" 3 block swap move  s\" : x  nonsense ;\" 3 block 128 + swap move "
                 "update flush 3 load")
        status, out, err = self.run_in("-e", setup)
        self.assertEqual(status, 1)
        lines = err.split("\n")
        self.assertEqual(lines[0], "block 3:3:6: Undefined word: nonsense")
        self.assertEqual(lines[1], ": x  nonsense ;" + " " * 49)
        self.assertEqual(lines[2], "     ^^^^^^^^")

    def test_a_saved_program_keeps_its_block_file(self):
        # The program marks a block while it loads; the saved image finds it
        # in the file the program named.
        with open(os.path.join(self.cwd, "app.fs"), "w") as f:
            f.write("use app.fb  s\" from-load\" 1 block swap move update\n"
                    ": main 1 block 9 type cr ;\n")
        tool = os.path.join(os.path.dirname(ENGINE), "morvak-image")
        r = subprocess.run([tool, "save", "--engine", os.path.basename(ENGINE), "-o", "app.fi",
                            "--entry", "main", "app.fs"], capture_output=True, timeout=60, cwd=self.cwd)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.run_in("-i", "./app.fi"), (0, "from-load\n", ""))

    def test_list_shows_sixteen_numbered_lines(self):
        prog = "s\" first line\" 4 block swap move s\" last\" 4 block 960 + swap move 4 list bye"
        status, out, err = self.run_in("-e", prog)
        self.assertEqual(status, 0, err)
        want = ["Screen 4", " 0 first line"] + ["%2d " % i for i in range(1, 15)] + ["15 last", ""]
        self.assertEqual(out.split("\n"), want)


class Xchars(unittest.TestCase):
    def test_xkey_reads_whole_characters(self):
        prog = "xkey . xkey . xkey . xkey? . xkey . cr bye"
        status, out, err = morvak("-e", prog, stdin="é€😀A".encode())
        self.assertEqual((status, out), (0, "233 8364 128512 -1 65 \n"), err)

    def test_xemit_and_xhold_write_utf8(self):
        prog = "$E9 xemit $20AC xemit $1F600 xemit 65 xemit  <# $6F22 xhold 0 0 #s #> type cr bye"
        self.assertEqual(morvak("-e", prog), (0, "é€😀A0漢\n", ""))

    def test_id_shows_a_name(self):
        self.assertEqual(morvak("-e", "' dup >name .id ' swap >name .id cr bye"), (0, "dup swap \n", ""))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
