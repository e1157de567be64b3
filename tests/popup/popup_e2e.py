"""End to end: the result popup on a real X server (Xvfb, no window manager).

Shows the popup through tests/popup/popup_driver for a capture rectangle, finds it where the
placement rules put it, clicks Copy and reads the clipboard back, clicks into another
application's window (xev) and checks that the popup is gone while xev got the click, checks
Escape, the close button and the remembered size, then does it again under a window manager
(openbox: title bar, close button, frame added after mapping), and leaves screenshots of an
Arabic and an English popup in <build>/tests/popup/screenshots.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BUILD = os.environ.get("QUILLET_BUILD_DIR", "build")
DRIVER = os.path.join(BUILD, "tests", "popup", "popup_driver")
SHOTS = os.path.join(BUILD, "tests", "popup", "screenshots")
TITLE = "Quillet \u2014 Recognized Text"
SCREEN_W, SCREEN_H = 1920, 1080


class Failure(AssertionError):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok:", what, flush=True)


def wait_until(predicate, timeout=10.0, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


class Session:
    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="quillet-popup-e2e-")
        self.env = dict(os.environ)
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.config = os.path.join(self.tmp, "config")
        os.makedirs(self.config)
        self.env.update({"XDG_CONFIG_HOME": self.config, "XDG_RUNTIME_DIR": runtime,
                         "QT_QPA_PLATFORM": "xcb"})
        self.env.pop("WAYLAND_DISPLAY", None)
        self.procs = []
        self.driver = None

    def __enter__(self):
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                                 f"{SCREEN_W}x{SCREEN_H}x24", "-nolisten", "tcp"],
                                pass_fds=(w,), stderr=subprocess.DEVNULL)
        os.close(w)
        self.procs.append(xvfb)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        return self

    def __exit__(self, *exc):
        if self.driver and self.driver.poll() is None:
            self.driver.kill()
            self.driver.wait()
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(3)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run(self, *args, check_rc=True):
        out = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                             timeout=20)
        if check_rc and out.returncode != 0:
            raise Failure(f"{args} failed: {out.stderr}")
        return out.stdout

    def spawn(self, *args):
        p = subprocess.Popen(list(args), env=self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
        self.procs.append(p)
        return p

    def start_driver(self):
        self.driver = subprocess.Popen([DRIVER], env=self.env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)

    def command(self, line):
        self.driver.stdin.write(line + "\n")
        self.driver.stdin.flush()
        answer = self.driver.stdout.readline().strip()
        if not answer:
            raise Failure(f"driver gave no answer to {line!r}")
        return answer

    def state(self):
        answer = self.command("state")
        return dict(kv.split("=") for kv in answer.split()[1:])

    def show(self, text, rect):
        x, y, w, h = rect
        answer = self.command(f"show {x} {y} {w} {h} {text}")
        wid = int(answer.split()[1])
        wait_until(lambda: self.is_viewable(wid), what="the popup to be mapped")
        return wid

    def is_viewable(self, wid):
        out = self.run("xwininfo", "-id", str(wid), check_rc=False)
        return "IsViewable" in out

    def frame(self, wid):
        """The outer frame (x, y, w, h) in Qt's top-left pixels, from the window manager's
        frame extents around the client window."""
        info = self.run("xwininfo", "-id", str(wid))
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        w = int(re.search(r"Width:\s+(\d+)", info).group(1))
        h = int(re.search(r"Height:\s+(\d+)", info).group(1))
        ext = self.run("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS", check_rc=False)
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", ext)
        left, right, top, bottom = (int(v) for v in m.groups()) if m else (0, 0, 0, 0)
        return x - left, y - top, w + left + right, h + top + bottom

    def geometry(self, wid):
        out = self.run("xdotool", "getwindowgeometry", "--shell", str(wid))
        g = dict(line.split("=") for line in out.split())
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def click(self, x, y, button=1):
        # No --sync: it waits for the pointer to move, forever when it is already there.
        self.run("xdotool", "mousemove", str(x), str(y))
        wait_until(lambda: self.run("xdotool", "getmouselocation").startswith(f"x:{x} y:{y} "),
                   what="the pointer to arrive")
        self.run("xdotool", "click", str(button))

    def clipboard(self):
        return self.run("xclip", "-selection", "clipboard", "-o", check_rc=False)

    def screenshot(self, name, crop=None):
        os.makedirs(SHOTS, exist_ok=True)
        path = os.path.join(SHOTS, name)
        args = ["import", "-window", "root"]
        if crop:
            x, y, w, h = crop
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        self.run(*args, path)
        return path


def expected_qt_position(rect, size, visible=(0, 0, SCREEN_W, SCREEN_H)):
    """The placement rules, in global coordinates, turned into Qt's top-left position."""
    x, y, w, h = rect
    pw, ph = size
    vx, vy, vw, vh = visible
    ox = min(x + w / 2, vx + vw - pw)
    oy = y - ph - 8
    oy = max(oy, vy)
    ox = max(ox, vx)
    return round(ox), round(SCREEN_H - (oy + ph))


