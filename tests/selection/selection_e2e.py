#!/usr/bin/env python3
"""Region selection on a real X server with two monitors side by side.

Xvfb gets one 3840 x 1080 screen that RandR splits into two 1920 x 1080 monitors (LEFT, the
primary, and RIGHT); Qt shows one screen for each. Xvfb must run with -noreset: without it the
server resets, and forgets the monitors, whenever its last client disconnects. A window of four
known colours sits on the right monitor. The driver runs one selection per case; xdotool drags,
clicks and types. A last case makes RIGHT the primary monitor, so that LEFT has negative x.
"""
import os
import subprocess
import sys

from harness import Failure, Session, check, run_checks

DRIVER = sys.argv[1]


def wait_prefix(child, prefix, timeout=20):
    """The next line of the child that starts with `prefix`, or None when none comes."""
    try:
        return child.expect_prefix(prefix, timeout)
    except Failure:
        return None


def pixel(path, x, y):
    out = subprocess.run(["convert", path, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                          f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split(","))


def size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                         check=True).stdout
    return tuple(int(v) for v in out.split())


def two_monitors():
    with Session(screens=((1920, 1080), (1920, 1080)), bus=False) as s:
        s.set_monitors(((1920, 1080), (1920, 1080)), names=["LEFT", "RIGHT"])
        env = s.env
        run = lambda *args: s.x(*args)
        screens = subprocess.run([DRIVER, "screens"], env=env, capture_output=True, text=True,
                                 timeout=30).stdout.split("\n")
        screens = [line for line in screens if line.startswith("screen ")]
        check(screens == ["screen LEFT 0 0 1920 1080", "screen RIGHT 1920 0 1920 1080"],
              f"Qt sees the two monitors: {screens}")

        # Four colours on the right monitor: Qt geometry (2020, 100, 400, 300), split at
        # (2220, 250).
        pattern = s.start([DRIVER, "pattern", "2020", "100", "400", "300"], stdin=False)
        check(wait_prefix(pattern, "pattern shown") is not None, "the pattern window comes up")
        pattern_window = subprocess.run(["xdotool", "search", "--name", "Selection test pattern"],
                                        env=env, capture_output=True, text=True).stdout.split()

        monitors = [(0, 0, 1920, 1080), (1920, 0, 1920, 1080)]

        def overlay_geometries():
            ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                  "^Quillet selection$"], env=env, capture_output=True,
                                 text=True).stdout.split()
            found = []
            for wid in ids:
                info = subprocess.run(["xdotool", "getwindowgeometry", wid], env=env,
                                      capture_output=True, text=True).stdout
                pos = info.split("Position: ")[1].split()[0].split(",")
                dims = info.split("Geometry: ")[1].split()[0].split("x")
                found.append((int(pos[0]), int(pos[1]), int(dims[0]), int(dims[1])))
            return found

        def selection(name, actions, extra_env=None):
            """Runs one selection; returns the driver's lines after the overlays came up."""
            if pattern_window:
                # Another application holds the keyboard focus when the selection starts.
                run("xdotool", "windowfocus", "--sync", pattern_window[0])
            out = os.path.join(s.tmp, name + ".png")
            driver = s.start([DRIVER, "select", out], stdin=False, env=extra_env)
            shown = wait_prefix(driver, "overlays shown")
            check(shown is not None, f"{name}: the overlays come up")
            if not extra_env:
                covered = sorted(overlay_geometries())
                check(covered == sorted(monitors), f"{name}: overlays cover {covered}")
            actions()
            result = wait_prefix(driver, "selected" if name.startswith("drag") else "cancelled")
            released = wait_prefix(driver, "released", timeout=10)
            driver.wait(timeout=10)
            return driver, result, released, out

        def drag(start, *points):
            def act():
                run("xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1")
                for x, y in points:
                    run("xdotool", "mousemove", str(x), str(y))
                run("xdotool", "mouseup", "1")
            return act

        def expect_drag(name, act, rectangle, grabbed, width, height, extra_env=None):
            driver, result, released, out = selection(name, act, extra_env)
            check(result == "selected " + rectangle, f"{name}: rectangle, got {result!r}")
            saved = next((l for l in driver.seen if l.startswith("saved")), None)
            check(saved == "saved " + grabbed, f"{name}: grab, got {saved!r}")
            check(released is not None, f"{name}: the selector lets go of itself")
            if os.path.exists(out):
                check(size(out) == (width, height), f"{name}: image size {size(out)}")
                corners = {(5, 5): (220, 40, 40), (width - 5, 5): (40, 200, 60),
                           (5, height - 5): (40, 60, 220),
                           (width - 5, height - 5): (230, 210, 40)}
                for (x, y), colour in corners.items():
                    got = pixel(out, x, y)
                    # The frozen picture, undimmed and without the overlay's border.
                    check(got == colour, f"{name}: pixel ({x}, {y}) is {got}, expected {colour}")
            else:
                check(False, f"{name}: no image saved")

        # From (2070, 150) to (2270, 300) on the right monitor, forwards and backwards: global
        # (bottom-left origin, y up) (2070, 780, 200, 150).
        expect_drag("drag-forward", drag((2070, 150), (2170, 200), (2270, 300)),
                    "2070 780 200 150", "200x150 scale 1", 200, 150)
        expect_drag("drag-backward", drag((2270, 300), (2200, 250), (2070, 150)),
                    "2070 780 200 150", "200x150 scale 1", 200, 150)
        # At twice the density Qt keeps each screen's top-left corner and halves its size: the
        # right monitor is (1920, 0, 960, 540) in points, and the same pixels are 100 x 75
        # points, grabbed at scale 2.
        expect_drag("drag-hidpi", drag((2070, 150), (2170, 200), (2270, 300)),
                    "1995 390 100 75", "200x150 scale 2", 200, 150, {"QT_SCALE_FACTOR": "2"})

        # A drag that starts on the right monitor and runs past its left edge onto the left
        # monitor stays with the right monitor's overlay and is handed on unclipped.
        driver, result, released, out = selection(
            "drag-across", drag((1980, 500), (1900, 560)))
        check(result == "selected 1900 520 80 60", f"drag-across: rectangle, got {result!r}")

        for name, act in [
            ("escape", lambda: run("xdotool", "key", "Escape")),
            ("click", lambda: run("xdotool", "mousemove", "2300", "400", "click", "1")),
            ("tiny-drag", drag((2300, 400), (2302, 500))),
            ("focus-lost", lambda: run("xdotool", "windowfocus", pattern_window[0])),
        ]:
            driver, result, released, out = selection(name, act)
            check(result == "cancelled", f"{name}: cancels, got {result!r} after {driver.seen}")
            check(not any(l.startswith("selected") for l in driver.seen),
                  f"{name}: no rectangle")
            check(released is not None, f"{name}: the selector lets go of itself")

        # The primary monitor on the right: the left one has negative global x.
        s.set_monitors(((1920, 1080), (1920, 1080)), primary=1, names=["LEFT", "RIGHT"])
        left_pattern = s.start([DRIVER, "pattern", "50", "150", "400", "300"], stdin=False)
        check(wait_prefix(left_pattern, "pattern shown") is not None, "the left pattern comes up")
        expect_drag("drag-left-of-primary", drag((100, 200), (200, 300), (300, 400)),
                    "-1820 680 200 200", "200x200 scale 1", 200, 200)


if __name__ == "__main__":
    run_checks(two_monitors)
