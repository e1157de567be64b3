"""End to end: the result popup on a real X server (Xvfb, no window manager).

Shows the popup through tests/popup/popup_driver for a capture rectangle, finds it where the
placement rules put it, clicks Copy and reads the clipboard back, clicks into another
application's window (xev) and checks that the popup is gone while xev got the click, checks
Escape, the close button and the remembered size, then does it again under a window manager
(openbox: title bar, close button, frame added after mapping), checks that a frame that comes
late (openbox started after the popup is shown; a frame announced with no move at all) has
the popup placed again, and leaves screenshots of an Arabic and an English popup in
<build>/tests/popup/screenshots.
"""
import os
import re

from harness import (BUILD_DIR, Session, check, run_checks, save_screenshot, test_program,
                     wait_until)

DRIVER = test_program("popup_driver")
SHOTS = os.path.join(BUILD_DIR, "tests", "popup", "screenshots")
TITLE = "Quillet \u2014 Recognized Text"
SCREEN_W, SCREEN_H = 1920, 1080


class Popup:
    """The popup driver in a session: one command a line, one answer a line."""

    def __init__(self, s):
        self.s = s
        self.child = s.start([DRIVER])

    def command(self, line):
        self.child.send(line)
        return self.child.next_line()

    def raw_state(self):
        answer = self.command("state")
        return dict(kv.split("=") for kv in answer.split()[1:])

    def state(self):
        """panel, monitors, visible (the outside-click count left out)."""
        state = self.raw_state()
        state.pop("clicks")
        return state

    def clicks(self):
        return int(self.raw_state()["clicks"])

    def click_handled(self, x, y, button=1):
        """Clicks and waits until the popup has handled the click as an outside click (or
        has no panel any more, which an earlier event may have dismissed)."""
        before = self.clicks()
        click(self.s, x, y, button)

        def handled():
            state = self.raw_state()
            return int(state["clicks"]) > before or state["monitors"] == "0"

        wait_until(handled, timeout=30, what=f"the popup to handle the click at ({x}, {y})")

    def show(self, text, rect):
        x, y, w, h = rect
        answer = self.command(f"show {x} {y} {w} {h} {text}")
        wid = int(answer.split()[1])
        wait_until(lambda: is_viewable(self.s, wid), what="the popup to be mapped")
        return wid

    def quit(self):
        self.command("quit")
        self.child.wait(5)


def hidden_until_outside_click(s, p, frame, outside, hidden_what, inside_what):
    """A closed panel is only hidden: a click into its last frame keeps it, the next click
    outside (`outside` px beyond its bottom-right corner) finishes the dismissal."""
    check(p.state() == {"panel": "1", "monitors": "1", "visible": "0"}, hidden_what)
    p.click_handled(frame[0] + 100, frame[1] + 100)
    check(p.state()["panel"] == "1", inside_what)
    click(s, frame[0] + frame[2] + outside, frame[1] + outside)
    wait_until(lambda: p.state()["panel"] == "0", what="the outside click after a close")
    check(True, "the next outside click finishes the dismissal")


def is_viewable(s, wid):
    return "IsViewable" in s.x("xwininfo", "-id", str(wid), check=False)


def frame(s, wid):
    """The outer frame (x, y, w, h) in Qt's top-left pixels, from the window manager's frame
    extents around the client window."""
    info = s.x("xwininfo", "-id", str(wid))
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    w = int(re.search(r"Width:\s+(\d+)", info).group(1))
    h = int(re.search(r"Height:\s+(\d+)", info).group(1))
    ext = s.x("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS", check=False)
    m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", ext)
    left, right, top, bottom = (int(v) for v in m.groups()) if m else (0, 0, 0, 0)
    return x - left, y - top, w + left + right, h + top + bottom


def click(s, x, y, button=1):
    # No --sync: it waits for the pointer to move, forever when it is already there.
    s.xdotool("mousemove", x, y)
    wait_until(lambda: s.xdotool("getmouselocation").startswith(f"x:{x} y:{y} "),
               what="the pointer to arrive")
    s.xdotool("click", button)


def clipboard(s):
    return s.clipboard() or ""


def screenshot(s, name, crop=None):
    return save_screenshot(s, name, crop, folder=SHOTS)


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


