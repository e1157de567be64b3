"""A private Xvfb server and line-reading child processes for the shortcut tests."""
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

WAIT = 20.0  # seconds before a missing event counts as a failure


class Child:
    """A child process whose stdout lines are collected as they come."""

    def __init__(self, args, env, stdin=True):
        self.proc = subprocess.Popen(
            args, env=env, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.seen = []
        self.errors = []
        self.ignore = ()  # lines that expect() passes over
        threading.Thread(target=self._read, args=(self.proc.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._collect, daemon=True).start()

    @staticmethod
    def _read(stream, sink):
        for line in stream:
            sink.put(line.rstrip("\n"))

    def _collect(self):
        for line in self.proc.stderr:
            self.errors.append(line.rstrip("\n"))

    def next_line(self):
        try:
            line = self.lines.get(timeout=WAIT)
        except queue.Empty:
            raise AssertionError(f"no output from {self.proc.args[0]}; saw {self.seen}, "
                                 f"stderr {self.errors}")
        self.seen.append(line)
        return line

    def expect(self, wanted):
        line = self.next_line()
        while line in self.ignore and line != wanted:
            line = self.next_line()
        assert line == wanted, f"expected {wanted!r}, got {line!r} (saw {self.seen})"

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_stderr(self, text):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if any(text in e for e in self.errors):
                return
            time.sleep(0.05)
        raise AssertionError(f"{text!r} not in stderr {self.errors}")

    def stop(self):
        if self.proc.poll() is None:
            if self.proc.stdin:  # the drivers quit when their input ends
                try:
                    self.proc.stdin.close()
                except BrokenPipeError:
                    pass
            else:
                self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class XSession:
    """Xvfb on a free display, with an environment for clients of it."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="quillet-hotkey-")
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten",
             "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        assert number, "Xvfb did not start"
        self.display = ":" + number
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_RUNTIME_DIR=runtime)
        self.children = []

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, check=True, capture_output=True,
                              text=True, timeout=WAIT).stdout

    def start(self, args, stdin=True):
        child = Child(args, self.env, stdin)
        self.children.append(child)
        return child

    def close(self):
        for child in reversed(self.children):
            child.stop()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
