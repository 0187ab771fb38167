"""Tests of `morvak-image save`: program.fs, saved by the engine named, runs on
both engines exactly as its source does, at other addresses and with the
engine's options; with --entry it starts with a word of its own, with
--script it runs as a command; what cannot be saved is named.

usage: save_test.py MORVAK-IMAGE SAVING-ENGINE MORVAK MORVAK-DITC"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL, SAVER, ENGINES = sys.argv[1], sys.argv[2], sys.argv[3:5]
PROGRAM = os.path.join(HERE, "program.fs")


def run(args, cwd=None, env=None):
    r = subprocess.run(args, capture_output=True, timeout=60, cwd=cwd, env=env)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def save(out, *args, cwd=None):
    return run([TOOL, "save", "--engine", SAVER, "-o", out, *args], cwd=cwd)


def save_text(directory, text):
    """Saves a program of one file with this text; the status, the error
    stream and the image's name."""
    source, image = os.path.join(directory, "program.fs"), os.path.join(directory, "program.fi")
    if os.path.exists(image):
        os.remove(image)
    with open(source, "w") as f:
        f.write(text)
    status, _, err = save(image, source, cwd=directory)
    return status, err, image


class Saved(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        status, cls.expected, err = run([ENGINES[0], PROGRAM, "-e", "report bye"])
        assert status == 0 and "cos 1." in cls.expected, (status, cls.expected, err)
        cls.images = {}
        for name, options in (("plain", []), ("entry", ["--entry", "main"]),
                              ("script", ["--script"]), ("entry-script", ["--script", "--entry", "main"])):
            path = cls.path(name + ".fi")
            status, _, err = save(path, *options, PROGRAM)
            assert status == 0, err
            cls.images[name] = path

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    @classmethod
    def path(cls, name):
        return os.path.join(cls.dir, name)

    def test_runs_like_the_source_on_both_engines_five_times(self):
        # Each start at other addresses: the image elsewhere in its block, in
        # another dictionary size, or wherever the host puts it.
        starts = [[], ["-o"], ["-m", "1M"], ["-o", "-m", "2M"], []]
        for engine in ENGINES:
            bases = set()
            for options in starts:
                with self.subTest(engine=os.path.basename(engine), options=options):
                    status, out, err = run([engine, *options, "-i", self.images["plain"],
                                            "-e", "report image-base . bye"])
                    self.assertEqual(status, 0, err)
                    report, base = out.rsplit("\n", 1)
                    self.assertEqual(report + "\n", self.expected)
                    bases.add(base)
            self.assertGreater(len(bases), 1)

    def test_engine_options_still_apply(self):
        cases = [(["-m", "1M"], "unused 1048576 u< ."), (["-d", "100"], 's" stack-cells" environment? drop .'),
                 (["-r", "2k"], 's" return-stack-cells" environment? drop .')]
        expected = ["-1 ", "100 ", "512 "]
        for engine in ENGINES:
            for (options, code), want in zip(cases, expected):
                with self.subTest(engine=os.path.basename(engine), options=options):
                    status, out, err = run([engine, *options, "-i", self.images["plain"], "-e", code + " bye"])
                    self.assertEqual((status, out), (0, want), err)

    def test_starts_like_the_system_image_without_an_entry(self):
        for engine in ENGINES:
            with self.subTest(engine=os.path.basename(engine)):
                r = subprocess.run([engine, "-i", self.images["plain"]], input=b"lucky . drop\n",
                                   capture_output=True, timeout=20)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stdout.decode(), "49 ")
                self.assertIn("Stack underflow", r.stderr.decode())

    def test_entry_word_gets_the_image_arguments_five_times(self):
        for engine in ENGINES:
            for start in range(5):
                with self.subTest(engine=os.path.basename(engine), start=start):
                    status, out, err = run([engine, "-i", self.images["entry"], "one", "-e", "two"])
                    self.assertEqual(status, 0, err)
                    self.assertEqual(out, "args 3 one -e two \n" + self.expected)

    def test_script_runs_with_every_argument(self):
        env = dict(os.environ, PATH=os.path.dirname(ENGINES[0]) + os.pathsep + os.environ["PATH"])
        with open(self.images["script"], "rb") as f:
            self.assertTrue(f.read(2) == b"#!")
        cases = [("entry-script", ["-m", "1", "x"], "args 3 -m 1 x \n" + self.expected),
                 ("script", ["-e", "report bye"], self.expected)]
        for name, args, want in cases:
            with self.subTest(image=name):
                self.assertTrue(os.access(self.images[name], os.X_OK))
                status, out, err = run([self.images[name], *args], env=env)
                self.assertEqual((status, out), (0, want), err)

    def test_info_finds_nothing_suspicious(self):
        for name, image in self.images.items():
            with self.subTest(image=name):
                status, out, _ = run([TOOL, "info", image])
                self.assertEqual(status, 0)
                self.assertIn("nothing suspicious", out)
                self.assertRegex(out, r"code field dodoes|does pair \(-8\) +[1-9]")


