"""A private headless sway session for end-to-end tests of the real program on Wayland.

sway refuses to run as root, so a test run as root (CI) creates a throwaway user for the
session and deletes it afterwards; otherwise everything runs as the calling user. The session
has two headless outputs side by side, its own session bus (which starts no service of the
system's), XDG directories and configuration, and a key binding that runs `quillet --capture`. Input goes through sway's own seat commands
(pointer) and wtype (the virtual-keyboard protocol). Everything it starts is stopped on exit.
"""
import grp
import json
import os
import pwd
import re
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Failure, LineReader, private_bus_config, stop_process, wait_until  # noqa: E402

QUILLET = os.path.abspath(os.environ.get("QUILLET_BIN", "build/src/quillet"))
BUILD_DIR = os.path.abspath(os.environ.get("QUILLET_BUILD_DIR", "build"))
OUTPUTS = (("HEADLESS-1", 0), ("HEADLESS-2", 1280))
OUTPUT_SIZE = (1280, 720)
CAPTURE_KEYS = ("logo", "c")  # the session's binding for `quillet --capture`


class ThrowawayUser:
    """A user that exists for one test run, when the tests run as root."""

    def __init__(self):
        self.name = None
        if os.geteuid() != 0:
            self.uid, self.gid = os.getuid(), os.getgid()
            return
        self.name = "qwl" + secrets.token_hex(4)
        subprocess.run(["useradd", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", "--user-group", self.name], check=True)
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid

    def own(self, path):
        if self.name:
            os.chown(path, self.uid, self.gid)

    def popen_args(self):
        return {"user": self.uid, "group": self.gid, "extra_groups": []} if self.name else {}

    def remove(self):
        if self.name:
            subprocess.run(["userdel", self.name], check=False, capture_output=True)
            try:
                grp.getgrnam(self.name)
                subprocess.run(["groupdel", self.name], check=False, capture_output=True)
            except KeyError:
                pass


class WaylandClients:
    """What the headless sessions do alike as clients of their compositor, as the session's
    user: commands, the clipboard, a tray watcher on the session bus and the program. They
    provide `env`, `tmp`, `user`, `procs`, `app`, `log_path` and `spawn`."""

    def run(self, *args, check=True, timeout=30):
        return subprocess.run(list(map(str, args)), env=self.env, cwd=self.tmp,
                              capture_output=True, text=True, check=check, timeout=timeout,
                              **self.user.popen_args())

    def set_clipboard(self, text):
        # wl-copy stays in the background to serve the text: no pipes to wait on.
        subprocess.run(["wl-copy", "--type", "text/plain", text], env=self.env, cwd=self.tmp,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=30,
                       **self.user.popen_args())

    def clipboard(self):
        r = self.run("wl-paste", "--no-newline", "--type", "text/plain", check=False, timeout=10)
        return r.stdout if r.returncode == 0 else None

    # ---- the tray ------------------------------------------------------------------------
    def start_tray_watcher(self):
        """A StatusNotifierWatcher on the session bus, as a panel with a tray would run."""
        p = self.spawn([os.path.join(BUILD_DIR, "tests", "e2e_sni_watcher")], stdout=subprocess.PIPE)
        self.tray = LineReader(p.stdout)
        wait_until(lambda: self.tray.matching("watching"), timeout=30, what="the tray watcher")

    def tray_items(self):
        """(bus name, object path) of every registered item."""
        items = []
        for m in self.tray.matching(r"item (\S+)"):
            service, slash, path = m.group(1).partition("/")
            items.append((service, slash + path if slash else "/StatusNotifierItem"))
        return items

    def tray_icon_name(self, service, path):
        r = self.run("dbus-send", "--session", "--print-reply", f"--dest={service}", path,
                     "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierItem",
                     "string:IconName", check=False)
        m = re.search(r'string "([^"]*)"', r.stdout)
        return m.group(1) if m else None

    def watch_tray_icon(self, service, path):
        """Collects, from now on, every icon name the item shows (a flash lasts 1.5 s)."""
        import threading
        seen = []
        stop = threading.Event()

        def poll():
            while not stop.is_set():
                name = self.tray_icon_name(service, path)
                if name and (not seen or seen[-1] != name):
                    seen.append(name)
                stop.wait(0.05)

        threading.Thread(target=poll, daemon=True).start()
        return seen, stop

    def click_tray(self, service, path):
        """A left click on the item, as a panel reports it."""
        self.run("dbus-send", "--session", "--type=method_call", f"--dest={service}", path,
                 "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0")

    # ---- the program ---------------------------------------------------------------------
    def start_app(self, *args):
        self.log_path = os.path.join(self.tmp, f"quillet-{len(self.procs)}.log")
        log = open(self.log_path, "w")
        self.app = self.spawn([QUILLET, *args], stdout=log, stderr=subprocess.STDOUT)
        return self.app

    def stop_app(self):
        if self.app:
            stop_process(self.app)
        self.app = None

    def app_log(self):
        return open(self.log_path).read() if self.log_path else ""


class SwaySession(WaylandClients):
    def __init__(self, extra_config=""):
        self.procs = []
        self.user = ThrowawayUser()
        self.tmp = tempfile.mkdtemp(prefix="quillet-sway-")
        os.chmod(self.tmp, 0o755)
        self.user.own(self.tmp)
        self.runtime = os.path.join(self.tmp, "runtime")
        home = os.path.join(self.tmp, "home")
        for path in (self.runtime, home, os.path.join(home, ".config", "quillet")):
            os.makedirs(path, mode=0o700, exist_ok=True)
        for root, dirs, _ in os.walk(self.tmp):
            for d in dirs:
                self.user.own(os.path.join(root, d))
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "OMP_THREAD_LIMIT": "1",
            "LANG": "C.UTF-8",
            "WLR_BACKENDS": "headless",
            "WLR_RENDERER": "pixman",
            "WLR_HEADLESS_OUTPUTS": str(len(OUTPUTS)),
            "WLR_LIBINPUT_NO_DEVICES": "1",
        }
        config = [f"output {name} resolution {OUTPUT_SIZE[0]}x{OUTPUT_SIZE[1]} position {x} 0"
                  for name, x in OUTPUTS]
        config += [
            "default_border none",
            "focus_follows_mouse no",
            # Test windows float where the test puts them.
            'for_window [title="^e2e text"] floating enable',
            f"bindsym {'+'.join(k.capitalize() if k != 'logo' else 'Mod4' for k in CAPTURE_KEYS)}"
            f" exec {QUILLET} --capture",
            extra_config,
        ]
        self.config_path = os.path.join(self.tmp, "sway.config")
        with open(self.config_path, "w") as f:
            f.write("\n".join(config) + "\n")
        self.app = None
        self.log_path = None

    # ---- lifecycle ---------------------------------------------------------------------
    def __enter__(self):
        try:
            self._start_bus()
            self._start_sway()
            # The pointer device exists before any client: one that appeared in the middle of
            # a drag would lose the press while the client binds its new pointer.
            self._pointer()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.stop_app()
        for p in reversed(self.procs):
            stop_process(p)
        self.procs.clear()
        if os.environ.get("QUILLET_KEEP_TMP"):
            print("kept", self.tmp)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)
        self.user.remove()

    def spawn(self, args, **kw):
        kw.setdefault("stdin", subprocess.DEVNULL)
        self.pointer = getattr(self, "pointer", None)
        p = subprocess.Popen(args, env=self.env, cwd=self.tmp, **self.user.popen_args(), **kw)
        self.procs.append(p)
        return p

    def _start_bus(self):
        config = private_bus_config(self.tmp)
        p = self.spawn(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                       stdout=subprocess.PIPE, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = p.stdout.readline().strip()

    def _start_sway(self):
        self.sway_log = open(os.path.join(self.tmp, "sway.log"), "w")
        self.sway = self.spawn(["sway", "-D", "noscanout", "-c", self.config_path],
                               stdout=self.sway_log, stderr=subprocess.STDOUT)

        def ready():
            if self.sway.poll() is not None:
                raise Failure("sway ended: " + open(os.path.join(self.tmp, "sway.log")).read())
            sockets = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
            displays = [n for n in os.listdir(self.runtime) if re.fullmatch(r"wayland-\d+", n)]
            return (sockets and displays) and (sockets[0], displays[0])

        sock, display = wait_until(ready, timeout=30, what="sway to start")
        self.env["SWAYSOCK"] = os.path.join(self.runtime, sock)
        self.env["WAYLAND_DISPLAY"] = display
        wait_until(lambda: len(self.outputs()) == len(OUTPUTS), timeout=30, what="sway outputs")

    # ---- sway --------------------------------------------------------------------------
    def swaymsg(self, *command, kind=None):
        args = ["swaymsg", "-r"] + (["-t", kind] if kind else []) + list(command)
        return json.loads(self.run(*args).stdout or "null")

    def outputs(self):
        try:
            return [o for o in self.swaymsg(kind="get_outputs") if o.get("active")]
        except (subprocess.CalledProcessError, json.JSONDecodeError):
            return []

    def windows(self, title=None):
        """Every mapped window of the tree: name, rect, pid, output, fullscreen mode."""
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node.get("name")
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                if title is None or re.search(title, node.get("name") or ""):
                    found.append({"name": node.get("name"), "rect": node["rect"],
                                  "pid": node["pid"], "output": output,
                                  "fullscreen": node.get("fullscreen_mode", 0),
                                  "focused": node.get("focused", False)})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)

        walk(self.swaymsg(kind="get_tree"), None)
        return found

    # ---- input -------------------------------------------------------------------------
    def _pointer(self):
        """The test's virtual pointer device (started on first use: the seat has no pointer
        without it, and clients then get no pointer events at all)."""
        if getattr(self, "pointer", None) is None:
            self.pointer = self.spawn([os.path.join(BUILD_DIR, "tests", "e2e_virtual_pointer")],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            if self.pointer.stdout.readline().strip() != "ready":
                raise Failure("the virtual pointer did not start")
            self.pointer_extent = None
        # Absolute positions are fractions of the layout, whose size changes with the outputs.
        rects = [o["rect"] for o in self.outputs()]
        extent = (max(r["x"] + r["width"] for r in rects), max(r["y"] + r["height"] for r in rects))
        if extent != self.pointer_extent:
            self._pointer_command(f"extent {extent[0]} {extent[1]}")
            self.pointer_extent = extent
        return self.pointer

    def _pointer_command(self, command):
        p = self.pointer
        p.stdin.write(command + "\n")
        p.stdin.flush()
        if p.stdout.readline().strip() != "done":
            raise Failure(f"the virtual pointer did not take {command!r}")

    def pointer_to(self, x, y):
        self._pointer_command(f"move {int(x)} {int(y)}")

    def drag(self, x1, y1, x2, y2, steps=8):
        self._pointer()
        self.pointer_to(x1, y1)
        self._pointer_command("press")
        for i in range(1, steps + 1):
            self.pointer_to(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps)
        self._pointer_command("release")

    def click(self, x, y):
        self._pointer()
        self.pointer_to(x, y)
        self._pointer_command("press")
        self._pointer_command("release")

    def press_keys(self, *modifiers_then_key, new_keymap_wait=True):
        *mods, key = modifiers_then_key
        # Each wtype is a new virtual keyboard with a keymap of its own, which the focused
        # client learns with the first key: a Shift tap goes first, and the keys after it
        # once wtype has given the client a moment for the new keymap. sway's own bindings
        # need no such wait.
        args = ["wtype"] + (["-M", "shift", "-m", "shift", "-s", "100"] if new_keymap_wait else [])
        for m in mods:
            args += ["-M", m]
        args += ["-k", key]
        for m in reversed(mods):
            args += ["-m", m]
        self.run(*args)

    # ---- pixels and clipboard ------------------------------------------------------------
    def screenshot(self, path, output=None):
        kind = ["-t", "ppm"] if path.endswith(".ppm") else []
        self.run("grim", *kind, *(["-o", output] if output else []), path)
        return path

    # ---- the program ---------------------------------------------------------------------
    def wait_app_ready(self):
        """Until the program owns its bus name: a later `quillet --settings` goes to it."""
        def owned():
            r = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                         "string:io.github.quillet.Quillet", check=False)
            return "boolean true" in r.stdout
        wait_until(owned, timeout=30, what="quillet to own its bus name")

    def run_quillet(self, *args, timeout=20):
        return self.run(QUILLET, *args, check=False, timeout=timeout)

    def show_text_window(self, lines, x, y, font_px=22, title="e2e text"):
        helper = os.path.join(BUILD_DIR, "tests", "e2e_text_window")
        p = self.spawn([helper, "--title", title, "--px", str(font_px), *lines],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        wait_until(lambda: self.windows(f"^{re.escape(title)}$"), timeout=30, what="text window")
        self.swaymsg(f'[title="^{re.escape(title)}$"] move absolute position {x} {y}')
        wait_until(lambda: self.windows(f"^{re.escape(title)}$")[0]["rect"]["x"] == x,
                   timeout=10, what="text window in place")
        return p
