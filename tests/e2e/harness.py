"""The one harness of the end-to-end tests: private X sessions, buses, trays, window managers,
sound servers, test programs and waits.

Each Session has its own Xvfb (a free display picked with -displayfd), its own session bus,
a fresh XDG_CONFIG_HOME, XDG_RUNTIME_DIR and HOME, and on request a tray host (trayer), a
window manager (openbox) and a PulseAudio server whose sink writes into a pipe (PipeSink).
Everything it starts is stopped on exit. Waits poll for a positive signal with a generous
bound (a loaded two-core machine is slow); a test that must show that something did not
happen first waits for a later event that the same program sends after it (see
Session.ordered_marker).
"""
import ctypes
import glob
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

QUILLET = os.environ.get("QUILLET_BIN", "build/src/quillet")
BUILD_DIR = os.environ.get("QUILLET_BUILD_DIR", "build")
# Upper bound for one expected line or event of a child program.
WAIT = 30.0


class Failure(AssertionError):
    pass


def check(condition, message):
    """Fails the test with `message` unless `condition` holds; prints it when it holds."""
    if not condition:
        raise Failure(message)
    print("ok:", message, flush=True)


def run_checks(*cases):
    """Runs each case in order (a function that takes no arguments) and exits 1 with the
    failure's message when one fails, 0 when all pass."""
    name = os.path.basename(sys.argv[0])
    try:
        for case in cases:
            print("--", case.__name__, flush=True)
            case()
    except Failure as e:
        print(f"FAIL: {e}", file=sys.stderr, flush=True)
        sys.exit(1)
    print(f"{name}: all checks passed", flush=True)
    sys.exit(0)


def wait_until(predicate, timeout=10.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise Failure(f"timed out waiting for {what}")


def test_program(name):
    """The path of a program of the tests (a driver or helper built under build/tests)."""
    found = sorted(glob.glob(os.path.join(BUILD_DIR, "tests", "**", name), recursive=True))
    found = [f for f in found if os.path.isfile(f) and os.access(f, os.X_OK)]
    if not found:
        raise Failure(f"the test program {name} is not built under {BUILD_DIR}/tests")
    return found[0]


class Child:
    """A child process whose output lines are collected as they come: stdout lines are
    waited for in order with expect()/next_line() or searched with wait_line(); stderr lines
    are kept in `errors`."""

    def __init__(self, args, env, stdin=True, cwd=None):
        self.proc = subprocess.Popen(
            list(map(str, args)), env=env, cwd=cwd,
            stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1,
            errors="replace")
        self.queue = queue.Queue()
        self.lines = []  # every stdout line so far
        self.seen = []  # the lines expect()/next_line() have consumed
        self.errors = []
        self.ignore = ()  # lines that expect() passes over
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._collect, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            self.lines.append(line)
            self.queue.put(line)

    def _collect(self):
        for line in self.proc.stderr:
            self.errors.append(line.rstrip("\n"))

    def _name(self):
        return os.path.basename(str(self.proc.args[0]))

    def next_line(self, timeout=WAIT):
        try:
            line = self.queue.get(timeout=timeout)
        except queue.Empty:
            raise Failure(f"no output from {self._name()}; saw {self.seen}, "
                          f"stderr {self.errors}") from None
        self.seen.append(line)
        return line

    def expect(self, wanted, timeout=WAIT):
        """Consumes lines until the next one that is not in `ignore`; it must be `wanted`."""
        line = self.next_line(timeout)
        while line in self.ignore and line != wanted:
            line = self.next_line(timeout)
        if line != wanted:
            raise Failure(f"{self._name()}: expected {wanted!r}, got {line!r} "
                          f"(saw {self.seen})")

    def expect_prefix(self, prefix, timeout=WAIT):
        """Consumes lines until one that starts with `prefix`, and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            line = self.next_line(max(0.0, deadline - time.monotonic()))
            if line.startswith(prefix):
                return line

    def line(self, pattern):
        """The first stdout line so far that matches the regular expression, or None."""
        for l in list(self.lines):
            m = re.fullmatch(pattern, l)
            if m:
                return m
        return None

    def count(self, pattern):
        return sum(1 for l in list(self.lines) if re.fullmatch(pattern, l))

    def wait_line(self, pattern, what=None, timeout=WAIT):
        return wait_until(lambda: self.line(pattern), timeout=timeout,
                          what=what or f"{self._name()} to print {pattern!r}")

    def wait_stderr(self, text, timeout=WAIT):
        wait_until(lambda: any(text in e for e in list(self.errors)), timeout=timeout,
                   what=f"{text!r} in the stderr of {self._name()} (has {self.errors})")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait(self, timeout=WAIT):
        return self.proc.wait(timeout)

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
                self.proc.terminate()
                try:
                    self.proc.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
                    self.proc.wait()


def stop_process(p):
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(3)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def _xlib():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_ulong]
    x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                                 ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong,
                                 ctypes.c_ulong]
    x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def input_grabbed(display_name):
    """Whether another client holds both the keyboard and the pointer grab (as a selection
    overlay does once it takes the input): a grab of our own is refused with AlreadyGrabbed.
    A grab that succeeds is let go at once."""
    x11 = _xlib()
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        return False
    try:
        root = x11.XDefaultRootWindow(display)
        already_grabbed, async_mode = 1, 1
        keyboard = x11.XGrabKeyboard(display, root, 0, async_mode, async_mode, 0)
        if keyboard == 0:
            x11.XUngrabKeyboard(display, 0)
        pointer = x11.XGrabPointer(display, root, 0, 0, async_mode, async_mode, 0, 0, 0)
        if pointer == 0:
            x11.XUngrabPointer(display, 0)
        x11.XSync(display, 0)
        return keyboard == already_grabbed and pointer == already_grabbed
    finally:
        x11.XCloseDisplay(display)


def tray_selection_owner(display_name):
    """The owner of the system tray selection of screen 0 on the display, or 0 while none."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        return 0
    try:
        return x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0))
    finally:
        x11.XCloseDisplay(display)


