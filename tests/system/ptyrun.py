"""Runs a program on a real pseudo-terminal, types keys into it and collects
what it writes, for the tests of the prompt and the line editor."""
import fcntl
import os
import pty
import select
import signal
import struct
import tempfile
import termios
import time


class Terminal:
    """The program on a terminal of its own, with a HOME of its own (for its
    history file) unless env gives one; unset names variables it must not see,
    size is the terminal's (rows, columns)."""

    def __init__(self, argv, env=None, unset=(), size=None, job=False):
        """With job, the program runs as a shell's foreground job (see
        _run_as_job), so that Ctrl-Z stops it and fg() continues it."""
        self.home = tempfile.TemporaryDirectory()
        environment = dict(os.environ, HOME=self.home.name)
        environment.update(env or {})
        for name in unset:
            environment.pop(name, None)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            if size:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", size[0], size[1], 0, 0))
            if job:
                _run_as_job(argv, environment)
            os.execve(argv[0], argv, environment)
        self.output = b""
        self.status = None

    def fg(self):
        """As fg in the shell: the stopped job gets the terminal and goes on."""
        os.kill(self.pid, signal.SIGUSR1)

    def resize(self, rows, columns):
        """As a terminal window resized: the program gets SIGWINCH."""
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def read_until(self, pattern, timeout=10.0, since=0):
        """Reads until pattern (bytes) appears in the output from offset since
        on; returns True if it did before the time ran out."""
        deadline = time.monotonic() + timeout
        while pattern not in self.output[since:]:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    return pattern in self.output[since:]
                if not chunk:
                    return pattern in self.output[since:]
                self.output += chunk
        return True

    def wait_for_key_reads(self, timeout=10.0):
        """Waits until the program reads keys one by one (its line editor or
        KEY waits for a key): the terminal then neither echoes nor collects
        lines. Keys typed before that would be echoed by the terminal itself.
        Returns True if it did before the time ran out."""
        deadline = time.monotonic() + timeout
        while termios.tcgetattr(self.fd)[3] & (termios.ICANON | termios.ECHO):
            if time.monotonic() > deadline:
                return False
            self.read_until(b"\0", 0.01)
        return True

    def type(self, keys):
        os.write(self.fd, keys)

    def interrupt(self):
        os.kill(self.pid, signal.SIGINT)

    def wait(self, timeout=10.0):
        """The exit status, reading what is left; None if it does not end."""
        if self.status is not None:
            return self.status
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.read_until(b"\0", 0.2)
                self.status = os.waitstatus_to_exitcode(status)
                return self.status
            self.read_until(b"\0", 0.05)
        return None

    def kill(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            self.status = -signal.SIGKILL
        self.home.cleanup()


def _run_as_job(argv, environment):
    """In the child of pty.fork: a small job-control shell. The program is
    a process group of its own in the terminal's foreground (a process group
    whose parent is in another group of the session, so a stop really stops
    it). When it stops the shell takes the terminal back and says so, as
    shells do; at SIGUSR1 it types "fg", hands the terminal back and
    continues the job. It ends with the job's status."""
    job = os.fork()
    if job == 0:
        os.setpgid(0, 0)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        os.tcsetpgrp(0, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execve(argv[0], argv, environment)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)

    def continue_job(*_):
        os.write(1, b"fg\n")
        os.tcsetpgrp(0, job)
        os.killpg(job, signal.SIGCONT)
    signal.signal(signal.SIGUSR1, continue_job)
    while True:
        try:
            _, status = os.waitpid(job, os.WUNTRACED)
        except InterruptedError:
            continue
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(0, os.getpgrp())
            os.write(1, b"\n[1]+  Stopped\n$ ")
        else:
            os._exit(os.waitstatus_to_exitcode(status) & 0xFF)


class Screen:
    """What a terminal of the given width shows after the output: the rows of
    text, with the cursor. Knows what the line editor sends: text (UTF-8, wide
    East-Asian characters taking two columns), CR, LF, BS, BEL, and ESC [ with
    A B C D (moves), H (home), J and K (clear to the end of the screen or row)
    and 2J (clear it all). Text in the last column leaves the cursor there
    until the next character, which goes on the next row."""

    def __init__(self, width):
        self.width = width
        self.rows = [[]]
        self.row = self.col = 0
        self.pending_wrap = False

    def _cell_row(self):
        while len(self.rows) <= self.row:
            self.rows.append([])
        line = self.rows[self.row]
        while len(line) < self.width:
            line.append(" ")
        return line

    def _put(self, ch):
        import unicodedata
        wide = unicodedata.east_asian_width(ch) in "WF"
        if self.pending_wrap or (wide and self.col == self.width - 1):
            self.row, self.col, self.pending_wrap = self.row + 1, 0, False
        line = self._cell_row()
        line[self.col] = ch
        if wide:
            line[self.col + 1] = ""
        self.col += 2 if wide else 1
        if self.col >= self.width:
            self.col, self.pending_wrap = self.width - 1, True

    def feed(self, data):
        import re
        text = data.decode("utf-8", errors="replace")
        i = 0
        while i < len(text):
            ch = text[i]
            m = re.match(r"\x1b\[(\d*)(;\d+)?([A-Za-z~])", text[i:])
            if m:
                n = int(m.group(1) or "1")
                op = m.group(3)
                if op in "ABCDHJK":
                    self.pending_wrap = False
                if op == "A":
                    self.row = max(0, self.row - n)
                elif op == "B":
                    self.row += n
                elif op == "C":
                    self.col = min(self.width - 1, self.col + n)
                elif op == "D":
                    self.col = max(0, self.col - n)
                elif op == "H":
                    self.row = self.col = 0
                elif op == "J":
                    if m.group(1) == "2":
                        self.rows = [[]]
                    else:
                        self._cell_row()[self.col:] = [" "] * (self.width - self.col)
                        del self.rows[self.row + 1:]
                elif op == "K":
                    self._cell_row()[self.col:] = [" "] * (self.width - self.col)
                i += m.end()
                continue
            if ch == "\r":
                self.col, self.pending_wrap = 0, False
            elif ch == "\n":
                self.row, self.pending_wrap = self.row + 1, False
            elif ch == "\b":
                self.col, self.pending_wrap = max(0, self.col - 1), False
            elif ch >= " ":
                self._put(ch)
            i += 1

    def lines(self):
        """The rows as text, without trailing blanks."""
        return ["".join(r).rstrip() for r in self.rows]
