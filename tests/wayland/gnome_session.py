"""A private headless gnome-shell session for end-to-end tests of the real program on GNOME.

gnome-shell runs as a Wayland display server on two virtual monitors side by side, without
Xwayland, with its own session bus (where the desktop portal and its GNOME backend start on
demand), a private system bus standing in for the machine's and its own XDG directories. Like
sway it refuses to run as root: a test run as root (CI) runs it as a throwaway user (see
sway_session.ThrowawayUser).

The tests see and drive the shell through org.gnome.Shell.Eval: a small extension of the tests
(gnome_e2e_extension/) turns on the shell's unsafe mode, leaves the overview the shell starts
in, and offers helpers for the window list, moving windows, and a virtual pointer and keyboard
(mutter's own virtual input devices, as its remote-desktop service uses). Screen pictures for
the test come from org.gnome.Shell.Screenshot, open to the test in that mode. Everything it
starts is stopped on exit, and nothing of the throwaway user outlives the session.
"""
import ast
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Failure, stop_process, wait_until  # noqa: E402
from sway_session import ThrowawayUser, WaylandClients  # noqa: E402

QUILLET = os.path.abspath(os.environ.get("QUILLET_BIN", "build/src/quillet"))
BUILD_DIR = os.path.abspath(os.environ.get("QUILLET_BUILD_DIR", "build"))
MONITORS = ((1280, 720), (1280, 720))  # laid out left to right
EXTENSION = "quillet-e2e@tests.quillet"
EXTENSION_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "gnome_e2e_extension")
SKIP = 77  # ctest's SKIP_RETURN_CODE for this lane
KEY_ESCAPE = 0xFF1B
KEY_SHIFT = 0xFFE1  # Shift_L
KEY_SUPER = 0xFFEB  # Super_L

SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""


def unavailable():
    """Why this machine cannot run the lane at all, or None. Only a missing gnome-shell, or
    one whose extension system the test extension was not written for, counts."""
    if not shutil.which("gnome-shell"):
        return "gnome-shell is not installed"
    out = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True).stdout
    m = re.search(r"(\d+)\.", out)
    if not m or int(m.group(1)) != 43:
        return f"the test extension is for gnome-shell 43, not {out.strip()!r}"
    return None


def eval_reply(text):
    """Eval's (success, string) reply as gdbus prints it: `(true, '...')`, the string quoted
    and escaped as a Python literal would be."""
    m = re.fullmatch(r"\((true|false), (.*)\)\s*", text, re.S)
    return (m.group(1) == "true", ast.literal_eval(m.group(2))) if m else (False, text)