def private_bus_config(folder):
    """A session bus configuration, written into `folder`, whose bus starts no service of the
    system's own (a desktop portal, say, which would mount its document store under the
    session's runtime folder and outlive the test): only what the test starts is on it."""
    services = os.path.join(folder, "dbus-services")
    os.makedirs(services, exist_ok=True)
    path = os.path.join(folder, "session-bus.conf")
    with open(path, "w") as f:
        f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{services}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
    return path


class Session:
    """A private desktop session. `screens` are the monitors, side by side, as (width,
    height); `display=False` gives no X server (sound or offscreen tests); `bus=False` no
    session bus; `tray=True` (or a tint such as "0xdddddd") a trayer panel at the top right;
    `window_manager=True` openbox; `sound=True` a PulseAudio server whose one sink is
    recorded (`self.sink`, a PipeSink); `system_services=False` a bus that starts none of the
    system's services (see private_bus_config)."""

    def __init__(self, screens=((1920, 1080),), tray=False, sound=False, config=None,
                 window_manager=False, display=True, bus=True, system_services=True):
        self.screens = screens
        self.want_tray = tray
        self.want_sound = sound
        self.want_wm = window_manager
        self.want_display = display
        self.want_bus = bus
        self.system_services = system_services
        self.procs = []
        self.children = []
        self.tray = None
        self.tmp = tempfile.mkdtemp(prefix="quillet-e2e-")
        self.env = dict(os.environ)
        self.config_home = os.path.join(self.tmp, "config")
        os.makedirs(os.path.join(self.config_home, "quillet"))
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env.update({
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_RUNTIME_DIR": runtime,
            "HOME": os.path.join(self.tmp, "home"),
            "QT_QPA_PLATFORM": "xcb" if display else "offscreen",
            "OMP_THREAD_LIMIT": "1",
        })
        os.makedirs(self.env["HOME"])
        for name in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER"):
            self.env.pop(name, None)
        if not display:
            self.env.pop("DISPLAY", None)
        if config:
            self.write_config(config)
        self.app = None

    # ---- lifecycle ---------------------------------------------------------------------
    def __enter__(self):
        try:
            if self.want_display:
                self._start_x()
            if self.want_bus:
                self._start_bus()
            if self.want_wm:
                self.start_window_manager()
            if self.want_tray:
                self.start_tray(**({} if self.want_tray is True else {"tint": self.want_tray}))
            if self.want_sound:
                self.sink = PipeSink(self)
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.stop_app()
        for child in reversed(self.children):
            child.stop()
        if getattr(self, "bus_pid", None):
            try:
                os.kill(self.bus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for p in reversed(self.procs):
            stop_process(p)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def _spawn(self, args, **kw):
        p = subprocess.Popen(list(map(str, args)), env=self.env, stdin=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def start(self, args, stdin=True, env=None):
        """Starts a program of the test in the session; its lines are read as they come."""
        child = Child(args, dict(self.env, **(env or {})), stdin)
        self.children.append(child)
        return child

    def _start_x(self):
        r, w = os.pipe()
        # Several monitors are one wide X screen that RandR splits (Qt shows one screen per
        # monitor). -noreset keeps the monitors when the last client disconnects.
        width = sum(w_ for w_, _ in self.screens)
        height = max(h for _, h in self.screens)
        args = ["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-noreset",
                "-screen", "0", f"{width}x{height}x24"]
        p = subprocess.Popen(args, pass_fds=(w,), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(p)
        os.close(w)
        number = b""
        with os.fdopen(r, "rb") as f:
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    raise Failure("Xvfb did not start")
                number += c
        self.env["DISPLAY"] = ":" + number.decode().strip()
        if len(self.screens) > 1:
            self.set_monitors(self.screens)

    def set_monitors(self, screens, primary=0, names=None):
        """Splits the X screen into monitors side by side, (width, height) each, left to right;
        `primary` is the index of the primary monitor. Monitors set before are removed."""
        for line in self.x("xrandr", "--listmonitors").splitlines()[1:]:
            name = line.split()[1].lstrip("+*")
            self.x("xrandr", "--delmonitor", name, check=False)
        names = names or [f"M{i}" for i in range(len(screens))]
        x = 0
        placed = []
        for i, (w_, h) in enumerate(screens):
            placed.append((i, f"{w_}/508x{h}/286+{x}+0"))
            x += w_
        # The primary one first: it gets the output, and RandR lists it first.
        placed.sort(key=lambda p: p[0] != primary)
        for i, geometry in placed:
            self.x("xrandr", "--setmonitor", ("*" if i == primary and primary else "") + names[i], geometry,
                   "screen" if i == primary else "none")

    def _start_bus(self):
        config = (["--session"] if self.system_services
                  else [f"--config-file={private_bus_config(self.tmp)}"])
        out = subprocess.run(["dbus-daemon", *config, "--fork", "--print-address=1",
                              "--print-pid=1"], env=self.env, capture_output=True, text=True,
                             check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        self.bus_pid = int(out[1])

    def start_window_manager(self):
        """openbox, once it has announced itself on the root window."""
        if not shutil.which("openbox"):
            raise Failure("openbox is not installed (tools/packages.txt lists it)")
        self.wm = self._spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        wait_until(lambda: "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                 check=False), timeout=WAIT,
                   what="openbox to manage the screen")
        return self.wm

    def start_tray(self, tint="0x333333", transparent=False):
        """A trayer panel at the top right, once it owns the tray selection."""
        args = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                "--height", "28", "--SetDockType", "true", "--tint", tint]
        args += ["--transparent", "true", "--alpha", "0"] if transparent else \
            ["--transparent", "false"]
        self.tray_log = tempfile.TemporaryFile(mode="w+")
        self.tray = self._spawn(args, stdout=self.tray_log, stderr=self.tray_log)
        wait_until(self.tray_manager, timeout=WAIT,
                   what="the tray host to own the tray selection")
        return self.tray

    def start_tint2(self):
        """tint2 as it starts for a new user: its default configuration, a black panel along
        the bottom with a system tray that publishes no icon colours."""
        if not shutil.which("tint2"):
            raise Failure("tint2 is not installed (tools/packages.txt lists it)")
        self.tray_log = tempfile.TemporaryFile(mode="w+")
        self.tray = self._spawn(["tint2"], stdout=self.tray_log, stderr=self.tray_log)
        wait_until(self.tray_manager, timeout=WAIT, what="tint2 to own the tray selection")
        return self.tray

    def stop_tray(self):
        """Ends the tray host and waits until the X server has dropped its selection."""
        stop_process(self.tray)
        self.tray = None
        wait_until(lambda: not tray_selection_owner(self.env["DISPLAY"]), timeout=WAIT,
                   what="the tray host to give up the tray selection")

    def tray_manager(self):
        """The owner of the system tray selection of screen 0, or 0 while there is none."""
        if self.tray is not None and self.tray.poll() is not None:
            self.tray_log.seek(0)
            raise Failure(f"the tray host ended with status {self.tray.returncode}: "
                          f"{self.tray_log.read()}")
        return tray_selection_owner(self.env["DISPLAY"])

    def tray_icon(self, classname="quillet"):
        """The icon window the tray host embedded for the program of that class: (x, y, w, h)
        in root pixels, or None. Before the host takes it in, Qt's icon window is a top-level
        window at the screen's corner, where a click misses: only a window below a top-level
        one counts."""
        tree = self.x("xwininfo", "-root", "-tree")
        for line in tree.splitlines():
            m = re.match(r'(\s*)(0x[0-9a-f]+) "[^"]*": \("' + re.escape(classname) +
                         r'" "[^"]*"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
            # The root window's own children are indented by five spaces, theirs deeper.
            if m and len(m.group(1)) > 5:
                w, h, x, y = map(int, m.groups()[2:])
                if 1 < w <= 64 and 1 < h <= 64:
                    return x, y, w, h
        return None

    def settled_tray_icon(self, timeout=30.0, classname="quillet"):
        """The tray icon's place once it is embedded, the host has stopped moving it and
        something is painted in it."""
        seen = []

        def settled():
            seen.append(self.tray_icon(classname))
            if len(seen) >= 3 and seen[-1] and len(set(seen[-3:])) == 1 and \
                    region_has_ink(self, seen[-1]):
                return seen[-1]
            return None

        return wait_until(settled, timeout=timeout, interval=0.1, what="the tray icon to settle")

    def click_tray(self, button=1, timeout=30.0):
        x, y, w, h = self.settled_tray_icon(timeout)
        self.xdotool("mousemove", x + w // 2, y + h // 2)
        self.xdotool("click", button)

    # ---- the program -------------------------------------------------------------------
    def config_path(self):
        return os.path.join(self.config_home, "quillet", "quillet.conf")

    def write_config(self, values):
        with open(self.config_path(), "w") as f:
            f.write("[General]\n")
            for k, v in values.items():
                f.write(f"{k}={str(v).lower() if isinstance(v, bool) else v}\n")

    def read_config(self):
        if not os.path.exists(self.config_path()):
            return {}
        out = {}
        for line in open(self.config_path()):
            if "=" in line:
                k, v = line.rstrip("\n").split("=", 1)
                out[k] = v
        return out

    def start_app(self, *args, wait_ready=True):
        self.log_path = os.path.join(self.tmp, f"quillet-{len(self.procs)}.log")
        log = open(self.log_path, "w")
        self.app = self._spawn([QUILLET, *args], stdout=log, stderr=subprocess.STDOUT)
        if wait_ready:
            wait_until(self.bus_name_owned, what="quillet to own its bus name")
        return self.app

    def run_quillet(self, *args, timeout=20):
        return subprocess.run([QUILLET, *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def stop_app(self):
        if self.app and self.app.poll() is None:
            self.app.terminate()
            try:
                self.app.wait(5)
            except subprocess.TimeoutExpired:
                self.app.kill()
        self.app = None

    def app_log(self):
        return open(self.log_path).read() if getattr(self, "log_path", None) else ""

    def bus_name_owned(self):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                            "string:io.github.quillet.Quillet"], env=self.env,
                           capture_output=True, text=True)
        return "boolean true" in r.stdout

    def ordered_marker(self, timeout=30.0):
        """Asks the running program to open its settings window (a request on its bus name)
        and waits until the window is on screen. The program handles requests, input and
        drawing one after another on one thread, so whatever an earlier request or input made
        it show is on screen by then too: a test that shows that something did not happen
        checks after this instead of after a pause."""
        r = self.run_quillet("--settings")
        if r.returncode != 0:
            raise Failure(f"quillet --settings exited {r.returncode}: {r.stderr}")
        return wait_until(lambda: (self.windows(name="Quillet Settings") or [None])[0],
                          timeout=timeout, what="the settings window (the ordered marker)")

    # ---- X tools -----------------------------------------------------------------------
    def x(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              check=check, timeout=30).stdout

    def xdotool(self, *args, check=True):
        return self.x("xdotool", *map(str, args), check=check)

    def windows(self, name=None, classname=None, pid=None, visible=True):
        args = ["xdotool", "search"]
        if visible:
            args.append("--onlyvisible")
        if pid is not None:
            args += ["--pid", str(pid)]
        if name is not None:
            args += ["--name", name]
        elif classname is not None:
            args += ["--classname", classname]
        elif pid is None:
            args += ["--name", ".*"]
        r = subprocess.run(args, env=self.env, capture_output=True, text=True)
        return [int(w) for w in r.stdout.split()]

    def geometry(self, window):
        out = self.xdotool("getwindowgeometry", "--shell", window)
        vals = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])

    def overlay_windows(self):
        """Quillet's visible windows that cover a whole monitor: the selection overlays."""
        if not self.app:
            return []
        sizes = set(self.screens)
        found = []
        for w in self.windows(pid=self.app.pid):
            try:
                x, y, width, height = self.geometry(w)
            except subprocess.CalledProcessError:
                continue
            if (width, height) in sizes:
                found.append(w)
        return found

    def clipboard(self):
        r = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env,
                           capture_output=True, text=True, timeout=10)
        return r.stdout if r.returncode == 0 else None

    def set_clipboard(self, text):
        p = subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], env=self.env,
                             stdin=subprocess.PIPE)
        p.communicate(text.encode())

    def screenshot(self, path):
        self.x("import", "-window", "root", path)
        return path

    def drag(self, x1, y1, x2, y2, steps=8):
        self.xdotool("mousemove", x1, y1)
        self.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            self.xdotool("mousemove", x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
            time.sleep(0.01)
        self.xdotool("mouseup", 1)

    def show_text_window(self, lines, x=100, y=100, font_px=15, dark=False, title="e2e text"):
        """Shows a plain window with the given text lines (a small Qt program of the tests)."""
        helper = os.path.join(BUILD_DIR, "tests", "e2e_text_window")
        args = [helper, "--title", title, "--x", str(x), "--y", str(y), "--px", str(font_px)]
        if dark:
            args.append("--dark")
        p = self._spawn(args + list(lines), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        window = wait_until(lambda: self.windows(name=title), what="text window")[0]
        # Painted: the window shows more than its background colour.
        wait_until(lambda: region_has_ink(self, self.geometry(window)), timeout=30,
                   what="the text window to be painted")
        return p


# ---- Helpers of the capture tests -----------------------------------------------------------
# Generic tools for reading what is on the screen and what reached a test window.

POPUP_TITLE = "Quillet \u2014 Recognized Text"
# Upper bounds only: a loaded machine (two cores, tests in parallel) needs many seconds for
# what takes a fraction of one here, and the first recognition also loads the models.
RECOGNITION_TIMEOUT = 60.0
UI_TIMEOUT = 30.0


def screenshot_dir():
    """Where tests leave the screenshots worth looking at."""
    path = os.environ.get("QUILLET_SCREENSHOT_DIR") or os.path.join(BUILD_DIR, "tests", "e2e",
                                                                     "screenshots")
    os.makedirs(path, exist_ok=True)
    return path


def save_screenshot(s, name, crop=None, folder=None):
    """A screenshot of the whole screen, or of crop (x, y, w, h), in `folder` (made when
    missing) or screenshot_dir()."""
    if folder:
        os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder or screenshot_dir(), name)
    args = ["import", "-window", "root"]
    if crop:
        x, y, w, h = crop
        args += ["-crop", f"{w}x{h}+{max(0, x)}+{max(0, y)}", "+repage"]
    s.x(*args, path)
    return path


def region_pixels(s, rect):
    """The raw RGB bytes of a screen region, for comparing what is shown there."""
    x, y, w, h = rect
    return subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                           "-depth", "8", "rgb:-"], env=s.env, capture_output=True, check=True,
                          timeout=30).stdout


