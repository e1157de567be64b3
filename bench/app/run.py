#!/usr/bin/env python3
"""Measures the whole program, the real quillet executable, under Xvfb with two 1920x1080
screens and a tray host (trayer):

  - start-up to tray icon: from spawning the process to its icon window inside the tray;
  - idle resident memory after start-up, once the English model has warmed up and the process
    has gone quiet, before the first capture;
  - shortcut press to overlay mapped: from the XTest key press of the global shortcut to the
    X server's MapNotify of the second 1920x1080 overlay window (both screens covered);
  - mouse-up to text on the clipboard for a 5-line English crop: from the XTest button release
    that ends the drag to the X server's notice (XFixes) that quillet owns CLIPBOARD; the text
    is then read back with xclip and checked, outside the clock;
  - resident memory over 100 captures in a row;
  - mouse-up to clipboard in a terminal (xterm, DejaVu Sans Mono): an English, a Russian and a
    mixed capture (an English, a French and a Russian line), taken in turns, each text checked;
  - peak resident memory (VmHWM) over the whole session, and resident memory after two
    minutes without a capture (models not used for a while may be released by then).

    python3 bench/app/run.py [BUILD_DIR] [--launches N] [--captures N] [--overlays N]
                             [--terminal N] [--idle SECONDS] [--terminal-only]

Prints progress on stderr and a Markdown table on stdout. Every timing is the median of its
runs, with the range beside it. Not a test: the figures depend on the machine and its load.
"""
import argparse
import ctypes
import os
import select
import statistics
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "ocr"))
from evaluate import distance  # noqa: E402

LINES = [
    "Quarterly report for the design team",
    "Open issues: 14 critical, 32 minor",
    "Next review meeting on Thursday at 10:30",
    "Contact support@example.org for access",
    "Version 2.4.1 released on 12 March",
]
TERMINAL_TEXTS = {
    "English": ["Downloaded 14 packages in 3.2 s",
                "Unpacking libfoo2 (2.8.1-1) over (2.7.0-3)",
                "Setting up nginx-common (1.22.1-9)",
                "Processing triggers for man-db",
                "Done. 0 upgraded, 14 newly installed"],
    "Russian": ["Загружено 14 пакетов за 3,2 с",
                "Распаковывается новая версия пакета",
                "Настраивается пакет nginx-common",
                "Обрабатываются триггеры для man-db",
                "Готово. Обновлено 0, установлено 14"],
    "mixed": ["Backup finished: 3 files skipped",
              "Sauvegarde terminée : 3 fichiers ignorés",
              "Резервная копия готова: пропущено 3 файла"],
}
SCREENS = ((1920, 1080), (1920, 1080))
CONFIG = {"hotkeyEnabled": True, "hotkeyString": "cmd+shift+o", "outputMode": "clipboard",
          "shutterSound": False, "showNotification": False}


def log(*args):
    print(*args, file=sys.stderr, flush=True)


# ---- a small X client of our own: XTest input, MapNotify and XFixes selection events -------

# Event types and masks of X11/X.h and X11/extensions/Xfixes.h.
MAP_NOTIFY, UNMAP_NOTIFY = 19, 18
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
XFIXES_SET_SELECTION_OWNER_NOTIFY_MASK = 1