class EntryStatuses(unittest.TestCase):
    def test_status_and_message_of_each_ending(self):
        # entry word, status, what it prints, a message on the error stream
        cases = [("returns", 0, "returned\n", False), ("quits", 7, "quitting\n", False),
                 ("fails", 1, "failing\n", True)]
        with tempfile.TemporaryDirectory() as d:
            for word, status, out, message in cases:
                image = os.path.join(d, word + ".fi")
                self.assertEqual(save(image, "--entry", word, os.path.join(HERE, "exits.fs"))[0], 0)
                for engine in ENGINES:
                    with self.subTest(word=word, engine=os.path.basename(engine)):
                        got = run([engine, "-i", image])
                        self.assertEqual(got[:2], (status, out), got[2])
                        self.assertEqual(bool(got[2]), message, got[2])


class WhileLoading(unittest.TestCase):
    def test_the_program_sees_the_command_line_of_morvak_file(self):
        # what the program keeps while it loads, what the saved image then shows
        cases = [("argc @ constant seen\n", "2 "),
                 ("next-arg nip constant seen\n", "0 "),
                 ('s" MORVAK_SAVE_SESSION" getenv nip constant seen\n', "0 ")]
        with tempfile.TemporaryDirectory() as d:
            for text, shown in cases:
                with self.subTest(program=text):
                    status, err, image = save_text(d, text)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(run([ENGINES[0], "-i", image, "-e", "seen . bye"])[:2], (0, shown))


class ReadmeExample(unittest.TestCase):
    def test_the_worked_example_prints_what_the_readme_shows(self):
        # The first indented block of "## Save a program": "$ cat FILE" and the
        # file's lines, then commands and what each prints.
        with open(os.path.join(HERE, "..", "..", "README.md")) as f:
            section = f.read().split("\n## Save a program\n", 1)[1].split("\n## ", 1)[0]
        block = section.split("\n\n    $ ", 1)[1].split("\n\n", 1)[0]
        steps = []
        for line in ("    $ " + block).split("\n"):
            if line.startswith("    $ "):
                steps.append([line[6:], ""])
            else:
                steps[-1][1] += line[4:] + "\n"
        bin_dir = os.path.dirname(TOOL)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        with tempfile.TemporaryDirectory() as d:
            for command, shown in steps:
                with self.subTest(command=command):
                    if command.startswith("cat "):
                        with open(os.path.join(d, command[4:]), "w") as f:
                            f.write(shown)
                        continue
                    r = subprocess.run(["sh", "-c", command], cwd=d, env=env, capture_output=True, timeout=60)
                    self.assertEqual((r.returncode, r.stdout.decode()), (0, shown), r.stderr.decode())


class Refused(unittest.TestCase):
    def test_what_cannot_be_saved_is_named_and_nothing_is_written(self):
        # program, what the message must contain
        cases = [
            ("variable block  100 allocate throw block !\n", "in block: it holds"),
            ('s" program.fs" r/o open-file throw constant in-file\n', "in in-file: it holds"),
            ('s" libm.so.6" open-lib s" sin" lib-sym constant sin-addr\n', "in sin-addr: it holds"),
            ("sp@ constant stack-spot\n", "in stack-spot: it holds"),
            ("variable spot  fp@ spot !\n", "in spot: it holds"),
            ("here 5000 + constant beyond\n", "in beyond: it points outside the saved dictionary"),
            (": x 1 ;\n1 0 /\n", "loading the program failed"),
            ("bye\n", "the program ended while it was loading"),
            ("unknown-word\n", "loading the program failed"),
        ]
        with tempfile.TemporaryDirectory() as d:
            for text, message in cases:
                with self.subTest(program=text):
                    status, err, image = save_text(d, text)
                    self.assertEqual(status, 1)
                    self.assertIn(message, err)
                    self.assertFalse(os.path.exists(image))

    def test_an_entry_that_does_not_exist(self):
        with tempfile.TemporaryDirectory() as d:
            status, _, err = save(os.path.join(d, "x.fi"), "--entry", "no-such-word", PROGRAM)
            self.assertEqual(status, 1)
            self.assertIn("no-such-word", err)

    def test_command_line_mistakes_are_named_before_the_usage(self):
        usage = "Usage: morvak-image save -o APP.fi"
        # arguments after "save", the first line of the message
        cases = [
            (["--bogus", "-o", "x.fi", PROGRAM], "morvak-image: unknown option --bogus\n"),
            (["-o", "x.fi", "-z", PROGRAM], "morvak-image: unknown option -z\n"),
            (["--engine", "turbo", "-o", "x.fi", PROGRAM], "morvak-image: unknown engine turbo\n"),
            (["-o", "x.fi"], usage),
        ]
        with tempfile.TemporaryDirectory() as d:
            for args, first in cases:
                with self.subTest(args=args):
                    status, _, err = run([TOOL, "save", *args], cwd=d)
                    self.assertEqual(status, 2)
                    self.assertTrue(err.startswith(first), err)
                    self.assertIn(usage, err)
                    self.assertFalse(os.path.exists(os.path.join(d, "x.fi")))

    def test_save_system_says_how_to_save(self):
        status, _, err = run([ENGINES[0], "-e", 's" app.fi" save-system'])
        self.assertEqual(status, 1)
        self.assertIn("morvak-image save -o app.fi", err)


if __name__ == "__main__":
    # program.fs writes a block file where it runs: a folder of this run's own.
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        result = unittest.main(argv=sys.argv[:1], verbosity=2, exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
