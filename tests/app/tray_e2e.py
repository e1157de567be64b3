#!/usr/bin/env python3
"""The tray icon under a real X server with trayer as the tray host.

Finds the icon window trayer embedded, left-clicks it with xdotool and checks that the click
is reported only after the release and that the overlay it opens stays up (the release never
reaches it); right-clicks it and reads the four menu items off the screen with tesseract;
quits through the menu; and, in a second run, quits with Ctrl+Q from the overlay.
Screenshots of the tray and of the open menu go to $QUILLET_SCREENSHOT_DIR.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import tray_selection_owner  # noqa: E402

DRIVER = os.environ["TRAY_DRIVER"]
SHOTS = os.environ.get("QUILLET_SCREENSHOT_DIR") or tempfile.mkdtemp(prefix="quillet-shots-")


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(predicate, what, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


class Driver:
    """The driver process and the lines it has printed."""

    def __init__(self, env):
        self.proc = subprocess.Popen(["dbus-run-session", "--", DRIVER], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.errors = []
        threading.Thread(target=self._read, args=(self.proc.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._read, args=(self.proc.stderr, self.errors), daemon=True).start()

    @staticmethod
    def _read(stream, into):
        for line in stream:
            into.append(line.rstrip("\n"))

    def line(self, pattern):
        for l in list(self.lines):
            m = re.fullmatch(pattern, l)
            if m:
                return m
        return None

    def wait_line(self, pattern, what):
        return wait_for(lambda: self.line(pattern), what)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()


def run(env, *args, check=True):
    return subprocess.run(list(args), env=env, check=check, capture_output=True, text=True).stdout


def xdo(env, *args):
    run(env, "xdotool", *args)


def tray_icon_window(env):
    """The window trayer embedded for the driver: (id, x, y, w, h) in root coordinates."""
    tree = run(env, "xwininfo", "-root", "-tree")
    for line in tree.splitlines():
        m = re.match(r'\s*(0x[0-9a-f]+) "tray_driver": \("tray_driver" "tray_driver"\)\s+'
                     r'(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
        if m:
            wid, w, h, x, y = m.group(1), *map(int, m.groups()[1:])
            if w > 1 and h > 1:
                return wid, x, y, w, h
    return None


def screenshot(env, name, crop=None):
    path = os.path.join(SHOTS, name)
    full = path if crop is None else path + ".full.png"
    run(env, "import", "-window", "root", full)
    if crop:
        x, y, w, h = crop
        run(env, "convert", full, "-crop", f"{w}x{h}+{x}+{y}", "+repage", path)
        os.remove(full)
    return path


def ocr_words(env, image, region):
    """Words tesseract reads in `region` of `image`: (text, centre x, centre y) in root pixels."""
    x, y, w, h = region
    scaled = image + ".ocr.png"
    run(env, "convert", image, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-scale", "300%", scaled)
    tsv = run(env, "tesseract", scaled, "-", "--psm", "6", "tsv")
    os.remove(scaled)
    words = []
    for row in tsv.splitlines()[1:]:
        cols = row.split("\t")
        if len(cols) == 12 and cols[11].strip() and float(cols[10]) > 0:
            left, top, width, height = map(int, cols[6:10])
            words.append((cols[11], x + (left + width / 2) / 3, y + (top + height / 2) / 3))
    return words


def start_session(tmp):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=[write_fd], stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    runtime = os.path.join(tmp, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, DISPLAY=":" + number.decode().strip(), XDG_RUNTIME_DIR=runtime,
               XDG_CONFIG_HOME=os.path.join(tmp, "config"), HOME=tmp, QT_QPA_PLATFORM="xcb")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env, xvfb


def start_tray(env, tint):
    log = tempfile.TemporaryFile(mode="w+")
    trayer = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                               "request", "--height", "28", "--transparent", "true", "--alpha",
                               "0", "--tint", tint, "--SetDockType", "true"], env=env,
                              stdout=log, stderr=log)

    def owned():
        if trayer.poll() is not None:
            log.seek(0)
            fail("trayer ended with status %d: %s" % (trayer.returncode, log.read()))
        return tray_manager_window(env)

    wait_for(owned, "trayer to own the system tray selection", timeout=30)
    return trayer


def stop(proc):
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()


def tray_manager_window(env):
    """The owner of the system tray selection of screen 0, or 0 while there is none."""
    return tray_selection_owner(env["DISPLAY"])


def intensity_range(env, image):
    """Darkest and brightest grey level (0..1) of an image."""
    out = run(env, "convert", image, "-colorspace", "Gray", "-format", "%[fx:minima] %[fx:maxima]",
              "info:")
    low, high = map(float, out.split())
    return low, high


def main():
    os.makedirs(SHOTS, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="quillet-tray-")
    env, xvfb = start_session(tmp)
    servers = [xvfb]
    driver = None
    try:
        trayer = start_tray(env, "0xdddddd")  # a light panel
        servers.insert(0, trayer)
        driver = Driver(env)
        driver.wait_line(r"ready .* tray=yes.*", "the driver's icon in the tray")
        icon = wait_for(lambda: tray_icon_window(env), "the embedded icon window")
        wid, x, y, w, h = icon
        cx, cy = x + w // 2, y + h // 2
        time.sleep(0.3)  # let trayer paint its panel before the picture
        print("icon window", wid, "at", x, y, w, h)
        icon_shot = screenshot(env, "tray-icon.png", (max(0, x - 100), 0, 100 + w + 10, 40))
        print("screenshot:", icon_shot)
        glyph = screenshot(env, "tray-icon-only.png", (x, y, w, h))
        low, high = intensity_range(env, glyph)
        print("light panel: icon grey levels %.2f..%.2f" % (low, high))
        if not (low < 0.2 and high > 0.7):
            fail("the icon is not dark ink on the light panel (%.2f..%.2f)" % (low, high))

        # Left click: nothing on the press, the click after the release, the overlay stays.
        xdo(env, "mousemove", str(cx), str(cy))
        xdo(env, "mousedown", "1")
        time.sleep(0.4)
        if driver.line(r"click .*"):
            fail("a click was reported while the button was still down")
        xdo(env, "mouseup", "1")
        driver.wait_line(r"click leftUp", "the left click after the release")
        driver.wait_line(r"overlay shown", "the overlay")
        time.sleep(0.5)
        if driver.line(r"overlay got a release"):
            fail("the tray click's release reached the overlay")
        overlays = run(env, "xdotool", "search", "--onlyvisible", "--name", "Quillet test overlay",
                       check=False).split()
        if not overlays:
            fail("the overlay is not on screen")
        # A release of its own does reach it: the check above is meaningful.
        xdo(env, "mousemove", "400", "400", "click", "1")
        driver.wait_line(r"overlay got a release", "the overlay to close on its own click")

        # A press dragged off the icon and released elsewhere is no click.
        xdo(env, "mousemove", str(cx), str(cy), "mousedown", "1")
        time.sleep(0.2)
        xdo(env, "mousemove", "600", "300", "mouseup", "1")
        time.sleep(0.5)
        if len([l for l in driver.lines if l.startswith("click ")]) != 1:
            fail("a press released off the icon was reported: %r" % driver.lines)

        # Right click: the menu with its four items, read off the screen.
        xdo(env, "mousemove", str(cx), str(cy), "click", "3")
        driver.wait_line(r"click rightUp", "the right click")
        m = driver.wait_line(r"menu shown (-?\d+) (-?\d+) (\d+) (\d+)", "the menu")
        mx, my, mw, mh = map(int, m.groups())
        time.sleep(0.3)
        menu_shot = screenshot(env, "tray-menu.png",
                               (max(0, mx - 20), 0, min(1280 - max(0, mx - 20), mw + 60), my + mh + 20))
        print("screenshot:", menu_shot)
        full = screenshot(env, "tray-menu-full.png")
        words = ocr_words(env, full, (mx, my, mw, mh))
        text = " ".join(word for word, _, _ in words)
        print("menu reads:", text)
        for item in ["Capture Text", "Settings", "Check for Updates", "Quit Quillet"]:
            if item not in text:
                fail(f"menu item {item!r} not on screen; read {text!r}")
        order = [text.index(i) for i in ["Capture", "Settings", "Check", "Quit"]]
        if order != sorted(order):
            fail("menu items out of order: " + text)
        quit_word = next((wx, wy) for word, wx, wy in words if word == "Quit")
        xdo(env, "mousemove", str(int(quit_word[0])), str(int(quit_word[1])), "click", "1")
        driver.wait_line(r"quit", "Quit from the menu")
        if driver.proc.wait(10) != 0:
            fail("driver ended with status %d" % driver.proc.returncode)
        if any(l.startswith("settings") or l.startswith("updates") for l in driver.lines):
            fail("another menu item ran: %r" % driver.lines)

        # A dark panel that asks for white icons through _NET_SYSTEM_TRAY_COLORS.
        stop(servers.pop(0))
        # The X server drops the old tray's selection when it has seen the client go.
        wait_for(lambda: not tray_manager_window(env), "the first tray to give up the selection")
        trayer = start_tray(env, "0x202020")
        servers.insert(0, trayer)
        white = ",".join(["65535"] * 3 + ["65535", "0", "0", "65535", "65535", "0", "0", "65535", "0"])
        run(env, "xprop", "-id", hex(tray_manager_window(env)), "-f", "_NET_SYSTEM_TRAY_COLORS",
            "32c", "-set", "_NET_SYSTEM_TRAY_COLORS", white)
        driver = Driver(env)
        print(driver.wait_line(r"ready .* tray=yes.*", "the second driver's icon").group(0))
        wid, x, y, w, h = wait_for(lambda: tray_icon_window(env), "the second icon window")
        time.sleep(0.3)
        print("screenshot:", screenshot(env, "tray-icon-dark.png",
                                        (max(0, x - 100), 0, 100 + w + 10, 40)))
        low, high = intensity_range(env, screenshot(env, "tray-icon-dark-only.png", (x, y, w, h)))
        print("dark panel: icon grey levels %.2f..%.2f" % (low, high))
        if not (high > 0.9 and low < 0.3):
            fail("the icon is not light ink on the dark panel (%.2f..%.2f)" % (low, high))

        # Ctrl+Q in a Quillet window (the overlay has the keyboard).
        xdo(env, "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
        driver.wait_line(r"overlay shown", "the overlay of the second run")
        time.sleep(0.3)
        xdo(env, "key", "ctrl+q")
        driver.wait_line(r"quit", "Ctrl+Q")
        if driver.proc.wait(10) != 0:
            fail("driver ended with status %d" % driver.proc.returncode)
        print("PASS")
    finally:
        if driver:
            driver.stop()
            if driver.errors:
                print("driver stderr:\n  " + "\n  ".join(driver.errors))
        for proc in servers:
            stop(proc)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
