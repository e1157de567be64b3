"""What the tray icon tells the user about a capture, watched on the screen.

A selection that holds no text: the log line "Quillet OCR: No text found", the icon's picture
changes and its tooltip (read off the screen) says "No text found"; after about two seconds
the picture is back to the resting one and a new hover shows the standard tooltip again. The
clipboard keeps what it held. A cancelled selection (Escape, or a click without a drag)
changes nothing at all. A successful copy flashes a picture of its own and restores too.
"""
import time

from harness import (Failure, Session, TextWindow, app_windows, ocr_words, region_pixels,
                     save_screenshot, select_region, settled_tray_icon, wait_clipboard, wait_log,
                     wait_until)

NO_TEXT = "Quillet OCR: No text found"
MARKER = "nothing may replace this"


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("ok:", message, flush=True)


def start_capture(s):
    r = s.run_quillet("--capture")
    if r.returncode != 0:
        raise Failure(f"quillet --capture exited {r.returncode}: {r.stderr}")


class TrayIcon:
    def __init__(self, s):
        self.s = s
        self.rect = settled_tray_icon(s)
        time.sleep(0.3)  # trayer paints its panel behind the icon
        self.resting = self.pixels()

    def pixels(self):
        return region_pixels(self.s, self.rect)

    def centre(self):
        x, y, w, h = self.rect
        return x + w // 2, y + h // 2

    def tooltip_window(self):
        """A small window of Quillet's just below the icon: its tooltip."""
        for _, (x, y, w, h) in app_windows(self.s):
            if (x, y, w, h) != self.rect and h < 60 and y >= self.rect[1] + self.rect[3] - 4:
                return x, y, w, h
        return None

    def hover(self):
        """Puts the pointer on the icon (two moves: Qt wants motion inside it)."""
        x, y = self.centre()
        self.s.xdotool("mousemove", x - 2, y)
        self.s.xdotool("mousemove", x, y)

    def leave(self):
        self.s.xdotool("mousemove", 900, 900)
        wait_until(lambda: self.tooltip_window() is None, what="the tooltip to hide")

    def wait_tooltip(self, words):
        """Waits until the tooltip on screen reads `words`; returns its text and place."""
        seen = [("", None)]
        hovered = [time.monotonic()]

        def reads():
            rect = self.tooltip_window()
            if rect:
                seen[0] = (" ".join(t for t, _, _ in ocr_words(self.s, rect)), rect)
            elif time.monotonic() - hovered[0] > 1.5:
                self.hover()  # the motion was lost (a window was still closing): again
                hovered[0] = time.monotonic()
            return words in seen[0][0]

        try:
            wait_until(reads, what="the tooltip")
        except Failure:
            shot = save_screenshot(self.s, "capture-tooltip-failure.png")
            print("screenshot of the failure:", shot)
            raise Failure(f"the tooltip reads {seen[0][0]!r}, not {words!r}") from None
        return seen[0]


def no_text(s, icon):
    icon.hover()
    tip, rect = icon.wait_tooltip("Left-click to capture text")
    check("Right-click for menu" in tip,
          f"at rest the tooltip reads the standard text ({tip!r})")
    icon.leave()

    s.set_clipboard(MARKER)
    wait_until(lambda: s.clipboard() == MARKER, what="the marker on the clipboard")
    start_capture(s)
    select_region(s, 500, 500, 900, 800)  # the bare root window: nothing to read
    # Onto the icon at once, so that the tooltip shows during the flash; the overlay must be
    # gone first, or the motion goes to it.
    wait_until(lambda: not s.overlay_windows(), what="the overlay to close")
    icon.hover()
    wait_log(s, NO_TEXT)
    logged = time.monotonic()
    check(True, "the log has the line " + repr(NO_TEXT))
    flashed = icon.pixels()
    check(flashed != icon.resting, "the icon shows another picture during the error flash")
    tip, rect = icon.wait_tooltip("No text found")
    check(True, f"the tooltip says the error ({tip!r})")
    x, y, w, h = icon.rect
    shot = save_screenshot(s, "capture-error-flash.png",
                           (rect[0] - 20, 0, x + w - rect[0] + 30, rect[1] + rect[3] + 20))
    print("screenshot:", shot)
    wait_until(lambda: icon.pixels() == icon.resting, what="the icon to be restored")
    print(f"the error picture went away {time.monotonic() - logged:.1f} s after the log line")
    check(True, "the icon's resting picture is back")
    icon.leave()
    icon.hover()
    tip, _ = icon.wait_tooltip("Left-click to capture text")
    check(True, f"the standard tooltip is back ({tip!r})")
    icon.leave()
    check(s.clipboard() == MARKER, "no text: the clipboard keeps what it held")
    return flashed


def cancelled(s, icon):
    ocr_lines = s.app_log().count("Quillet OCR:")
    start_capture(s)
    wait_until(s.overlay_windows, what="the overlay")
    s.xdotool("key", "Escape")
    wait_until(lambda: not s.overlay_windows(), what="Escape to end the selection")
    start_capture(s)
    wait_until(s.overlay_windows, what="the overlay")
    time.sleep(0.2)
    s.xdotool("mousemove", 700, 700)
    s.xdotool("click", 1)
    wait_until(lambda: not s.overlay_windows(), what="a click without a drag to cancel")
    time.sleep(0.5)  # a flash or a delivery would have shown by now
    check(icon.pixels() == icon.resting, "a cancelled selection leaves the icon as it was")
    check(s.clipboard() == MARKER, "a cancelled selection leaves the clipboard as it was")
    check(s.app_log().count("Quillet OCR:") == ocr_lines,
          "a cancelled selection writes no log line")


def copied(s, icon, error_picture):
    window = TextWindow(s, ["Copied notice check"], x=400, y=400)
    start_capture(s)
    x, y, w, h = window.rect
    select_region(s, x - 8, y - 8, x + w + 8, y + h + 8)
    wait_clipboard(s, window.text)
    shown = wait_until(lambda: (lambda p: p if p != icon.resting else None)(icon.pixels()),
                       what="the copied picture")
    check(shown != error_picture, "a copy flashes a picture other than the error's")
    wait_until(lambda: icon.pixels() == icon.resting, what="the icon to be restored")
    check(True, "after the copied notice the resting picture is back")


def main():
    config = {"outputMode": "clipboard", "showNotification": True, "shutterSound": False}
    with Session(tray=True, config=config) as s:
        s.start_app()
        icon = TrayIcon(s)
        error_picture = no_text(s, icon)
        cancelled(s, icon)
        copied(s, icon, error_picture)
        check(s.app.poll() is None, "the program is still running")
    print("capture feedback: all checks passed")


if __name__ == "__main__":
    main()