def without_window_manager():
    with Session(bus=False) as s:
        p = Popup(s)

        # Placement: free space, near the right edge, near the bottom edge.
        for rect in [(300, 600, 400, 60), (1800, 700, 100, 30), (200, 40, 300, 50)]:
            wid = p.show("placement", rect)
            got = s.geometry(wid)
            want = expected_qt_position(rect, (360, 240))
            check(got == (*want, 360, 240), f"popup for {rect} at {want}, 360x240 (got {got})")
        check(p.state() == {"panel": "1", "monitors": "1", "visible": "1"},
              "one panel after three results")

        # Copy after editing: the text as recognised reaches the clipboard.
        wid = p.show("Invoice 2026-12 total 42", (300, 600, 400, 60))
        g = s.geometry(wid)
        click(s, g[0] + 60, g[1] + 40)  # into the text area: our own window, no dismissal
        s.xdotool("key", "--clearmodifiers", "End")
        s.xdotool("type", "--delay", "20", " EDITED")
        click(s, *copy_button_centre(g))
        wait_until(lambda: clipboard(s) == "Invoice 2026-12 total 42",
                   what="the recognised text on the clipboard")
        check(True, "Copy puts the recognised text, not the edited one, on the clipboard")
        check(p.state()["panel"] == "1", "clicks into the popup keep it")
        screenshot(s, "popup_english.png", crop=(g[0] - 20, g[1] - 20, g[2] + 40, g[3] + 40))

        # An outside click: the popup goes away and the other window still gets the click.
        xev = s.start(["xev", "-geometry", "300x200+1300+100", "-event", "button",
                       "-event", "structure"], stdin=False)
        xev.wait_line(r"MapNotify event.*", "the xev window to be mapped")
        click(s, 1400, 180)
        wait_until(lambda: p.state()["panel"] == "0", what="the dismissal")
        check(not is_viewable(s, wid), "the popup is hidden after a click in another window")
        check(p.state()["monitors"] == "0", "the monitors are removed with the popup")
        xev.wait_line(r"ButtonPress event.*", "the other window to receive the click")
        check(True, "the other window received the click")
        xev.stop()

        # Escape in the popup closes it.
        wid = p.show("press escape", (300, 600, 400, 60))
        s.xdotool("key", "Escape")
        wait_until(lambda: p.state()["panel"] == "0", what="Escape to dismiss")
        check(not is_viewable(s, wid), "Escape closes the popup")

        # The close button only hides; a click inside the last frame keeps the panel, the
        # next click outside it finishes the dismissal.
        wid = p.show("closed", (300, 600, 400, 60))
        g = s.geometry(wid)
        p.command("close")
        wait_until(lambda: not is_viewable(s, wid), what="the close")
        hidden_until_outside_click(s, p, g, 50, "closing only hides the panel",
                                   "a click inside the last frame keeps it")

        # The middle button does not dismiss (it is handled before the click into the closed
        # panel's last frame that follows it); a right click outside does.
        wid = p.show("buttons", (300, 600, 400, 60))
        g = s.geometry(wid)
        click(s, 1700, 900, button=2)
        p.command("close")
        wait_until(lambda: not is_viewable(s, wid), what="the close")
        p.click_handled(g[0] + 100, g[1] + 100)
        check(p.state()["panel"] == "1", "a middle click does not dismiss")
        click(s, 1700, 900, button=3)
        wait_until(lambda: p.state()["panel"] == "0", what="a right click to dismiss")
        check(True, "a right click outside dismisses")

        # Resizing stores the content size; the next popup opens at it.
        conf = os.path.join(s.config_home, "quillet", "quillet.conf")
        check(not os.path.exists(conf) or "resultPopupSize" not in open(conf).read(),
              "no size is stored before a resize")
        wid = p.show("resize me", (300, 600, 400, 60))
        s.xdotool("windowsize", wid, "500", "400")
        wait_until(lambda: os.path.exists(conf) and "resultPopupSize" in open(conf).read(),
                   what="the stored size")
        stored = re.search(r"resultPopupSize=(.*)", open(conf).read()).group(1).strip()
        check(stored.strip('"') == "{500, 400}", f"the stored size is {{500, 400}} ({stored})")
        rect = (1000, 900, 200, 40)
        wid = p.show("reopened", rect)
        got = s.geometry(wid)
        check(got == (*expected_qt_position(rect, (500, 400)), 500, 400),
              f"the next popup has the stored size (got {got})")

        # Arabic text: right to left, right aligned.
        wid = p.show("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"
                     "\\n\u0647\u0630\u0627 \u0646\u0635 \u0639\u0631\u0628\u064a hello",
                     (300, 600, 400, 60))
        g = s.geometry(wid)
        print("screenshot:", screenshot(s, "popup_arabic.png",
                                        crop=(g[0] - 20, g[1] - 20, g[2] + 40, g[3] + 40)))
        p.quit()


