#!/usr/bin/env python3
"""The tray icon under a real X server with trayer as the tray host.

Finds the icon window trayer embedded, left-clicks it with xdotool and checks that the click
is reported only after the release and that the overlay it opens stays up (the release never
reaches it); right-clicks it and reads the four menu items off the screen with tesseract;
quits through the menu; and, in a second run, quits with Ctrl+Q from the overlay.
Screenshots of the tray and of the open menu go to the harness's screenshot folder.
"""
import os
import subprocess

from harness import (Failure, Session, check, ocr_words, run_checks, save_screenshot,
                     wait_until)

DRIVER = os.environ["TRAY_DRIVER"]
CLASS = "tray_driver"


def intensity_range(s, rect):
    """Darkest and brightest grey level (0..1) of a screen region."""
    x, y, w, h = rect
    out = s.x("import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
              "-colorspace", "Gray", "-format", "%[fx:minima] %[fx:maxima]", "info:")
    low, high = map(float, out.split())
    return low, high


def wait_ink(s, rect, test, what):
    """Waits until the icon's grey levels pass `test` (the icon is drawn once the host has
    painted its panel behind it); returns them."""
    seen = []

    def drawn():
        seen[:] = [intensity_range(s, rect)]
        return test(*seen[0])

    try:
        wait_until(drawn, timeout=30, interval=0.1, what=what)
    except Failure:
        raise Failure(f"{what}: grey levels {seen[0][0]:.2f}..{seen[0][1]:.2f}") from None
    return seen[0]


def start_driver(s):
    driver = s.start([DRIVER], stdin=False)
    driver.wait_line(r"ready .* tray=yes.*", "the driver's icon in the tray")
    return driver, s.settled_tray_icon(classname=CLASS)


def light_panel_clicks_and_menu():
    with Session(screens=((1280, 800),)) as s:
        s.start_tray(tint="0xdddddd", transparent=True)  # a light panel
        driver, (x, y, w, h) = start_driver(s)
        cx, cy = x + w // 2, y + h // 2
        low, high = wait_ink(s, (x, y, w, h), lambda lo, hi: lo < 0.2 and hi > 0.7,
                             "dark ink on the light panel")
        print("screenshot:", save_screenshot(s, "tray-icon.png",
                                             (max(0, x - 100), 0, 100 + w + 10, 40)))
        check(True, f"the icon is dark ink on the light panel ({low:.2f}..{high:.2f})")

        # Left click: nothing on the press, the click after the release, the overlay stays.
        s.xdotool("mousemove", cx, cy)
        s.xdotool("mousedown", 1)
        driver.wait_line("press handled", "the press on the icon to be handled")
        check(not driver.line(r"click .*"), "no click is reported while the button is down")
        s.xdotool("mouseup", 1)
        driver.wait_line(r"click leftUp", "the left click after the release")
        driver.wait_line(r"overlay shown", "the overlay")
        check(s.windows(name="Quillet test overlay"), "the overlay is on screen")
        # The overlay would print its release while the tray click's release is handled;
        # "release handled" comes only after that handling.
        driver.wait_line("release handled", "the tray click's release to be handled")
        check(not driver.line("overlay got a release"), "the tray click's release never "
              "reaches the overlay")
        # A release of its own does reach it: the check above is meaningful.
        s.xdotool("mousemove", 400, 400, "click", 1)
        driver.wait_line(r"overlay got a release", "the overlay to close on its own click")

        # A press dragged off the icon and released elsewhere is no click.
        releases = driver.count("release handled")
        s.xdotool("mousemove", cx, cy, "mousedown", 1)
        s.xdotool("mousemove", 600, 300, "mouseup", 1)
        wait_until(lambda: driver.count("release handled") > releases, timeout=30,
                   what="the release off the icon to be handled")
        check(driver.count(r"click .*") == 1,
              f"a press released off the icon is no click: {driver.lines}")

        # Right click: the menu with its four items, read off the screen.
        s.xdotool("mousemove", cx, cy, "click", 3)
        driver.wait_line(r"click rightUp", "the right click")
        m = driver.wait_line(r"menu shown (-?\d+) (-?\d+) (\d+) (\d+)", "the menu")
        mx, my, mw, mh = map(int, m.groups())
        items = ["Capture Text", "Settings", "Check for Updates", "Quit Quillet"]
        read = {}

        def painted():
            read["words"] = ocr_words(s, (mx, my, mw, mh))
            read["text"] = " ".join(word for word, _, _ in read["words"])
            return all(item in read["text"] for item in items)

        try:
            wait_until(painted, timeout=30, interval=0.2, what="the menu's items")
        except Failure:
            raise Failure(f"the menu reads {read.get('text')!r}") from None
        print("screenshot:", save_screenshot(
            s, "tray-menu.png", (max(0, mx - 20), 0, min(1280 - max(0, mx - 20), mw + 60),
                                 my + mh + 20)))
        text = read["text"]
        order = [text.index(i) for i in ["Capture", "Settings", "Check", "Quit"]]
        check(order == sorted(order), f"the menu items are in order: {text}")
        qx, qy = next((wx, wy) for word, wx, wy in read["words"] if word == "Quit")
        s.xdotool("mousemove", int(qx), int(qy), "click", 1)
        driver.wait_line(r"quit", "Quit from the menu")
        check(driver.wait(10) == 0, f"the driver ends with status 0 ({driver.proc.returncode})")
        check(not any(l.startswith(("settings", "updates")) for l in driver.lines),
              f"no other menu item ran: {driver.lines}")


def dark_panel_and_ctrl_q():
    with Session(screens=((1280, 800),)) as s:
        # A dark panel that asks for white icons through _NET_SYSTEM_TRAY_COLORS.
        s.start_tray(tint="0x202020", transparent=True)
        white = ",".join(["65535"] * 3 + ["65535", "0", "0", "65535", "65535", "0", "0",
                                          "65535", "0"])
        s.x("xprop", "-id", hex(s.tray_manager()), "-f", "_NET_SYSTEM_TRAY_COLORS", "32c",
            "-set", "_NET_SYSTEM_TRAY_COLORS", white)
        driver, (x, y, w, h) = start_driver(s)
        low, high = wait_ink(s, (x, y, w, h), lambda lo, hi: hi > 0.9 and lo < 0.3,
                             "light ink on the dark panel")
        print("screenshot:", save_screenshot(s, "tray-icon-dark.png",
                                             (max(0, x - 100), 0, 100 + w + 10, 40)))
        check(True, f"the icon is light ink on the dark panel ({low:.2f}..{high:.2f})")

        # Ctrl+Q in a Quillet window (the overlay has the keyboard once it is shown).
        s.xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)
        driver.wait_line(r"overlay shown", "the overlay of the second run")

        def quit_by_key():
            s.xdotool("key", "ctrl+q")
            return driver.line(r"quit") or wait_line_briefly(driver, r"quit")

        wait_until(quit_by_key, timeout=30, interval=0.2, what="Ctrl+Q to quit")
        check(driver.wait(10) == 0, f"the driver ends with status 0 ({driver.proc.returncode})")


def wait_line_briefly(driver, pattern):
    """The line once it has come within a second (a key pressed before the overlay holds
    the keyboard is lost, and the caller presses it again)."""
    try:
        return driver.wait_line(pattern, timeout=1.0)
    except Failure:
        return None


if __name__ == "__main__":
    run_checks(light_panel_clicks_and_menu, dark_panel_and_ctrl_q)
