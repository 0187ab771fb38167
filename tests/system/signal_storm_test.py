"""Signals against the system image: a burst of interrupts at the idle prompt,
a fault storm at the throw entry after the program overwrote the system,
signals that the parent left ignored, the terminal's mode across a stop, and
a write beyond the file-size limit. Every storm is bounded in count and time.

usage: signal_storm_test.py ENGINE"""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import ptyrun
from sanitized import address_sanitized

ENGINE = sys.argv[1]


def run(args, preexec=None, timeout=30):
    r = subprocess.run([ENGINE, *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                       preexec_fn=preexec)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


class Terminal(ptyrun.Terminal):
    def line(self, test, keys, expect):
        mark = len(self.output)
        self.type(keys)
        test.assertTrue(self.read_until(expect), self.output[mark:])


def start_prompt(test, env=None):
    t = Terminal([ENGINE], env)
    test.addCleanup(t.kill)
    test.assertTrue(t.read_until(b"--help for the options.\r\n"), t.output)
    return t


class InterruptBurst(unittest.TestCase):
    def test_the_prompt_outlives_a_burst_of_interrupts(self):
        t = start_prompt(self)
        # Far enough apart that each one arrives on its own (signals sent
        # faster than they are taken merge), close enough that many come
        # while the last one is being reported.
        for _ in range(2000):
            os.kill(t.pid, signal.SIGINT)
            time.sleep(0.0002)
        self.assertIsNone(t.wait(0.5), t.output[-300:])
        t.line(self, b"1 2 + .\r", b" 3  ok\r\n")
        self.assertGreater(t.output.count(b"User interrupt"), 10)
        t.type(b"bye\r")
        self.assertEqual(t.wait(), 0)


class InterruptsDuringWriteLine(unittest.TestCase):
    # Numbered lines written with WRITE-LINE under thousands of interrupts,
    # each caught and the writing resumed; SIGUSR1 ends it. The catch loops
    # are nested, so that an interrupt between two catches is caught by the
    # next one out; one that still finds no frame ends the run with its
    # message, which is fine as long as the file holds whole lines.
    PROGRAM = """
        s" %s" w/o create-file throw value f
        variable n
        : line ( -- ) n @ 1+ dup n !  0 <# # # # # # # # # #> f write-line throw ;
        : lines ( -- ) begin n @ 2000000 < while line repeat ;
        : stop? ( n -- flag ) dup 0= swap -266 = or ;
        : run ( -- ) begin ['] lines catch stop? until ;
        : run2 ( -- ) begin ['] run catch stop? until ;
        : run3 ( -- ) begin ['] run2 catch stop? until ;
        .( go) cr stdout flush-file throw
        run3 f close-file throw bye
    """

    def test_every_line_is_whole_and_written_once(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "lines")
            p = subprocess.Popen([ENGINE, "-e", self.PROGRAM % path], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.assertEqual(p.stdout.read(3), b"go\n")
            for _ in range(3000):
                os.kill(p.pid, signal.SIGINT)
                time.sleep(0.00002)
            os.kill(p.pid, signal.SIGUSR1)
            out, err = p.communicate(timeout=60)
            # An interrupt that finds no frame ends the run with its message,
            # given with its place in the -e code; one more that comes while
            # the process ends after it ends it as an interrupt (130).
            ended = (p.returncode, err) == (0, b"") or (p.returncode in (1, 128 + signal.SIGINT)
                                                        and b"User interrupt\n" in err)
            self.assertTrue(ended, (p.returncode, err[:200]))
            with open(path, "rb") as f:
                lines = f.read().split(b"\n")
            self.assertEqual(lines[-1], b"", "the last line has its end")
            numbers = [int(l) for l in lines[:-1] if re.fullmatch(rb"\d{8}", l) or self.fail(l)]
            if p.returncode == 0:
                self.assertGreater(len(numbers), 0)
            self.assertTrue(all(a < b for a, b in zip(numbers, numbers[1:])), "a line written twice")
# The program overwrites the system's own code from one of its first words on,
# so the throw entry faults before it can reach any CATCH frame, again and
# again. The sanitizer's runtime stops the overwrite itself.
overwrites_the_system = unittest.skipIf(address_sanitized(ENGINE),
                                        "the address sanitizer stops the overwrite before the storm")


class FaultStorm(unittest.TestCase):
    MESSAGE = re.compile(r"^%s: no recovery from signal (\d+): the same fault again and again "
                         r"at the throw entry\n$" % re.escape(ENGINE))

    @overwrites_the_system
    def test_a_fault_storm_at_the_throw_entry_ends_the_process(self):
        for code in ["' unused 100000000 erase", "here here 100 + -1 cmove>"]:
            with self.subTest(code=code):
                status, out, err = run(["-e", code])
                m = self.MESSAGE.match(err)
                self.assertTrue(m, err)
                self.assertEqual(status, 128 + int(m.group(1)))

    @overwrites_the_system
    def test_interrupts_during_the_storm_do_not_prolong_it(self):
        # An interrupt that comes before the overwrite (in the flush that
        # shows go, say) is caught, and the overwrite starts again: the storm
        # comes all the same.
        code = (": go .\" go\" cr stdout flush-file drop ;  : wreck ['] unused 100000000 erase ;"
                "  : storm ['] go catch drop  begin ['] wreck catch drop again ;  storm")
        p = subprocess.Popen([ENGINE, "-e", code], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(p.stdout.read(3), b"go\n")
        for _ in range(200):
            try:
                os.kill(p.pid, signal.SIGINT)
            except ProcessLookupError:
                break
        out, err = p.communicate(timeout=30)
        self.assertTrue(self.MESSAGE.match(err.decode()), err)

    def test_faults_caught_in_a_loop_are_no_storm(self):
        code = ": t 0 @ ; : u 0 3000 0 do ['] t catch -9 = - loop . ; u bye"
        self.assertEqual(run(["-e", code]), (0, "3000 ", ""))


class IgnoredSignals(unittest.TestCase):
    def ignoring(self, *sigs):
        def preexec():
            for s in sigs:
                signal.signal(s, signal.SIG_IGN)
        return preexec

    def test_signals_ignored_at_start_stay_ignored(self):
        # (signal, what the program shows after it) with the signal ignored by
        # the parent, as nohup leaves SIGHUP. The program's own shell command
        # sends it.
        cases = [
            (signal.SIGHUP, "1 . cr"),
            (signal.SIGTERM, "3 . cr"),
            (signal.SIGUSR1, "4 . cr"),
        ]
        for sig, show in cases:
            with self.subTest(sig=sig):
                code = "s\" kill -%d $PPID\" system 2drop %s bye" % (sig, show)
                status, out, err = run(["-e", code], self.ignoring(sig))
                self.assertEqual((status, out.split()[-1:], err), (0, show.split()[:1], ""))

    def test_a_fault_is_caught_even_when_ignored_at_start(self):
        self.assertEqual(run(["-e", ": t 0 @ ; ' t catch . bye"], self.ignoring(signal.SIGSEGV)),
                         (0, "-9 ", ""))


class FileSizeLimit(unittest.TestCase):
    def test_a_write_beyond_the_limit_gives_an_ior(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "big")

            def limit():
                resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))
            code = ('s" %s" w/o create-file throw value f  '
                    'pad 2000 f write-file  f flush-file  f close-file drop  . . bye' % path)
            status, out, err = run(["-e", code], limit)
            self.assertEqual(status, 0, err)
            # The write or the flush fails with "File too large".
            self.assertIn(str(-512 - 27), out.split())


class StopAndContinue(unittest.TestCase):
    def state(self, pid):
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[1].split()[0]

    def key_mode(self, t):
        return not termios.tcgetattr(t.fd)[3] & termios.ICANON

    def wait_for(self, condition, seconds=30):
        """Polls until condition() holds; False if it did not in time."""
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.01)
        return True

    def release(self, fifo):
        """Writes a line to the reader of fifo, if it has one yet."""
        try:
            fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return False
        os.write(fd, b"\n")
        os.close(fd)
        return True

    def test_the_terminal_gets_its_mode_back_while_stopped(self):
        # A shell with job control, so that the stop is not discarded; it
        # leaves the terminal as it is while the job is stopped, then brings
        # the job back with fg once the test has looked at the stopped job.
        d = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, d)
        go_on = os.path.join(d, "go-on")
        os.mkfifo(go_on)
        t = Terminal(["/bin/bash", "-c", "set -m; %s; read -r _ < %s; fg %%1" % (ENGINE, go_on)])
        self.addCleanup(t.kill)
        self.assertTrue(t.read_until(b"--help for the options.\r\n"), t.output)
        # The product comes after the line is read and before the key wait.
        t.type(b": k 6 7 * . key . ; k\r")
        self.assertTrue(t.read_until(b"42 "), t.output)
        self.assertTrue(self.wait_for(lambda: self.key_mode(t)), "waits for a key")
        pid = int(subprocess.run(["pgrep", "-P", str(t.pid)], capture_output=True, text=True).stdout.split()[0])
        os.kill(pid, signal.SIGTSTP)
        self.assertTrue(self.wait_for(lambda: self.state(pid) == "T"), "stopped")
        self.assertFalse(self.key_mode(t), "the terminal stays without echo while the program is stopped")
        self.assertTrue(self.wait_for(lambda: self.release(go_on)), "the shell waits to bring the job back")
        self.assertTrue(self.wait_for(lambda: self.state(pid) != "T"), "continued")
        self.assertTrue(self.wait_for(lambda: self.key_mode(t)), "the key wait goes on without its mode")
        t.line(self, b"\r", b"10  ok\r\n")
        t.type(b"bye\r")
        self.assertEqual(t.wait(), 0)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