def region_has_ink(s, rect):
    """True when the region is not a single flat colour (something is painted there)."""
    data = region_pixels(s, rect)
    return len(set(data[i:i + 3] for i in range(0, len(data), 3))) > 1


def ocr_words(s, rect, scale=3):
    """Words that the tesseract command reads in a screen region: (text, centre x, centre y)
    in root pixels. Used to find menu items the way a user finds them: by their titles."""
    x, y, w, h = rect
    image = os.path.join(s.tmp, "ocr-region.png")
    s.x("import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", image)
    # Padded in the region's own background colour: tesseract misses words that touch the edge.
    pad = 10 * scale
    background = "#" + region_pixels(s, (x, y, 1, 1))[:3].hex()
    s.x("convert", image, "-scale", f"{scale * 100}%", "-bordercolor", background, "-border",
        str(pad), image)
    tsv = s.x("tesseract", image, "-", "--psm", "6", "tsv")
    words = []
    for row in tsv.splitlines()[1:]:
        cols = row.split("\t")
        if len(cols) == 12 and cols[11].strip() and float(cols[10]) > 0:
            left, top, width, height = map(int, cols[6:10])
            words.append((cols[11], x + (left - pad + width / 2) / scale,
                          y + (top - pad + height / 2) / scale))
    return words


