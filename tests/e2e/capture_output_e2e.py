"""Where the recognised text goes, as the output mode says, with real recognition.

Popup only: the clipboard keeps what it held, the popup opens with its top-left corner under
the middle of the selection, 8 points below it; its Copy button puts the text on the
clipboard; an outside click closes it and still reaches the window under the pointer; Escape
closes it. Both: the clipboard already holds the text when the popup appears.
"""

from harness import (check, Failure, Session, TextWindow, popup_window, save_screenshot, select_region,
                     wait_clipboard, wait_ui, wait_until, RECOGNITION_TIMEOUT)

LINES = ["Meeting moved to Thursday", "Room 214 at 10 am"]
POPUP_SIZE = (360, 240)  # the default content size; no size is stored in a fresh session
MARKER = "kept by the popup-only mode"



def capture(s, window):
    """Starts a capture and drags over the window with a margin; returns the dragged corners.
    The width is even, so the middle of the selection is a whole pixel."""
    r = s.run_quillet("--capture")
    if r.returncode != 0:
        raise Failure(f"quillet --capture exited {r.returncode}: {r.stderr}")
    x, y, w, h = window.rect
    x1, y1, x2, y2 = x - 12, y - 10, x + w + 12 + (w % 2), y + h + 10
    select_region(s, x1, y1, x2, y2)
    return x1, y1, x2, y2


def wait_popup(s):
    return wait_until(lambda: popup_window(s), timeout=RECOGNITION_TIMEOUT, what="the popup")


def check_position(s, popup, corners, mode):
    x1, _, x2, y2 = corners
    want = ((x1 + x2) // 2, y2 + 8, *POPUP_SIZE)
    got = s.geometry(popup)
    check(got == want, f"{mode}: the popup is at {want[:2]}, under the selection (got {got})")


def copy_button(geometry):
    """The Copy button's centre: a 90 x 28 button 10 points from the right, 8 from the bottom."""
    x, y, w, h = geometry
    return x + w - 100 + 45, y + h - 8 - 14


def popup_only(s, window):
    s.set_clipboard(MARKER)
    wait_ui(lambda: s.clipboard() == MARKER, what="the marker on the clipboard")
    corners = capture(s, window)
    popup = wait_popup(s)
    check_position(s, popup, corners, "popup only")
    g = s.geometry(popup)
    x1, y1, x2, _ = corners
    # The picture has the dragged rectangle drawn in, to show where the popup sits under it.
    region = (x1 - 40, y1 - 40, max(x2, g[0] + g[2]) - x1 + 80, g[1] + g[3] - y1 + 80)
    shot = save_screenshot(s, "capture-popup-under-selection.png", region)
    s.x("convert", shot, "-fill", "none", "-stroke", "#3478f6", "-draw",
        f"rectangle 40,40 {x2 - x1 + 40},{corners[3] - y1 + 40}", shot)
    print("screenshot (the selection drawn in):", shot)
    # The clipboard is set before the popup is shown, in one step: with the popup on screen,
    # a write to it would have happened.
    check(s.clipboard() == MARKER, "popup only: the clipboard is untouched")

    s.xdotool("mousemove", *copy_button(g))
    s.xdotool("click", 1)
    wait_clipboard(s, window.text, timeout=10)
    check(True, "popup only: Copy puts the recognised text on the clipboard")
    check(popup_window(s) == popup, "popup only: the popup stays open after Copy")

    # A click into another window closes the popup, and that window gets the click.
    wx, wy, ww, wh = window.rect
    target = (wx + ww // 2, wy + wh // 2)
    clicks_before = len(window.clicks())
    s.xdotool("mousemove", *target)
    s.xdotool("click", 1)
    wait_ui(lambda: popup_window(s) is None, what="the outside click to close the popup")
    wait_ui(lambda: len(window.clicks()) > clicks_before, what="the click in the text window")
    check(window.clicks()[-1] == (target[0] - wx, target[1] - wy),
          f"popup only: an outside click closes the popup and reaches the window below "
          f"({window.clicks()[-1]})")

    # Escape closes a fresh popup: it has the keyboard as soon as it shows.
    capture(s, window)
    wait_popup(s)
    s.xdotool("key", "Escape")
    wait_ui(lambda: popup_window(s) is None, what="Escape to close the popup")
    check(True, "popup only: Escape closes the popup")
    check(s.clipboard() == window.text, "popup only: a second capture leaves the clipboard alone")


def both(s, window):
    s.set_clipboard(MARKER)
    wait_ui(lambda: s.clipboard() == MARKER, what="the marker on the clipboard")
    corners = capture(s, window)
    popup = wait_popup(s)
    check(s.clipboard() == window.text, "both: the clipboard holds the text when the popup shows")
    check_position(s, popup, corners, "both")
    s.xdotool("key", "Escape")
    wait_ui(lambda: popup_window(s) is None, what="Escape to close the popup")
    check(s.clipboard() == window.text, "both: closing the popup keeps the clipboard")


def main():
    with Session(config={"outputMode": "popup", "shutterSound": False}) as s:
        s.start_app()
        window = TextWindow(s, LINES, x=400, y=320)
        popup_only(s, window)

        s.stop_app()
        s.write_config({"outputMode": "both", "shutterSound": False})
        s.start_app()
        both(s, window)
    print("capture output modes: all checks passed")


if __name__ == "__main__":
    main()