def copy_button_centre(geometry):
    x, y, w, h = geometry
    # (w - 100, 8, 90, 28) from the content's bottom-left corner.
    return x + w - 100 + 45, y + h - 8 - 14


def main():
    with Session() as s:
        s.start_driver()

        # Placement: free space, near the right edge, near the bottom edge.
        for rect in [(300, 600, 400, 60), (1800, 700, 100, 30), (200, 40, 300, 50)]:
            wid = s.show("placement", rect)
            got = s.geometry(wid)
            want = expected_qt_position(rect, (360, 240))
            check(got == (*want, 360, 240), f"popup for {rect} at {want}, 360x240 (got {got})")
        check(s.state() == {"panel": "1", "monitors": "1", "visible": "1"},
              "one panel after three results")

        # Copy after editing: the text as recognised reaches the clipboard.
        wid = s.show("Invoice 2026-12 total 42", (300, 600, 400, 60))
        g = s.geometry(wid)
        s.click(g[0] + 60, g[1] + 40)  # into the text area: our own window, no dismissal
        s.run("xdotool", "key", "--clearmodifiers", "End")
        s.run("xdotool", "type", "--delay", "20", " EDITED")
        check(s.state()["panel"] == "1", "a click into the popup keeps it")
        s.click(*copy_button_centre(g))
        wait_until(lambda: s.clipboard() == "Invoice 2026-12 total 42",
                   what="the recognised text on the clipboard")
        check(True, "Copy puts the recognised text, not the edited one, on the clipboard")
        s.screenshot("popup_english.png", crop=(g[0] - 20, g[1] - 20, g[2] + 40, g[3] + 40))

        # An outside click: the popup goes away and the other window still gets the click.
        xev = s.spawn("xev", "-geometry", "300x200+1300+100", "-event", "button")
        wait_until(lambda: s.run("xdotool", "search", "--name", "Event Tester",
                                 check_rc=False).strip(), what="the xev window")
        time.sleep(0.3)
        s.click(1400, 180)
        wait_until(lambda: s.state()["panel"] == "0", what="the dismissal")
        check(not s.is_viewable(wid), "the popup is hidden after a click in another window")
        check(s.state()["monitors"] == "0", "the monitors are removed with the popup")
        xev.terminate()
        out, _ = xev.communicate(timeout=5)
        check("ButtonPress" in out, "the other window received the click")

        # Escape in the popup closes it.
        wid = s.show("press escape", (300, 600, 400, 60))
        s.run("xdotool", "key", "Escape")
        wait_until(lambda: s.state()["panel"] == "0", what="Escape to dismiss")
        check(not s.is_viewable(wid), "Escape closes the popup")

        # The close button only hides; a click inside the last frame keeps the panel, the
        # next click outside it finishes the dismissal.
        wid = s.show("closed", (300, 600, 400, 60))
        g = s.geometry(wid)
        s.command("close")
        wait_until(lambda: not s.is_viewable(wid), what="the close")
        check(s.state() == {"panel": "1", "monitors": "1", "visible": "0"},
              "closing only hides the panel")
        s.click(g[0] + 100, g[1] + 100)
        time.sleep(0.3)
        check(s.state()["panel"] == "1", "a click inside the last frame keeps it")
        s.click(g[0] + g[2] + 50, g[1] + 50)
        wait_until(lambda: s.state()["panel"] == "0", what="the outside click after a close")
        check(True, "the next outside click finishes the dismissal")

        # A right click outside dismisses too; the middle button does not.
        s.show("buttons", (300, 600, 400, 60))
        s.click(1700, 900, button=2)
        time.sleep(0.3)
        check(s.state()["panel"] == "1", "a middle click does not dismiss")
        s.click(1700, 900, button=3)
        wait_until(lambda: s.state()["panel"] == "0", what="a right click to dismiss")
        check(True, "a right click outside dismisses")

        # Resizing stores the content size; the next popup opens at it.
        conf = os.path.join(s.config, "quillet", "quillet.conf")
        check(not os.path.exists(conf) or "resultPopupSize" not in open(conf).read(),
              "no size is stored before a resize")
        wid = s.show("resize me", (300, 600, 400, 60))
        s.run("xdotool", "windowsize", str(wid), "500", "400")
        wait_until(lambda: os.path.exists(conf) and "resultPopupSize" in open(conf).read(),
                   what="the stored size")
        stored = re.search(r"resultPopupSize=(.*)", open(conf).read()).group(1).strip()
        check(stored.strip('"') == "{500, 400}", f"the stored size is {{500, 400}} ({stored})")
        rect = (1000, 900, 200, 40)
        wid = s.show("reopened", rect)
        got = s.geometry(wid)
        check(got == (*expected_qt_position(rect, (500, 400)), 500, 400),
              f"the next popup has the stored size (got {got})")

        # Arabic text: right to left, right aligned.
        wid = s.show("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"
                     "\\n\u0647\u0630\u0627 \u0646\u0635 \u0639\u0631\u0628\u064a hello",
                     (300, 600, 400, 60))
        g = s.geometry(wid)
        print("screenshot:", s.screenshot("popup_arabic.png",
                                          crop=(g[0] - 20, g[1] - 20, g[2] + 40, g[3] + 40)))
        s.command("quit")
        s.driver.wait(5)

        window_manager_phase(s)
    return 0


