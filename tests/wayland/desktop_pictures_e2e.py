"""Screen pictures over the session bus, as a Wayland session without wlroots' screencopy meets
them, run under Xvfb with test services on the session bus and the session marked Wayland.

- The desktop portal (GNOME): the first capture asks the portal's one-time question, waits for
  the answer and, once it is "allow", opens the selection by itself on the portal's picture;
  later captures ask nothing; a refusal opens no selection and leaves the program working.
- KWin's ScreenShot2 (KDE): each screen is asked for by its name, the raw pixels come through
  the pipe, and a drag on the second screen reads the text there; no question is asked."""
import os

from harness import (Failure, Session, TextWindow, check, select_region, test_program,
                     wait_clipboard, wait_until, UI_TIMEOUT)

LINES = ["Portal pictures arrive on time"]


def start_portal(s):
    portal = s.start([test_program("e2e_fake_portal")])
    portal.expect("serving")
    return portal


def wayland_session(**kw):
    s = Session(config={"outputMode": "clipboard", "shutterSound": False}, **kw)
    # A Wayland session seen from Xwayland: the root window shows none of the Wayland clients,
    # so the pictures must come from the portal.
    s.env["XDG_SESSION_TYPE"] = "wayland"
    return s


def granted():
    with wayland_session() as s:
        portal = start_portal(s)
        window = TextWindow(s, LINES, x=200, y=200, font_px=22)
        x, y, w, h = window.rect
        s.start_app("--capture")
        portal.expect("question")
        check(not s.overlay_windows(), "no selection while the question is open")
        portal.send("allow")
        portal.expect_prefix("picture ")  # the answer to the question itself
        # The capture flow polls, sees the permission and opens the selection by itself.
        portal.expect_prefix("picture ", timeout=UI_TIMEOUT)
        select_region(s, x - 8, y - 8, x + w + 8, y + h + 8)
        wait_clipboard(s, window.text)
        check(True, "after the answer, the selection opened on the portal's picture and read the text")
        files = [line.split(" ", 1)[1] for line in portal.lines if line.startswith("picture ")]
        wait_until(lambda: not any(os.path.exists(f) for f in files), timeout=UI_TIMEOUT,
                   what="the portal's files to be removed")
        check(True, "the portal's picture files are gone once read")

        s.set_clipboard("marker")
        wait_until(lambda: s.clipboard() == "marker", timeout=UI_TIMEOUT, what="the marker")
        seen = len(portal.lines)
        r = s.run_quillet("--capture")
        if r.returncode != 0:
            raise Failure(f"quillet --capture exited {r.returncode}: {r.stderr}")
        select_region(s, x - 8, y - 8, x + w + 8, y + h + 8)
        wait_clipboard(s, window.text)
        check("question" not in portal.lines[seen:], "a later capture asks nothing")


def refused():
    with wayland_session() as s:
        portal = start_portal(s)
        s.start_app("--capture")
        portal.expect("question")
        portal.send("deny")
        wait_until(lambda: "Quillet: screenshots were refused" in s.app_log(), timeout=UI_TIMEOUT,
                   what="the refusal in the log")
        check(True, "the refusal is said at once")
        # The program goes on answering: the settings open, and no selection came up.
        r = s.run_quillet("--settings")
        if r.returncode != 0:
            raise Failure(f"quillet --settings exited {r.returncode}: {r.stderr}")
        wait_until(lambda: s.windows(name="Quillet Settings"), timeout=UI_TIMEOUT,
                   what="the settings window")
        check(not s.overlay_windows(), "a refusal opens no selection")
        check(portal.count(r"picture .*") == 0, "the portal handed out no picture")


def kwin():
    width = 1280
    with wayland_session(screens=((width, 720), (width, 720))) as s:
        service = s.start([test_program("e2e_fake_kwin")])
        service.expect("serving")
        window = TextWindow(s, LINES, x=width + 150, y=300, font_px=22)
        x, y, w, h = window.rect
        s.start_app("--capture")
        names = {service.expect_prefix("capture ", timeout=UI_TIMEOUT),
                 service.expect_prefix("capture ", timeout=UI_TIMEOUT)}
        check(len(names) == 2, f"KWin was asked for each screen by its name ({sorted(names)})")
        select_region(s, x - 8, y - 8, x + w + 8, y + h + 8)
        wait_clipboard(s, window.text)
        check(True, "the drag on the second screen read the text from KWin's picture")


def main():
    granted()
    refused()
    kwin()


if __name__ == "__main__":
    main()
