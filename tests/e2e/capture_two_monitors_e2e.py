"""Two monitors side by side (one X screen split by RandR): the overlay covers both, and a
selection that crosses the boundary reads the text on the second monitor, whichever side the
drag starts on; a popup for it opens on the second monitor, under the selection."""
from harness import (check, Failure, Session, TextWindow, popup_window, select_region, wait_clipboard,
                     wait_ui, wait_until, RECOGNITION_TIMEOUT)

WIDTH = 1920
LINES = ["Text on the second monitor", "read across the boundary"]



def capture(s, x1, y1, x2, y2, what):
    marker = "before " + what
    s.set_clipboard(marker)
    wait_ui(lambda: s.clipboard() == marker, what="the marker on the clipboard")
    r = s.run_quillet("--capture")
    if r.returncode != 0:
        raise Failure(f"quillet --capture exited {r.returncode}: {r.stderr}")
    overlays = wait_ui(lambda: s.overlay_windows() if len(s.overlay_windows()) == 2 else None,
                          what="an overlay on each monitor")
    xs = sorted(s.geometry(w)[0] for w in overlays)
    check(xs == [0, WIDTH], f"{what}: one overlay per monitor, at x {xs}")
    select_region(s, x1, y1, x2, y2)


def main():
    with Session(screens=((WIDTH, 1080), (WIDTH, 1080)),
                 config={"outputMode": "both", "shutterSound": False}) as s:
        s.start_app()
        # Most of the selection lies on the second monitor, so the grab is from that one.
        window = TextWindow(s, LINES, x=WIDTH + 30, y=400)
        x, y, w, h = window.rect
        check(x >= WIDTH, f"the text window is on the second monitor ({window.rect})")

        # The selection's width is even, so its middle is a whole pixel.
        left, top, bottom = WIDTH - 80, y - 15, y + h + 15
        right = x + w + 40 + (x + w + 40 - left) % 2
        capture(s, left, top, right, bottom, "a drag from the first monitor")
        wait_clipboard(s, window.text)
        check(True, "a drag from the first monitor into the second reads the text")
        popup = wait_until(lambda: popup_window(s), timeout=RECOGNITION_TIMEOUT, what="the popup")
        px, py, _, _ = s.geometry(popup)
        check((px, py) == ((left + right) // 2, bottom + 8),
              f"the popup is under the selection on the second monitor ({px}, {py})")
        s.xdotool("key", "Escape")
        wait_ui(lambda: popup_window(s) is None, what="Escape to close the popup")

        capture(s, right, bottom, left, top, "a drag back into the first monitor")
        wait_clipboard(s, window.text)
        check(True, "a drag from the second monitor back into the first reads the text")
        wait_until(lambda: popup_window(s), timeout=RECOGNITION_TIMEOUT, what="the popup")
        s.xdotool("key", "Escape")
        wait_ui(lambda: popup_window(s) is None, what="Escape to close the popup")
    print("capture across two monitors: all checks passed")


if __name__ == "__main__":
    main()