def window_manager_phase(s):
    s.spawn("openbox")
    wait_until(lambda: "window id" in s.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                            check_rc=False), what="openbox")
    s.start_driver()

    # The first panel is framed only after it is mapped; it is placed again with its frame,
    # so near the bottom its frame rests on the screen's bottom edge.
    wid = s.show("framed near the bottom", (300, 100, 400, 60))
    wait_until(lambda: s.frame(wid)[1] + s.frame(wid)[3] == SCREEN_H,
               what="the framed panel to rest on the bottom edge")
    f = s.frame(wid)
    check(f[3] > 240 and f[0] == 500, f"with a title bar the frame rests on the bottom ({f})")

    # Free space: the frame's top edge 8 points below the capture, left edge at its middle.
    wid = s.show("Hello from the framed popup", (300, 600, 400, 60))
    wait_until(lambda: s.frame(wid)[3] > 240, what="the frame")
    f = s.frame(wid)
    check(f[:2] == (500, SCREEN_H - (600 - 8)), f"the frame's top-left is at (500, 488) ({f})")
    print("screenshot:", s.screenshot("popup_english_wm.png",
                                      crop=(f[0] - 20, f[1] - 20, f[2] + 40, f[3] + 40)))

    # The title bar's close button hides the panel; the popup keeps it until an outside click.
    s.click(f[0] + f[2] - 11, f[1] + 11)
    wait_until(lambda: s.state()["visible"] == "0", what="the close button")
    check(s.state() == {"panel": "1", "monitors": "1", "visible": "0"},
          "the close button only hides the panel")
    s.click(f[0] + 100, f[1] + 100)
    time.sleep(0.3)
    check(s.state()["panel"] == "1", "a click inside the closed panel's last frame keeps it")
    s.click(f[0] + f[2] + 60, f[1] + 60)
    wait_until(lambda: s.state()["panel"] == "0", what="the outside click after a close")
    check(True, "the next outside click finishes the dismissal")

    # Escape under the window manager: the popup has the keyboard focus.
    wid = s.show("escape with a window manager", (300, 600, 400, 60))
    time.sleep(0.3)
    s.run("xdotool", "key", "Escape")
    wait_until(lambda: s.state()["panel"] == "0", what="Escape to dismiss")
    check(True, "Escape closes the framed popup")
    s.command("quit")
    s.driver.wait(5)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("FAIL:", e, file=sys.stderr)
        sys.exit(1)
