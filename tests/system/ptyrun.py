"""Runs a program on a real pseudo-terminal, types keys into it and collects
what it writes, for the tests of the prompt and the line editor."""
import os
import pty
import select
import signal
import time


class Terminal:
    def __init__(self, argv, env=None):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(argv[0], argv, dict(os.environ, **(env or {})))
        self.output = b""
        self.status = None

    def read_until(self, pattern, timeout=10.0):
        """Reads until pattern (bytes) appears in the output since the start;
        returns True if it did before the time ran out."""
        deadline = time.monotonic() + timeout
        while pattern not in self.output:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 4096)
                except OSError:
                    return pattern in self.output
                if not chunk:
                    return pattern in self.output
                self.output += chunk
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