def with_window_manager():
    with Session(bus=False, window_manager=True) as s:
        p = Popup(s)

        # The first panel is framed only after it is mapped; it is placed again with its
        # frame, so near the bottom its frame rests on the screen's bottom edge.
        wid = p.show("framed near the bottom", (300, 100, 400, 60))
        wait_until(lambda: frame(s, wid)[1] + frame(s, wid)[3] == SCREEN_H,
                   what="the framed panel to rest on the bottom edge")
        f = frame(s, wid)
        check(f[3] > 240 and f[0] == 500, f"with a title bar the frame rests on the bottom ({f})")

        # Free space: the frame's top edge 8 points below the capture, left edge at its middle.
        wid = p.show("Hello from the framed popup", (300, 600, 400, 60))
        wait_until(lambda: frame(s, wid)[3] > 240, what="the frame")
        f = frame(s, wid)
        check(f[:2] == (500, SCREEN_H - (600 - 8)), f"the frame's top-left is at (500, 488) ({f})")
        print("screenshot:", screenshot(s, "popup_english_wm.png",
                                        crop=(f[0] - 20, f[1] - 20, f[2] + 40, f[3] + 40)))

        # The title bar's close button hides the panel; the popup keeps it until an outside
        # click.
        click(s, f[0] + f[2] - 11, f[1] + 11)
        wait_until(lambda: p.state()["visible"] == "0", what="the close button")
        hidden_until_outside_click(s, p, f, 60, "the close button only hides the panel",
                                   "a click inside the closed panel's last frame keeps it")

        # Escape under the window manager: the popup has the keyboard focus once the window
        # manager has given it (its _NET_ACTIVE_WINDOW).
        wid = p.show("escape with a window manager", (300, 600, 400, 60))
        wait_until(lambda: f"0x{wid:x}" in s.x("xprop", "-root", "_NET_ACTIVE_WINDOW"),
                   what="the framed popup to have the focus")
        s.xdotool("key", "Escape")
        wait_until(lambda: p.state()["panel"] == "0", what="Escape to dismiss")
        check(True, "Escape closes the framed popup")
        p.quit()


def window_manager_after_the_panel():
    with Session(bus=False) as s:
        p = Popup(s)

        # The window manager comes only after the panel is mapped, so it frames the panel as
        # late as a window manager can: the panel is placed again by its new frame.
        wid = p.show("framed long after mapping", (300, 100, 400, 60))
        check(frame(s, wid)[3] == 240, "without a window manager the panel has no frame")
        s.start_window_manager()
        wait_until(lambda: frame(s, wid)[3] > 240, timeout=30, what="the late frame")
        wait_until(lambda: frame(s, wid)[1] + frame(s, wid)[3] == SCREEN_H, timeout=30,
                   what="the late-framed panel to rest on the bottom edge")
        f = frame(s, wid)
        check(f[0] == 500, f"the late-framed panel rests on the bottom edge ({f})")
        p.quit()


def frame_announced_without_a_move():
    with Session(bus=False) as s:
        # The test plays a window manager that announces a frame only after the panel's last
        # move and resize: the announcement alone must have the panel placed again.
        s.x("xprop", "-root", "-f", "_NET_SUPPORTED", "32a", "-set", "_NET_SUPPORTED",
            "_NET_FRAME_EXTENTS")
        p = Popup(s)
        wid = p.show("framed without a move", (300, 100, 400, 60))
        check(s.geometry(wid) == (500, SCREEN_H - 240, 360, 240),
              "unframed, the panel rests on the bottom edge")
        title_bar = 30
        s.x("xprop", "-id", str(wid), "-f", "_NET_FRAME_EXTENTS", "32c", "-set",
            "_NET_FRAME_EXTENTS", f"0, 0, {title_bar}, 0")
        # With no window manager to keep the client below the frame it asked for, the client
        # goes to the frame's top-left: up by the title bar, where the frame rests on the
        # bottom edge.
        wait_until(lambda: s.geometry(wid) == (500, SCREEN_H - 240 - title_bar, 360, 240),
                   timeout=30, what="the panel to be placed again by its announced frame")
        check(True, "a frame announced without a move places the panel again")
        p.quit()


if __name__ == "__main__":
    run_checks(without_window_manager, with_window_manager, window_manager_after_the_panel,
               frame_announced_without_a_move)
