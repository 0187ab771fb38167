"""Tests of morvak-image: images it builds run on the engine given, and
`info` reports their header, relocation kinds and anything suspicious.

usage: image_tool_test.py MORVAK-IMAGE ENGINE"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL, ENGINE = sys.argv[1], sys.argv[2]


def build(sources, out, *options):
    if isinstance(sources, str):
        sources = [sources]
    subprocess.run([TOOL, "build", *options, *(os.path.join(HERE, s) for s in sources), "-o", out],
                   check=True, capture_output=True)
    return out


def info(image):
    return subprocess.run([TOOL, "info", image], check=True, capture_output=True, text=True).stdout


def run(image):
    return subprocess.run([ENGINE, "-i", image], capture_output=True, timeout=20).returncode


class ImageTool(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = lambda name: os.path.join(self.dir.name, name)

    def tearDown(self):
        self.dir.cleanup()

    def test_boot_code_42_halt_gives_status_42(self):
        plain = build("halt42.fs", self.path("plain.fi"))
        # 15 characters and the line feed: a 16-byte preamble.
        shebang = build("halt42.fs", self.path("shebang.fi"), "--preamble", "#! /bin/morvak ")
        with open(shebang, "rb") as f:
            self.assertEqual(f.read(24), b"#! /bin/morvak \nMorvak2\x05")
        self.assertIn("preamble: 16 bytes", info(shebang))
        for image in (plain, shebang):
            with self.subTest(image=os.path.basename(image)):
                self.assertEqual(run(image), 42)

    def test_every_relocation_kind_is_resolved_by_the_loader(self):
        self.assertEqual(run(build("kinds.fs", self.path("kinds.fi"))), 0)

    def test_every_control_structure_compiles_into_working_code(self):
        self.assertEqual(run(build(["control.fs", "entry.fs"], self.path("control.fi"))), 0)

    def test_buffers_lie_past_the_image_file_and_read_zero(self):
        # The boot code checks that the first area begins where the file's image ends.
        self.assertEqual(run(build("buffers.fs", self.path("buffers.fi"))), 0)
        # A buffer's address is known only at the end of the build.
        with open(self.path("early.fs"), "w") as f:
            f.write("8 buffer: b\nb constant early\n: boot 0 halt ;\nboot-entry boot\n")
        result = subprocess.run([TOOL, "build", self.path("early.fs"), "-o", self.path("x.fi")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("early.fs:2:1: b is a buffer, whose address is known only at the end of the build",
                      result.stderr)

    def test_info_shows_header_and_relocation_kinds(self):
        report = info(build("kinds.fs", self.path("kinds.fi")))
        for line in ("preamble: 0 bytes", "format byte: 0x05", "cell  0 load address       0",
                     "cell  1 checksum           0", "cell  4 data stack size    16384",
                     "relocatable: yes", "nothing suspicious", "185 HALT"):
            self.assertIn(line, report)
        for kind in ("code field docol", "code field docon", "code field dovar",
                     "code field douser", "code field dodefer", "code field dofield",
                     "does pair (-8)", "does mark (-9)", "null (-1)", "offset", "primitive"):
            with self.subTest(kind=kind):
                self.assertRegex(report, r"\n  %s +[1-9]" % kind.replace("(", r"\(").replace(")", r"\)"))

    def test_info_counts_the_cells_of_the_smallest_image(self):
        report = info(build("halt42.fs", self.path("h.fi")))
        self.assertRegex(report, r"code field docol +1\n")
        self.assertRegex(report, r"offset +2\n")        # boot and throw entry
        self.assertRegex(report, r"primitive +3\n")     # LIT, HALT, EXIT
        self.assertIn("cell  2 image size         104", report)

    def test_info_points_out_damaged_images(self):
        image = build("halt42.fs", self.path("h.fi"))
        with open(image, "rb") as f:
            good = f.read()
        size = 104
        bitmap = 8 + size
        # (what is changed, offset, new byte, expected complaint)
        cases = [
            ("size cell marked", bitmap, 0xE0, "size cell 2 is marked"),
            ("entries unmarked", bitmap + 1, 0x00, "boot entry is not marked"),
            ("format byte", 7, 0x07, "format byte is not 0x05"),
            ("unknown primitive", 8 + 93, 0x00, "unknown primitive"),
            ("offset past the end", 8 + 32, 0x70, "cell 8 points past the image"),
        ]
        for what, at, byte, complaint in cases:
            with self.subTest(what=what):
                bad = bytearray(good)
                bad[at] = byte
                damaged = self.path("bad.fi")
                with open(damaged, "wb") as f:
                    f.write(bad)
                self.assertIn("suspicious: " + complaint, info(damaged))

    def test_info_keeps_its_findings_when_the_file_is_cut_short(self):
        image = build("halt42.fs", self.path("h.fi"))
        with open(image, "rb") as f:
            good = f.read()
        size = 104
        small_dictionary = good[:8 + 12] + (32).to_bytes(4, "little") + good[8 + 16:]
        wrong_format = good[:7] + b"\x07" + good[8:]
        # (what, file, expected complaints, in order)
        cases = [
            ("bitmap cut off", small_dictionary[:8 + size + 1],
             ["dictionary size below the image size", "the relocation bitmap is truncated"]),
            ("image cut short", wrong_format[:8 + size - 4],
             ["format byte is not 0x05", "the image is truncated"]),
            ("header cut short", wrong_format[:8 + 40],
             ["format byte is not 0x05", "the header is truncated"]),
        ]
        for what, data, complaints in cases:
            with self.subTest(what=what):
                damaged = self.path("cut.fi")
                with open(damaged, "wb") as f:
                    f.write(data)
                lines = [l for l in info(damaged).splitlines() if l.startswith("suspicious: ")]
                self.assertEqual(lines, ["suspicious: " + c for c in complaints])

    def test_words_lists_every_builder_word_with_its_state(self):
        listing = subprocess.run([TOOL, "words"], check=True, capture_output=True, text=True).stdout
        rows = {line.split()[0]: line.split()[1] for line in listing.splitlines()}
        for word, state in ((":", "interpret"), (";", "compile"), ("IF", "compile"), ("DOES>", "both"),
                            ("TO", "both"), ("REDEFINE", "interpret"), ("ROT", "interpret"),
                            ("DICTIONARY-SIZE", "interpret"), ("\\", "both"), ("+LOOP", "compile")):
            with self.subTest(word=word):
                self.assertEqual(rows.get(word), state)

    def test_build_reports_errors_with_file_and_line(self):
        source = self.path("bad.fs")
        with open(source, "w") as f:
            f.write(": boot\n  42 no-such-word HALT ;\n")
        result = subprocess.run([TOOL, "build", source, "-o", self.path("x.fi")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("bad.fs:2:6: undefined word no-such-word", result.stderr)

    def test_a_word_is_replaced_only_where_redefine_says_so(self):
        entry = ": boot 42 HALT ;\nboot-entry boot\n"
        # (source, expected status, expected message)
        cases = [
            (": foo 1 ;\n: foo 2 ;\n", 1, "src.fs:2:3: foo is defined already"),
            (": foo 1 ;\nvariable FOO\n", 1, "src.fs:2:10: FOO is defined already"),
            ("primitive-headers\n: dup 1 ;\n", 1, "dup is defined already"),
            (": foo 1 ;\nredefine foo\n: foo foo 1+ ;\n", 0, ""),
            (": foo 1 ;\n: bar 2 ;\nredefine foo bar\n: bar 3 ;\n: foo 4 ;\n", 0, ""),
            (": foo 1 ;\nredefine foo\n: foo 2 ;\n: foo 3 ;\n", 1, "src.fs:4:3: foo is defined already"),
            ("redefine foo\n: foo 1 ;\n", 1, "REDEFINE foo: no such word to replace"),
            (": foo 1 ;\nredefine foo\n", 1, "REDEFINE FOO but no new definition of it"),
            ("variable name-alias\n", 1, "name-alias is a layout constant of the builder"),
        ]
        source = self.path("src.fs")
        for text, status, message in cases:
            with self.subTest(source=text):
                with open(source, "w") as f:
                    f.write(text + entry)
                result = subprocess.run([TOOL, "build", source, "-o", self.path("x.fi")],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(message, result.stderr)

    def test_internal_definitions_go_into_a_word_list_of_their_own(self):
        # The boot code checks the headers, newest first: the internal list
        # holds c (moved there, not the newer c of another list) and b; the
        # first list boot nth check other a ... (c unlinked from it), and it
        # links to the internal one. Status 0, else the failing check's number.
        source = self.path("internal.fs")
        with open(source, "w") as f:
            f.write(
                "4 hashed-wordlist pub\n4 internal-wordlist priv\n"
                ": a 1 ;\ninternal\n: b 2 ;\npublic\n: c 3 ;\n"
                "4 hashed-wordlist other\nbuild-current other\n: c 4 ;\nbuild-current pub\ninternal-names c\n"
                ": check ( flag n -- ) swap if drop else halt then ;\n"
                ": nth ( wid n -- char ) swap wordlist-latest + @ swap 0 ?do name-link + @ loop name-chars + c@ ;\n"
                ": boot  priv 0 nth [char] c = 1 check  priv 1 nth [char] b = 2 check\n"
                "  pub 0 nth [char] b = 3 check  pub 3 nth [char] o = 4 check  pub 4 nth [char] a = 5 check\n"
                "  pub wordlist-link + @ priv = 6 check  0 halt ;\n"
                "boot-entry boot\n")
        subprocess.run([TOOL, "build", source, "-o", self.path("internal.fi")], check=True, capture_output=True)
        self.assertEqual(run(self.path("internal.fi")), 0)

    def test_internal_and_public_must_pair_up(self):
        lists = "4 hashed-wordlist pub\n4 internal-wordlist priv\n"
        entry = ": boot 42 HALT ;\nboot-entry boot\n"
        # (source, expected message)
        cases = [
            ("4 hashed-wordlist pub\ninternal\n", "INTERNAL before INTERNAL-WORDLIST"),
            ("4 internal-wordlist priv\n", "INTERNAL-WORDLIST needs a HASHED-WORDLIST before it"),
            (lists + "public\n", "PUBLIC without INTERNAL"),
            (lists + "internal\ninternal\n", "INTERNAL inside INTERNAL"),
            (lists + "internal\n: x ;\n", "src.fs: file ends after INTERNAL without PUBLIC"),
            (lists + "internal\n: x ;\npublic\n: x ;\n", "x is defined already"),
            (lists + ": x ;\ninternal\n: x ;\npublic\n", "x is defined already"),
            (lists + "internal-names nosuch\n", "INTERNAL-NAMES nosuch: not in the current word list"),
            (lists + "4 hashed-wordlist other\nbuild-current other\n: y ;\nbuild-current pub\ninternal-names y\n",
             "INTERNAL-NAMES y: not in the current word list"),
        ]
        source = self.path("src.fs")
        for text, message in cases:
            with self.subTest(source=text):
                with open(source, "w") as f:
                    f.write(text + entry)
                result = subprocess.run([TOOL, "build", source, "-o", self.path("x.fi")],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)

    def test_layout_constants_are_values_in_both_states(self):
        source = self.path("layout.fs")
        with open(source, "w") as f:
            f.write(": boot [ image-boot-entry 8 - ] literal name-immediate + HALT ;\nboot-entry boot\n")
        subprocess.run([TOOL, "build", source, "-o", self.path("layout.fi")], check=True, capture_output=True)
        self.assertEqual(run(self.path("layout.fi")), 32 - 8 + 0x20)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