class GnomeSession(WaylandClients):
    def __init__(self):
        self.quillet = QUILLET
        self.procs = []
        self.app = None
        self.log_path = None
        self.shell_log_path = None
        self.user = ThrowawayUser()
        try:
            self._lay_out()
        except BaseException:
            self.user.remove()
            raise

    def _lay_out(self):
        self.tmp = tempfile.mkdtemp(prefix="quillet-gnome-")
        os.chmod(self.tmp, 0o755)
        self.runtime = os.path.join(self.tmp, "runtime")
        home = os.path.join(self.tmp, "home")
        extensions = os.path.join(home, ".local", "share", "gnome-shell", "extensions")
        for path in (self.runtime, os.path.join(home, ".config", "quillet"), extensions):
            os.makedirs(path, mode=0o700, exist_ok=True)
        shutil.copytree(EXTENSION_DIR, os.path.join(extensions, EXTENSION))
        system_socket = os.path.join(self.tmp, "system_bus_socket")
        self.system_bus_config = os.path.join(self.tmp, "system-bus.conf")
        with open(self.system_bus_config, "w") as f:
            f.write(SYSTEM_BUS_CONFIG.format(socket=system_socket))
        for root, dirs, files in os.walk(self.tmp):
            for name in dirs + files:
                self.user.own(os.path.join(root, name))
        self.user.own(self.tmp)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CURRENT_DESKTOP": "GNOME",
            "XDG_SESSION_TYPE": "wayland",
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + system_socket,
            "OMP_THREAD_LIMIT": "1",
            "LANG": "C.UTF-8",
        }

    # ---- lifecycle ---------------------------------------------------------------------
    def __enter__(self):
        try:
            self._start_buses()
            self._configure()
            self._start_shell()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, value, traceback):
        if kind is not None:
            # What the program and the shell said, for a failure on a machine far away.
            for name, path in (("quillet", self.log_path), ("gnome-shell", self.shell_log_path)):
                if path and os.path.exists(path):
                    print(f"--- the end of {name}'s log:\n{open(path).read()[-3000:]}",
                          file=sys.stderr, flush=True)
            events = self.call("events", quiet=True) if self.shell_log_path else None
            print("--- windows and focus, by the shell's clock in ms:\n" + "\n".join(events or []),
                  file=sys.stderr, flush=True)
        self.close()

    def close(self):
        self.stop_app()
        for p in reversed(self.procs):
            stop_process(p)
        self.procs.clear()
        self._end_session_processes()
        if os.environ.get("QUILLET_KEEP_TMP"):
            print("kept", self.tmp)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)
        self.user.remove()

    def _session_processes(self):
        """Every process of this session: what it started and what those started in turn (the
        services the session bus starts on demand among them), known by the session's runtime
        directory in its environment."""
        mark = f"XDG_RUNTIME_DIR={self.runtime}\0".encode()
        pids = []
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) != os.getpid():
                try:
                    with open(f"/proc/{entry}/environ", "rb") as f:
                        if mark in f.read():
                            pids.append(int(entry))
                except OSError:
                    pass  # gone, or not ours to read
        return pids

    def _end_session_processes(self):
        """The services the session bus started (the portal, the permission store, dconf, the
        document portal with its mount) end with the bus, and the input method with the
        shell; whatever of the session is still there after a bounded wait is ended here, by
        its id."""
        for sig in (None, signal.SIGTERM, signal.SIGKILL):
            for pid in self._session_processes() if sig else []:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            try:
                wait_until(lambda: not self._session_processes(), timeout=10,
                           what="the session's processes to end")
                break
            except Failure:
                continue
        doc = os.path.join(self.runtime, "doc")
        with open("/proc/mounts") as f:
            if any(len(line.split()) > 1 and line.split()[1] == doc for line in f):
                subprocess.run(["fusermount3", "-u", doc] if not self.user.name else
                               ["umount", "-l", doc], check=False, capture_output=True)

    def spawn(self, args, env=None, **kw):
        kw.setdefault("stdin", subprocess.DEVNULL)
        p = subprocess.Popen(args, env=env or self.env, cwd=self.tmp, **self.user.popen_args(),
                             **kw)
        self.procs.append(p)
        return p

    def _start_buses(self):
        system = self.spawn(["dbus-daemon", "--config-file=" + self.system_bus_config, "--nofork",
                             "--print-address=1"], stdout=subprocess.PIPE, text=True)
        if not system.stdout.readline().strip():
            raise Failure("the private system bus did not start")
        self.bus_log = open(os.path.join(self.tmp, "session-bus.log"), "w")
        session = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                             stdout=subprocess.PIPE, stderr=self.bus_log, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = session.stdout.readline().strip()

    def _configure(self):
        for schema, key, value in (
                ("org.gnome.shell", "enabled-extensions", f"['{EXTENSION}']"),
                ("org.gnome.shell", "disable-user-extensions", "false"),
                # Windows appear and go at once: no animation to wait out or look through.
                ("org.gnome.desktop.interface", "enable-animations", "false")):
            self.run("gsettings", "set", schema, key, value)

    def _start_shell(self):
        self.shell_log_path = os.path.join(self.tmp, "gnome-shell.log")
        log = open(self.shell_log_path, "w")
        monitors = [a for w, h in MONITORS for a in ("--virtual-monitor", f"{w}x{h}")]
        self.shell = self.spawn(["gnome-shell", "--wayland", "--headless", "--no-x11", *monitors],
                                stdout=log, stderr=subprocess.STDOUT)

        def display():
            if self.shell.poll() is not None:
                raise Failure("gnome-shell ended: " + open(self.shell_log_path).read()[-4000:])
            found = [n for n in os.listdir(self.runtime) if re.fullmatch(r"wayland-\d+", n)]
            return found and found[0]

        self.env["WAYLAND_DISPLAY"] = wait_until(display, timeout=60, what="gnome-shell's display")
        wait_until(lambda: display() and self.call("ready", quiet=True), timeout=90,
                   what="gnome-shell to start, with the test extension, out of the overview")
        wait_until(lambda: len(self.monitors()) == len(MONITORS), timeout=30,
                   what="the shell's monitors")

    # ---- the shell ---------------------------------------------------------------------
    def eval(self, code, quiet=False):
        """The value of `code` evaluated in the shell (which answers with its JSON)."""
        r = self.run("gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                     "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", code, check=False)
        ok, value = eval_reply(r.stdout) if r.returncode == 0 else (False, r.stderr)
        if not ok:
            if quiet:
                return None
            raise Failure(f"the shell did not evaluate {code!r}: {value}")
        return json.loads(value) if value else None

    def call(self, helper, *args, quiet=False):
        return self.eval(f"quilletE2e.{helper}({', '.join(json.dumps(a) for a in args)})",
                         quiet=quiet)

    def monitors(self):
        """The monitors' rectangles in the layout, in the shell's order."""
        return self.call("monitors")

    def windows(self, title=None):
        """Every window: name, rect, pid, monitor, fullscreen, focused."""
        return [w for w in self.call("windows")
                if title is None or re.search(title, w["name"] or "")]

    # ---- input -------------------------------------------------------------------------
    def pointer_to(self, x, y):
        self.call("pointerTo", x, y)
        wait_until(lambda: self.call("pointerAt") == {"x": int(x), "y": int(y)}, timeout=10,
                   what=f"the pointer at {x}, {y}")

    def drag(self, x1, y1, x2, y2, steps=8):
        self.pointer_to(x1, y1)
        self.call("button", True)
        for i in range(1, steps + 1):
            self.pointer_to(round(x1 + (x2 - x1) * i / steps), round(y1 + (y2 - y1) * i / steps))
        self.call("button", False)

    def click(self, x, y):
        self.pointer_to(x, y)
        self.call("button", True)
        self.call("button", False)

    def press_key(self, keyval):
        self.call("key", keyval, True)
        self.call("key", keyval, False)

    # ---- pixels and clipboard ------------------------------------------------------------
    def screenshot(self, name):
        """The whole screen as (width, height, RGB bytes), through the shell's own service."""
        png = os.path.join(self.runtime, name + ".png")
        self.run("gdbus", "call", "--session", "--dest", "org.gnome.Shell.Screenshot",
                 "--object-path", "/org/gnome/Shell/Screenshot", "--method",
                 "org.gnome.Shell.Screenshot.Screenshot", "false", "false", png)
        ppm = os.path.join(self.tmp, name + ".ppm")
        subprocess.run(["convert", png, ppm], check=True, timeout=60)
        with open(ppm, "rb") as f:
            data = f.read()
        header = data.split(b"\n", 3)
        width, height = map(int, header[1].split())
        return width, height, data[len(b"\n".join(header[:3])) + 1:]

    @staticmethod
    def pixel(picture, x, y):
        width, _, rgb = picture
        return tuple(rgb[3 * (y * width + x): 3 * (y * width + x) + 3])

    # ---- the desktop's own keyboard shortcuts ---------------------------------------------
    def start_media_keys(self):
        """gnome-settings-daemon's keys service, which runs the custom shortcuts of GNOME's
        keyboard settings: it grabs their keys through the shell and runs their commands."""
        log = open(os.path.join(self.tmp, "gsd-media-keys.log"), "w")
        self.spawn(["/usr/libexec/gsd-media-keys"], stdout=log, stderr=subprocess.STDOUT)

    def press_keys(self, *keyvals):
        """The keys pressed in order and released in the reverse order (modifiers first)."""
        for keyval in keyvals:
            self.call("key", keyval, True)
        for keyval in reversed(keyvals):
            self.call("key", keyval, False)

    def words_on_screen(self, rect, name="words"):
        """The words Tesseract reads in `rect` of the screen, with their rectangles on it."""
        png = os.path.join(self.runtime, name + ".png")
        self.screenshot(name)
        crop = os.path.join(self.tmp, name + "-crop.png")
        # Twice the size: the interface's small print reads more surely.
        subprocess.run(["convert", png, "-crop",
                        f"{rect['width']}x{rect['height']}+{rect['x']}+{rect['y']}", "+repage",
                        "-resize", "200%", crop], check=True, timeout=60)
        tsv = subprocess.run(["tesseract", crop, "-", "--psm", "11", "tsv"], capture_output=True,
                             text=True, timeout=120, env=dict(os.environ, OMP_THREAD_LIMIT="1"))
        words = []
        for line in tsv.stdout.splitlines()[1:]:
            cells = line.split("\t")
            if len(cells) == 12 and cells[11].strip():
                left, top, width, height = (int(c) // 2 for c in cells[6:10])
                words.append({"text": cells[11].strip(), "x": rect["x"] + left,
                              "y": rect["y"] + top, "width": width, "height": height})
        return words

    # The tray (GNOME's own shell shows none without an extension: the tests' watcher stands
    # in for a panel), the clipboard and the program are WaylandClients' as on sway.

    # ---- the desktop portal --------------------------------------------------------------
    def permission_store(self, method, *args):
        return self.run("gdbus", "call", "--session", "--dest",
                        "org.freedesktop.impl.portal.PermissionStore", "--object-path",
                        "/org/freedesktop/impl/portal/PermissionStore", "--method",
                        "org.freedesktop.impl.portal.PermissionStore." + method, *args,
                        check=False)

    def screenshot_permission(self):
        """What the permission store holds for unsandboxed programs' screenshots: 'yes', 'no',
        or None when the user has not been asked."""
        r = self.permission_store("Lookup", "screenshot", "screenshot")
        m = re.search(r"'': \['(\w+)'\]", r.stdout)
        return m.group(1) if m else None

    def set_screenshot_permission(self, value):
        r = self.permission_store("SetPermission", "screenshot", "true", "screenshot", "",
                                  f"['{value}']")
        if r.returncode != 0:
            raise Failure(f"the permission store did not take {value!r}: {r.stderr}")

    # ---- the program ---------------------------------------------------------------------
    def write_settings(self, **values):
        path = os.path.join(self.env["XDG_CONFIG_HOME"], "quillet", "quillet.conf")
        with open(path, "w") as f:
            f.write("[General]\n" + "".join(f"{k}={v}\n" for k, v in values.items()))
        self.user.own(path)

    def run_quillet(self, *args, timeout=20):
        print(f"at {int(time.monotonic() * 1000)} ms: quillet {' '.join(args)}", flush=True)
        return self.run(QUILLET, *args, check=False, timeout=timeout)

    def show_text_window(self, lines, x, y, font_px=22, title="e2e text"):
        helper = os.path.join(BUILD_DIR, "tests", "e2e_text_window")
        # No title bar of Qt's own: the text is all the window shows.
        env = dict(self.env, QT_WAYLAND_DISABLE_WINDOWDECORATION="1")
        p = self.spawn([helper, "--title", title, "--px", str(font_px), *lines], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        exact = f"^{re.escape(title)}$"
        wait_until(lambda: self.windows(exact), timeout=30, what="the text window")

        def in_place():
            # mutter places a new window itself once the client's first frame is in, which
            # can come after the move: the move is made again until the window stays.
            if (lambda r: (r["x"], r["y"]) == (x, y))(self.windows(exact)[0]["rect"]):
                return True
            self.call("moveWindow", title, x, y)
            return False

        wait_until(in_place, timeout=30, interval=0.2, what="the text window in place")
        return p