class LineReader:
    """Collects the lines a child process prints (e.g. the text window's "click X Y")."""

    def __init__(self, stream):
        import threading
        self.lines = []
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in iter(stream.readline, b""):
            self.lines.append(line.decode(errors="replace").rstrip("\n"))

    def matching(self, pattern):
        return [m for m in (re.fullmatch(pattern, l) for l in list(self.lines)) if m]


def app_windows(s):
    """Quillet's visible windows with their geometry: [(id, (x, y, w, h))]."""
    found = []
    if not s.app:
        return found
    for w in s.windows(pid=s.app.pid):
        try:
            found.append((w, s.geometry(w)))
        except subprocess.CalledProcessError:
            pass  # unmapped between the search and the query
    return found


def popup_window(s):
    """The visible result popup's window id, or None."""
    found = s.windows(name=POPUP_TITLE)
    return found[0] if found else None


def wait_clipboard(s, text, timeout=RECOGNITION_TIMEOUT):
    """Waits until the clipboard holds exactly `text`."""
    last = []

    def holds():
        last[:] = [s.clipboard()]
        return last[0] == text

    try:
        wait_until(holds, timeout=timeout, what="the clipboard")
    except Failure:
        raise Failure(f"the clipboard holds {last[0]!r}, not {text!r}") from None