class XClient:
    def __init__(self, display):
        x11 = self.x11 = ctypes.CDLL("libX11.so.6")
        xtst = self.xtst = ctypes.CDLL("libXtst.so.6")
        xfixes = ctypes.CDLL("libXfixes.so.3")
        vp, ul, i = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        x11.XOpenDisplay.restype = vp
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ul
        x11.XDefaultRootWindow.argtypes = [vp]
        x11.XSelectInput.argtypes = [vp, ul, ctypes.c_long]
        x11.XInternAtom.restype = ul
        x11.XInternAtom.argtypes = [vp, ctypes.c_char_p, i]
        x11.XCreateSimpleWindow.restype = ul
        x11.XCreateSimpleWindow.argtypes = [vp, ul, i, i, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ul, ul]
        x11.XSetSelectionOwner.argtypes = [vp, ul, ul, ul]
        x11.XGetSelectionOwner.restype = ul
        x11.XGetSelectionOwner.argtypes = [vp, ul]
        x11.XConnectionNumber.argtypes = [vp]
        x11.XPending.argtypes = [vp]
        x11.XNextEvent.argtypes = [vp, ctypes.c_void_p]
        x11.XFlush.argtypes = [vp]
        x11.XSync.argtypes = [vp, i]
        x11.XStringToKeysym.restype = ul
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [vp, ul]
        x11.XGetGeometry.argtypes = [vp, ul] + [ctypes.c_void_p] * 7
        xtst.XTestFakeKeyEvent.argtypes = [vp, ctypes.c_uint, i, ul]
        xtst.XTestFakeButtonEvent.argtypes = [vp, ctypes.c_uint, i, ul]
        xtst.XTestFakeMotionEvent.argtypes = [vp, i, i, i, ul]
        xfixes.XFixesQueryExtension.argtypes = [vp, ctypes.c_void_p, ctypes.c_void_p]
        xfixes.XFixesSelectSelectionInput.argtypes = [vp, ul, ul, ul]

        # A window that vanishes between its MapNotify and our question about its size is no
        # reason to end the benchmark: ignore X errors.
        handler_type = ctypes.CFUNCTYPE(i, vp, vp)
        self._on_error = handler_type(lambda d, e: 0)
        x11.XSetErrorHandler.argtypes = [handler_type]
        x11.XSetErrorHandler(self._on_error)

        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = x11.XDefaultRootWindow(self.dpy)
        x11.XSelectInput(self.dpy, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not xfixes.XFixesQueryExtension(self.dpy, ctypes.byref(event_base),
                                           ctypes.byref(error_base)):
            raise RuntimeError("the X server has no XFixes")
        self.selection_notify = event_base.value  # XFixesSelectionNotify = event base + 0
        self.clipboard = x11.XInternAtom(self.dpy, b"CLIPBOARD", 0)
        xfixes.XFixesSelectSelectionInput(self.dpy, self.root, self.clipboard,
                                          XFIXES_SET_SELECTION_OWNER_NOTIFY_MASK)
        self.window = x11.XCreateSimpleWindow(self.dpy, self.root, 0, 0, 1, 1, 0, 0, 0)
        self.fd = x11.XConnectionNumber(self.dpy)
        self._event = ctypes.create_string_buffer(192)
        self.unmapped = set()  # windows whose last map event was an UnmapNotify
        x11.XSync(self.dpy, 0)

    def keycode(self, name):
        return self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))

    def keys(self, *names):
        """Presses the keys in order and releases them in reverse order."""
        codes = [self.keycode(n) for n in names]
        for c in codes:
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 1, 0)
        for c in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 0, 0)
        self.x11.XFlush(self.dpy)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XFlush(self.dpy)

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.x11.XFlush(self.dpy)

    def take_clipboard(self):
        """Makes this client the clipboard owner, so that quillet's copy is a change of owner."""
        self.x11.XSetSelectionOwner(self.dpy, self.clipboard, self.window, 0)
        self.x11.XSync(self.dpy, 0)
        self.drain()

    def size(self, window):
        r, w, h, b, d = (ctypes.c_ulong(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(),
                         ctypes.c_uint())
        x, y = ctypes.c_int(), ctypes.c_int()
        ok = self.x11.XGetGeometry(self.dpy, window, ctypes.byref(r), ctypes.byref(x),
                                   ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                                   ctypes.byref(b), ctypes.byref(d))
        return (w.value, h.value) if ok else None

    def next_event(self, deadline):
        """(type, fields, time read) of the next event, or None at the deadline."""
        while not self.x11.XPending(self.dpy):
            left = deadline - time.perf_counter()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)
        self.x11.XNextEvent(self.dpy, self._event)
        now = time.perf_counter()
        raw = self._event.raw
        kind = struct.unpack_from("i", raw, 0)[0]
        if kind in (MAP_NOTIFY, UNMAP_NOTIFY):
            # XMapEvent: type, serial, send_event, display, event, window, override_redirect
            window = struct.unpack_from("L", raw, 40)[0]
            if kind == UNMAP_NOTIFY:
                self.unmapped.add(window)
            else:
                self.unmapped.discard(window)
            return kind, {"window": window}, now
        if kind == self.selection_notify:
            # XFixesSelectionNotifyEvent: type, serial, send_event, display, window, subtype,
            # owner, selection, ...
            owner, selection = struct.unpack_from("LL", raw, 48)
            return kind, {"owner": owner, "selection": selection}, now
        return kind, {}, now

    def drain(self):
        while self.next_event(time.perf_counter()):
            pass

    def wait_overlays(self, count, size, timeout=10.0):
        """Time read of the MapNotify that made `count` windows of `size` mapped."""
        deadline = time.perf_counter() + timeout
        mapped = set()
        while True:
            ev = self.next_event(deadline)
            if ev is None:
                raise TimeoutError(f"{len(mapped)} of {count} overlays mapped")
            kind, fields, now = ev
            if kind == MAP_NOTIFY and self.size(fields["window"]) == size:
                mapped.add(fields["window"])
                if len(mapped) == count:
                    return now, mapped

    def wait_unmapped(self, windows, timeout=10.0):
        deadline = time.perf_counter() + timeout
        while not set(windows) <= self.unmapped:
            if self.next_event(deadline) is None:
                raise TimeoutError("overlays still mapped")

    def wait_clipboard_taken(self, timeout=10.0):
        deadline = time.perf_counter() + timeout
        while True:
            ev = self.next_event(deadline)
            if ev is None:
                raise TimeoutError("nothing was copied")
            kind, fields, now = ev
            if (kind == self.selection_notify and fields["selection"] == self.clipboard
                    and fields["owner"] not in (0, self.window)):
                return now


