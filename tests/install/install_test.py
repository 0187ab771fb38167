"""Installs the build into a temporary prefix and runs the installed
programs as a user would: by name from PATH in another folder, through a
symbolic link, from a copy of the whole installation moved elsewhere, and as
#! scripts. Also checks that the man page covers every option --help lists.

usage: install_test.py BUILD_DIR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv[1]
PROGRAMS = ("morvak", "morvak-ditc")


def run(argv, env_path, cwd, **kw):
    env = dict(os.environ, PATH=env_path + os.pathsep + os.environ["PATH"])
    env.pop("MORVAKPATH", None)
    r = subprocess.run(argv, capture_output=True, timeout=30, cwd=cwd, env=env, **kw)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True, capture_output=True)
        cls.bin = os.path.join(cls.prefix, "bin")
        cls.elsewhere = os.path.join(cls.tmp.name, "elsewhere")
        os.mkdir(cls.elsewhere)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_layout(self):
        for name in ("bin/morvak", "bin/morvak-ditc", "share/morvak/morvak.fi", "share/morvak/kernel/cmdline.fs",
                     "share/man/man1/morvak.1", "share/man/man1/morvak-ditc.1"):
            self.assertTrue(os.path.exists(os.path.join(self.prefix, name)), name)
        self.assertFalse(os.path.exists(os.path.join(self.bin, "morvak.fi")))

    def test_started_by_name_by_link_and_moved(self):
        links = os.path.join(self.tmp.name, "links")
        moved = os.path.join(self.tmp.name, "moved")
        os.makedirs(links, exist_ok=True)
        shutil.copytree(self.prefix, moved, symlinks=True, dirs_exist_ok=True)
        for program in PROGRAMS:
            link = os.path.join(links, "my-" + program)
            if not os.path.lexists(link):
                os.symlink(os.path.join(self.bin, program), link)
            # (argv, folder put on PATH)
            cases = [
                ([program], self.bin),
                ([link], "/nonexistent"),
                (["my-" + program], links),
                ([program], os.path.join(moved, "bin")),
            ]
            for argv, path in cases:
                with self.subTest(argv=argv, path=path):
                    self.assertEqual(run(argv + ["-e", "2 3 + . cr bye"], path, self.elsewhere), (0, "5 \n", ""))

    def test_scripts(self):
        script = os.path.join(self.elsewhere, "add")
        for program in PROGRAMS:
            for first in ("#!/usr/bin/env " + program, "#! " + os.path.join(self.bin, program)):
                with self.subTest(first=first):
                    with open(script, "w") as f:
                        f.write(first + "\n"
                                ": add ( -- n ) 0 begin next-arg dup while evaluate + repeat 2drop ;\n"
                                "add . cr 42 (bye)\n")
                    os.chmod(script, 0o755)
                    self.assertEqual(run(["./add", "1", "20", "300"], self.bin, self.elsewhere), (42, "321 \n", ""))

    def test_man_page_covers_every_option(self):
        status, _, usage = run(["morvak", "--help"], self.bin, self.elsewhere)
        self.assertEqual(status, 0)
        options = set(re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)", usage))
        self.assertGreater(len(options), 20)
        with open(os.path.join(self.prefix, "share/man/man1/morvak.1")) as f:
            page = f.read().replace("\\-", "-")
        for option in sorted(options):
            with self.subTest(option=option):
                self.assertRegex(page, r"(?<![\w-])" + re.escape(option) + r"(?![\w-])")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