def wait_log(s, line, timeout=RECOGNITION_TIMEOUT):
    """Waits until the program's output has the given line."""
    wait_until(lambda: line in s.app_log().splitlines(), timeout=timeout,
               what=f"the log line {line!r}")


class TextWindow:
    """A text window of the tests, shown and painted, with the lines it prints."""

    def __init__(self, s, lines, title="e2e text", **kw):
        self.lines = list(lines)
        self.text = "\n".join(self.lines)
        self.proc = s.show_text_window(self.lines, title=title, **kw)
        self.output = LineReader(self.proc.stdout)
        self.id = s.windows(name=title)[0]
        self.rect = s.geometry(self.id)
        wait_until(lambda: region_has_ink(s, self.rect), timeout=UI_TIMEOUT,
                   what="the text window to be painted")

    def clicks(self):
        found = self.output.matching(r"click (-?\d+) (-?\d+)")
        return [(int(m.group(1)), int(m.group(2))) for m in found]

    def keys(self):
        return [m.group(1) for m in self.output.matching(r"key (.*)")]


def select_region(s, x1, y1, x2, y2):
    """Waits for the overlay on every monitor, then drags from (x1, y1) to (x2, y2)."""
    wait_overlay(s)
    s.drag(x1, y1, x2, y2)


def wait_overlay(s):
    """Waits until an overlay covers every monitor and holds the keyboard and the pointer."""
    wait_until(lambda: len(s.overlay_windows()) == len(s.screens), timeout=UI_TIMEOUT,
               what="the overlay")
    wait_until(lambda: input_grabbed(s.env["DISPLAY"]), timeout=UI_TIMEOUT,
               what="the overlay to take the keyboard and the pointer")