# ---- the process -------------------------------------------------------------------------

def memory(pid):
    """Resident memory in MB: total, anonymous (heap, stacks), file-backed (code, fonts)."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem", "Threads"):
                values[key] = int(rest.split()[0])
    mb = lambda k: values.get(k, 0) / 1024.0  # noqa: E731
    return {"rss": mb("VmRSS"), "anon": mb("RssAnon"), "file": mb("RssFile") + mb("RssShmem"),
            "threads": values.get("Threads", 0)}


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def wait_quiet(pid, quiet_for=1.5, timeout=30.0):
    """Waits until the process has used no CPU for `quiet_for` seconds (warm-up finished)."""
    start = time.monotonic()
    last, since = cpu_ticks(pid), time.monotonic()
    while time.monotonic() - start < timeout:
        time.sleep(0.1)
        now = cpu_ticks(pid)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet_for:
            return time.monotonic() - start
    return None


def log_capture_marker(path, i):
    """Notes on stderr which model files were opened up to capture i (from strace's log)."""
    try:
        opened = [line for line in open(path) if ".traineddata" in line and "= -1" not in line]
    except OSError:
        return
    names = sorted({line.split('"')[1].rsplit("/", 1)[-1] for line in opened})
    log(f"  models opened so far ({len(opened)} opens): {' '.join(names)}")


def summary(values, unit="ms", scale=1000.0):
    v = [x * scale for x in values]
    med = statistics.median(v)
    return f"{med:.0f} {unit} (range {min(v):.0f}-{max(v):.0f}, n={len(v)})"


# ---- the measurements --------------------------------------------------------------------

class BusStopper:
    """Ends the session bus the harness started for a session, with the session."""

    def __init__(self, session):
        self.session = session

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        pid = getattr(self.session, "bus_pid", None)
        if pid:
            try:
                os.kill(pid, 15)
            except ProcessLookupError:
                pass


def launch(build, session):
    """Starts quillet as a user's launch does (without OMP_THREAD_LIMIT, so the one re-exec
    that sets it is part of the start-up) and returns (process, seconds to tray icon)."""
    session.env.pop("OMP_THREAD_LIMIT", None)
    start = time.perf_counter()
    app = session.start_app(wait_ready=False)
    while session.tray_icon() is None:
        if app.poll() is not None:
            raise RuntimeError(f"quillet ended: {session.app_log()}")
        if time.perf_counter() - start > 30:
            raise RuntimeError("no tray icon after 30 s")
        time.sleep(0.005)
    return app, time.perf_counter() - start


def text_window_geometry(session, title):
    win = session.windows(name=title)[0]
    return session.geometry(win)


def capture_once(x, session, crop, overlay_size):
    """One capture by the shortcut: drag over the crop; returns (mouse-up to clipboard, text)."""
    x.take_clipboard()
    x.keys("Super_L", "Shift_L", "o")
    _, overlays = x.wait_overlays(len(SCREENS), overlay_size)
    x1, y1, x2, y2 = crop
    x.move(x1, y1)
    x.button(True)
    for i in range(1, 9):
        x.move(x1 + (x2 - x1) * i // 8, y1 + (y2 - y1) * i // 8)
        time.sleep(0.005)
    time.sleep(0.03)  # let the overlay take the last motion before the release
    x.drain()
    start = time.perf_counter()
    x.button(False)
    copied = x.wait_clipboard_taken()
    text = session.clipboard() or ""
    x.wait_unmapped(overlays)
    time.sleep(0.15)  # the selector lets itself go 0.1 s after it finished
    return copied - start, text


def show_terminal(session, lines, title, x, y):
    """An xterm at (x, y) exactly as large as the lines, cursor hidden; its geometry."""
    cols = max(len(line) for line in lines) + 1
    text = os.path.join(session.tmp, title + ".txt")
    with open(text, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    session._spawn(["xterm", "-T", title, "-b", "8", "-fa", "DejaVu Sans Mono", "-fs", "11",
                    "-geometry",
                    f"{cols}x{len(lines)}+{x}+{y}", "-e", "sh", "-c",
                    "printf '\\033[?25l'; cat \"$0\"; exec sleep 3600", text],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while not session.windows(name=title):
        if time.monotonic() > deadline:
            raise RuntimeError("no xterm window")
        time.sleep(0.1)
    time.sleep(0.5)
    return text_window_geometry(session, title)


def terminal_captures(x, session, rounds, size):
    """Captures of the three terminal texts in turns; {name: (times, errors, chars, wrong)}."""
    crops, y = {}, 100
    for name, lines in TERMINAL_TEXTS.items():
        wx, wy, ww, wh = show_terminal(session, lines, f"bench {name}", 2200, y)
        crops[name] = (wx + 3, wy + 3, wx + ww - 3, wy + wh - 3)
        y += wh + 60
    results = {name: ([], 0, 0, 0) for name in TERMINAL_TEXTS}
    for _ in range(rounds):
        for name, lines in TERMINAL_TEXTS.items():
            elapsed, text = capture_once(x, session, crops[name], size)
            want = "\n".join(lines)
            got = "\n".join(" ".join(line.split()) for line in text.splitlines() if line.strip())
            times, errors, chars, wrong = results[name]
            e = distance(want, got)
            times.append(elapsed)
            results[name] = (times, errors + e, chars + len(want), wrong + (e > 0))
            if e:
                log(f"{name} terminal capture read {got!r}")
    return results


def peak_memory(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--launches", type=int, default=5)
    parser.add_argument("--overlays", type=int, default=15)
    parser.add_argument("--captures", type=int, default=100)
    parser.add_argument("--framed", type=int, default=5)
    parser.add_argument("--terminal", type=int, default=10, metavar="N",
                        help="captures of each terminal text (0: none)")
    parser.add_argument("--idle", type=float, default=120.0, metavar="SECONDS",
                        help="idle time before the last memory reading (0: none)")
    parser.add_argument("--terminal-only", action="store_true",
                        help="one launch: the terminal captures and the memory readings only")
    parser.add_argument("--trace-models", metavar="FILE",
                        help="attach strace to quillet after start-up and log the model files it "
                             "opens to FILE (a diagnosis: the timings are then not representative)")
    opts = parser.parse_args()
    if opts.terminal_only:
        opts.launches, opts.overlays, opts.captures, opts.framed = 1, 0, 0, 0
    build = os.path.abspath(opts.build)
    os.environ.setdefault("QUILLET_BIN", os.path.join(build, "src", "quillet"))
    os.environ.setdefault("QUILLET_BUILD_DIR", build)
    import harness  # reads QUILLET_BIN and QUILLET_BUILD_DIR when imported

    startups, idle = [], []
    overlay_times, clip_times, memory_trace, framed_times = [], [], [], []
    framed_memory = None
    wrong = []
    for n in range(opts.launches):
        last = n == opts.launches - 1
        with harness.Session(screens=SCREENS, tray=True, config=CONFIG) as s, BusStopper(s):
            app, startup = launch(build, s)
            startups.append(startup)
            quiet = wait_quiet(app.pid)
            m = memory(app.pid)
            idle.append(m)
            log(f"launch {n + 1}: tray icon after {startup * 1000:.0f} ms, quiet after "
                f"{quiet if quiet is None else round(quiet, 1)} s, RSS {m['rss']:.1f} MB "
                f"(anon {m['anon']:.1f}, file {m['file']:.1f}, {m['threads']} threads)")
            if not last:
                continue

            tracer = None
            if opts.trace_models:
                threads = [a for t in os.listdir(f"/proc/{app.pid}/task") for a in ("-p", t)]
                tracer = subprocess.Popen(["strace", "-f", "-tt", "-qq", "-e", "trace=openat",
                                           "-o", opts.trace_models, *threads],
                                          stderr=subprocess.DEVNULL)
                time.sleep(1.0)
            x = XClient(s.env["DISPLAY"])
            size = SCREENS[0]
            for i in range(opts.overlays):
                x.drain()
                start = time.perf_counter()
                x.keys("Super_L", "Shift_L", "o")
                mapped, overlays = x.wait_overlays(len(SCREENS), size)
                overlay_times.append(mapped - start)
                x.keys("Escape")
                x.wait_unmapped(overlays)
                time.sleep(0.2)
            if overlay_times:
                log(f"shortcut to overlays: {summary(overlay_times)}")
            after_overlays = memory(app.pid)

            s.show_text_window(LINES, x=200, y=200, font_px=15)
            wx, wy, ww, wh = text_window_geometry(s, "e2e text")
            # The drag a user makes around the text, inside its window.
            crop = (wx + 3, wy + 3, wx + ww - 3, wy + wh - 3)
            for i in range(1, opts.captures + 1):
                elapsed, text = capture_once(x, s, crop, size)
                clip_times.append(elapsed)
                if not text.startswith(LINES[0]) or len(text.splitlines()) != len(LINES):
                    wrong.append((i, text))
                if i in (1, 2, 5, 10, 25, 50, 75) or i == opts.captures:
                    m = memory(app.pid)
                    memory_trace.append((i, m))
                    log(f"capture {i}: {elapsed * 1000:.0f} ms, RSS {m['rss']:.1f} MB "
                        f"(anon {m['anon']:.1f})")
                    if tracer:
                        log_capture_marker(opts.trace_models, i)
            wait_quiet(app.pid)
            final = memory(app.pid)
            terminal = terminal_captures(x, s, opts.terminal, size) if opts.terminal else {}
            for name, (times, errors, chars, wrong_n) in terminal.items():
                log(f"terminal {name}: {summary(times)}, {wrong_n} read wrong")
            peak = peak_memory(app.pid)
            idle_after = None
            if opts.idle:
                log(f"idle for {opts.idle:.0f} s")
                time.sleep(opts.idle)
                idle_after = memory(app.pid)
                log(f"after {opts.idle:.0f} s idle: RSS {idle_after['rss']:.1f} MB")
            # The same text with the dark desktop around the window inside the crop.
            framed = (wx - 4, wy - 4, wx + ww + 4, wy + wh + 4)
            for i in range(opts.framed):
                elapsed, text = capture_once(x, s, framed, size)
                framed_times.append(elapsed)
                if not text.startswith(LINES[0]) or len(text.splitlines()) != len(LINES):
                    wrong.append((f"framed {i + 1}", text))
            if framed_times:
                wait_quiet(app.pid)
                framed_memory = memory(app.pid)
                log(f"framed crop: {summary(framed_times)}, RSS {framed_memory['rss']:.1f} MB")
            if app.poll() is not None:
                raise RuntimeError("quillet ended during the captures")
            s.screenshot("/tmp/quillet-bench-last.png")
            if tracer:
                tracer.terminate()
                tracer.wait()

    rss = [m["rss"] for m in idle]
    rows = [
        ("start-up to tray icon", summary(startups)),
        ("idle resident memory before the first capture",
         f"{statistics.median(rss):.1f} MB (range {min(rss):.1f}-{max(rss):.1f}, n={len(rss)}; "
         f"anonymous {statistics.median(m['anon'] for m in idle):.1f} MB, "
         f"file-backed {statistics.median(m['file'] for m in idle):.1f} MB)"),
    ]
    if overlay_times:
        rows += [(f"shortcut press to overlays mapped ({len(SCREENS)} x 1920x1080)",
                  summary(overlay_times)),
                 ("resident memory after the overlay runs, before the first capture",
                  f"{after_overlays['rss']:.1f} MB")]
    if clip_times:
        rows.append(("mouse-up to text on the clipboard, 5-line English crop",
                     summary(clip_times)))
    for i, m in memory_trace:
        rows.append((f"resident memory after capture {i}", f"{m['rss']:.1f} MB "
                     f"(anonymous {m['anon']:.1f} MB)"))
    if clip_times:
        rows.append((f"resident memory after {opts.captures} captures, once quiet",
                     f"{final['rss']:.1f} MB (anonymous {final['anon']:.1f} MB)"))
    if framed_times:
        rows.append(("mouse-up to clipboard, the same text with the dark desktop around the "
                     "window in the crop", summary(framed_times)))
        rows.append(("resident memory after those captures, once quiet",
                     f"{framed_memory['rss']:.1f} MB (anonymous {framed_memory['anon']:.1f} MB)"))
    if clip_times:
        rows.append(("captures whose text was not the 5 lines",
                     f"{len(wrong)} of {opts.captures + len(framed_times)}"))
    for name, (times, errors, chars, wrong_n) in terminal.items():
        lines = len(TERMINAL_TEXTS[name])
        rows.append((f"mouse-up to clipboard, xterm, {name} ({lines} lines)",
                     f"{summary(times)}; CER {100.0 * errors / max(1, chars):.2f} %, "
                     f"{wrong_n} of {len(times)} not exact"))
    rows.append(("peak resident memory of the session (VmHWM)", f"{peak:.1f} MB"))
    if idle_after:
        rows.append((f"resident memory after {opts.idle:.0f} s without a capture",
                     f"{idle_after['rss']:.1f} MB (anonymous {idle_after['anon']:.1f} MB)"))

    print(f"quillet under Xvfb, {os.cpu_count()} CPUs, load average "
          f"{os.getloadavg()[0]:.1f} at the end\n")
    print("| measure | value |")
    print("|---|---|")
    for name, value in rows:
        print(f"| {name} | {value} |")
    for i, text in wrong[:3]:
        log(f"capture {i} read: {text!r}")


if __name__ == "__main__":
    main()