def wait_ui(predicate, what, timeout=UI_TIMEOUT):
    """wait_until with a bound that suits a loaded machine."""
    return wait_until(predicate, timeout=timeout, what=what)

# ---- Reading and driving windows by their visible text; sound through a pipe sink ----------
# (Added for the settings and robustness tests. Words are found the way a user finds them: in
# a screenshot of the window, read by the tesseract command line tool.)

def _normalised(word):
    return "".join(c for c in word.lower() if c.isalnum())


def _same_word(wanted, read):
    """Letters and digits must agree; a colon asked for must be read too (it tells the label
    "Shortcut:" from the heading "Keyboard Shortcut"). Other punctuation is often misread."""
    return _normalised(wanted) == _normalised(read) and (":" not in wanted or ":" in read)


class WindowImage:
    """One screenshot of a window (or of the root window), with its words and grey pixels."""

    def __init__(self, session, window=None):
        self.session = session
        self.window = window
        if window is None:
            self.origin = (0, 0)
        else:
            x, y, _, _ = session.geometry(window)
            self.origin = (x, y)
        fd, self.path = tempfile.mkstemp(suffix=".png", dir=session.tmp)
        os.close(fd)
        session.x("import", "-window", "root" if window is None else str(window), self.path)
        size = session.x("identify", "-format", "%w %h", self.path).split()
        self.width, self.height = int(size[0]), int(size[1])
        self.grey = subprocess.run(["convert", self.path, "-colorspace", "gray", "-depth", "8",
                                    "gray:-"], capture_output=True, check=True).stdout
        self._words = None

    def words(self):
        """Words as (text, x, y, w, h) in root coordinates, in reading order."""
        if self._words is None:
            # Interface text is small; tesseract reads it far better at twice the size.
            big = self.path + ".2x.png"
            subprocess.run(["convert", self.path, "-resize", "200%", big], check=True)
            env = dict(os.environ, OMP_THREAD_LIMIT="1")
            env.pop("TESSDATA_PREFIX", None)
            tsv = subprocess.run(["tesseract", big, "-", "--psm", "11", "tsv"], env=env,
                                 capture_output=True, text=True, timeout=60).stdout
            self._words = []
            for row in tsv.splitlines()[1:]:
                cols = row.split("\t")
                if len(cols) < 12 or cols[0] != "5" or not cols[11].strip():
                    continue
                left, top, w, h = (int(c) // 2 for c in cols[6:10])
                line = tuple(cols[2:5])
                self._words.append((cols[11], self.origin[0] + left, self.origin[1] + top,
                                    w, h, line))
        return [w[:5] for w in self._words]

    def find(self, phrase):
        """The box (x, y, w, h) of the first run of words on one line that reads `phrase`."""
        wanted = [w for w in phrase.split() if _normalised(w)]
        self.words()
        words = self._words
        for i in range(len(words) - len(wanted) + 1):
            run = words[i:i + len(wanted)]
            if any(r[5] != run[0][5] for r in run):
                continue
            if all(_same_word(want, r[0]) for want, r in zip(wanted, run)):
                x1 = min(r[1] for r in run)
                y1 = min(r[2] for r in run)
                x2 = max(r[1] + r[3] for r in run)
                y2 = max(r[2] + r[4] for r in run)
                return x1, y1, x2 - x1, y2 - y1
        return None

    def text(self):
        return " ".join(w[0] for w in self.words())

    def mean(self, x, y, w, h):
        """The mean grey level (0 black .. 255 white) of a box given in root coordinates."""
        x -= self.origin[0]
        y -= self.origin[1]
        total = count = 0
        for row in range(max(0, y), min(self.height, y + h)):
            line = self.grey[row * self.width:(row + 1) * self.width]
            for col in range(max(0, x), min(self.width, x + w)):
                total += line[col]
                count += 1
        return total / count if count else 255.0


def find_text(session, phrase, window=None, timeout=15.0):
    """Waits until `phrase` can be read in the window; returns (box, WindowImage)."""
    found = {}

    def look():
        if window is not None and window not in session.windows():
            return None
        image = WindowImage(session, window)
        box = image.find(phrase)
        found["last"] = image
        return (box, image) if box else None

    try:
        return wait_until(look, timeout=timeout, interval=0.2, what=f'the text "{phrase}"')
    except Failure:
        last = found.get("last")
        raise Failure(f'"{phrase}" not found; the window reads: '
                      f'{last.text() if last else "(no window)"}')


def click_box(session, box, button=1):
    x, y, w, h = box
    session.xdotool("mousemove", x + w // 2, y + h // 2)
    session.xdotool("click", button)


def click_text(session, phrase, window=None, timeout=15.0):
    box, _ = find_text(session, phrase, window, timeout)
    click_box(session, box)
    return box


def checkbox_checked(image, label_box):
    """Whether the check box drawn left of a label holds a mark: its inside is then dark."""
    x, y, w, h = label_box
    size = max(h, 10)
    centre_y = y + h // 2
    # The indicator sits 6 to 20 pixels left of the text; its middle third is the mark.
    inside = image.mean(x - 6 - size + size // 3, centre_y - size // 6, size // 3, size // 3)
    return inside < 170


def settings_window(session, timeout=15.0):
    """The settings window once it is on screen."""
    return wait_until(lambda: (session.windows(name="Quillet Settings") or [None])[0],
                      timeout=timeout, what="the settings window")


def tray_menu_choose(session, item, timeout=15.0):
    """Opens the tray icon's menu with a right click and clicks the entry that reads `item`."""
    before = set(session.windows(pid=session.app.pid))
    session.click_tray(3)

    def menu():
        for w in session.windows(pid=session.app.pid):
            if w in before:
                continue
            try:
                _, _, width, height = session.geometry(w)
            except subprocess.CalledProcessError:
                continue
            if 50 < width < 600 and 40 < height < 600:
                return w
        return None

    window = wait_until(menu, timeout=timeout, what="the tray menu")
    click_text(session, item, window, timeout)


def without_file_permission_override():
    """A command prefix under which even root obeys file permission bits (for tests that need
    a file the program cannot write). Empty for an ordinary user."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"]


def start_program(session, argv, wait_ready=True):
    """Like Session.start_app, for a command line that is not just the program (a wrapper)."""
    session.log_path = os.path.join(session.tmp, f"quillet-{len(session.procs)}.log")
    log = open(session.log_path, "w")
    session.app = session._spawn(list(argv), stdout=log, stderr=subprocess.STDOUT)
    if wait_ready:
        wait_until(session.bus_name_owned, what="quillet to own its bus name")
    return session.app


class PipeSink:
    """A private PulseAudio server whose one sink writes what it plays into a pipe, clocked
    like a sound card; everything played is kept in memory and measured with sox. (A null
    sink with parec missed short sounds; this does not.)"""

    RATE = 44100
    FRAME = 4  # s16le, two channels

    def __init__(self, session):
        import threading
        self.session = session
        env = session.env
        env["PULSE_RUNTIME_PATH"] = os.path.join(env["XDG_RUNTIME_DIR"], "pulse")
        env["CANBERRA_DRIVER"] = "pulse"
        env.pop("PULSE_SERVER", None)
        self.fifo = os.path.join(session.tmp, "sink.fifo")
        session._spawn(["pulseaudio", "--daemonize=no", "-n", "--system=false",
                        "--exit-idle-time=-1", "--disable-shm=yes",
                        "--load=module-pipe-sink sink_name=quillet_pipe file=%s format=s16le "
                        "rate=%d channels=2 use_system_clock_for_timing=yes"
                        % (self.fifo, self.RATE),
                        "--load=module-native-protocol-unix"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.fifo) and subprocess.run(
            ["pactl", "info"], env=env, capture_output=True).returncode == 0,
            timeout=30, what="the PulseAudio server")
        self.data = bytearray()
        self.lock = threading.Lock()
        self.stream = open(self.fifo, "rb", buffering=0)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            try:
                chunk = self.stream.read(65536)
            except (OSError, ValueError):
                return
            if not chunk:
                return
            with self.lock:
                self.data += chunk

    def mark(self):
        """The position of "now" in the recording."""
        with self.lock:
            return len(self.data) - len(self.data) % self.FRAME

    def seconds_since(self, mark):
        return (self.mark() - mark) / (self.RATE * self.FRAME)

    def stats(self, start, end=None):
        """sox's statistics of the recording from `start` to `end` (default: now)."""
        with self.lock:
            end = len(self.data) if end is None else end
            end -= end % self.FRAME
            chunk = bytes(self.data[start:end])
        raw = os.path.join(self.session.tmp, "played.raw")
        with open(raw, "wb") as f:
            f.write(chunk)
        out = subprocess.run(["sox", "-t", "raw", "-r", str(self.RATE), "-e", "signed", "-b",
                              "16", "-c", "2", raw, "-n", "stat"], capture_output=True,
                             text=True).stderr
        values = {}
        for line in out.splitlines():
            m = re.match(r"(.+?):\s+(-?[\d.]+)$", line)
            if m:
                values[m.group(1).strip()] = float(m.group(2))
        return values
