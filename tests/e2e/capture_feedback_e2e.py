"""What the tray icon tells the user about a capture, watched on the screen.

A selection that holds no text: the log line "Quillet OCR: No text found", the icon's picture
changes and its tooltip (read off the screen) says "No text found"; after about two seconds
the picture is back to the resting one and a new hover shows the standard tooltip again. The
clipboard keeps what it held. A cancelled selection (Escape, or a click without a drag)
changes nothing at all. A successful copy flashes a picture of its own and restores too.
"""
import threading
import time

from harness import (wait_overlay, check, Failure, Session, TextWindow, app_windows, ocr_words, region_pixels,
                     save_screenshot, select_region, wait_clipboard, wait_ui,
                     wait_until, RECOGNITION_TIMEOUT)

NO_TEXT = "Quillet OCR: No text found"
MARKER = "nothing may replace this"



def start_capture(s):
    r = s.run_quillet("--capture")
    if r.returncode != 0:
        raise Failure(f"quillet --capture exited {r.returncode}: {r.stderr}")


class TrayIcon:
    def __init__(self, s):
        self.s = s
        self.rect = s.settled_tray_icon()
        # The resting picture once trayer has painted its panel behind the icon: the same
        # pixels in three samples in a row.
        seen = []

        def steady():
            seen.append(self.pixels())
            return len(seen) >= 3 and seen[-1] == seen[-2] == seen[-3]

        wait_ui(steady, what="the resting icon to be drawn")
        self.resting = seen[-1]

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
        wait_ui(lambda: self.tooltip_window() is None, what="the tooltip to hide")

    def wait_tooltip(self, words, give_up=lambda: False):
        """Waits until the tooltip on screen reads `words`, or until give_up() is true while a
        tooltip with other words is shown; returns its text and place."""
        seen = [("", None)]
        hovered = [time.monotonic()]

        def reads():
            rect = self.tooltip_window()
            if rect:
                seen[0] = (" ".join(t for t, _, _ in ocr_words(self.s, rect)), rect)
            elif time.monotonic() - hovered[0] > 1.5:
                self.hover()  # the motion was lost (a window was still closing): again
                hovered[0] = time.monotonic()
            return words in seen[0][0] or (seen[0][0] and give_up())

        try:
            wait_ui(reads, what="the tooltip")
        except Failure:
            shot = save_screenshot(self.s, "capture-tooltip-failure.png")
            print("screenshot of the failure:", shot)
            raise Failure(f"the tooltip reads {seen[0][0]!r}, not {words!r}") from None
        return seen[0]


def no_text(s, icon, watcher):
    icon.hover()
    tip, rect = icon.wait_tooltip("Left-click to capture text")
    check("Right-click for menu" in tip, f"at rest the tooltip reads the standard text ({tip!r})")
    icon.leave()

    s.set_clipboard(MARKER)
    wait_ui(lambda: s.clipboard() == MARKER, what="the marker on the clipboard")
    # The tooltip is read by hovering once the flash has begun; on a slow machine the hover
    # may come after the 2 s flash has already ended, and then the capture is made again.
    for attempt in range(3):
        errors = s.app_log().count(NO_TEXT)
        start_capture(s)
        select_region(s, 500, 500, 900, 800)  # the bare root window: nothing to read
        # The overlay must be gone first, or the motion onto the icon goes to it.
        wait_ui(lambda: not s.overlay_windows(), what="the overlay to close")
        mark = watcher.mark()
        icon.hover()
        wait_log_count(s, NO_TEXT, errors + 1)
        flashed = wait_ui(lambda: watcher.change_since(mark), what="the error picture")
        tip, rect = icon.wait_tooltip("No text found", give_up=lambda: watcher.restored_since(mark))
        if "No text found" in tip:
            break
        print(f"the flash was over before the tooltip showed ({tip!r}); once more")
        icon.leave()
    else:
        raise Failure("the tooltip never showed the error during the flash")
    check(True, "the log has the line " + repr(NO_TEXT))
    check(True, "the icon shows another picture during the error flash")
    check(True, f"the tooltip says the error ({tip!r})")
    x, y, w, h = icon.rect
    shot = save_screenshot(s, "capture-error-flash.png",
                           (rect[0] - 20, 0, x + w - rect[0] + 30, rect[1] + rect[3] + 20))
    print("screenshot:", shot)
    restored = wait_ui(lambda: watcher.restored_since(mark), what="the icon to be restored")
    print(f"the error picture was shown for {restored:.1f} s")
    check(True, "the icon's resting picture is back")
    icon.leave()
    icon.hover()
    tip, _ = icon.wait_tooltip("Left-click to capture text")
    check(True, f"the standard tooltip is back ({tip!r})")
    icon.leave()
    check(s.clipboard() == MARKER, "no text: the clipboard keeps what it held")
    return flashed


def cancelled(s, icon, watcher, error_picture):
    """A cancelled selection changes nothing. What it changed would show before the outcome of
    a capture made after it (recognitions run one after another and their outcomes come back
    in order): here the copy of a text window, whose flash is not the error's."""
    marker = TextWindow(s, ["Marker after a cancel"], x=1100, y=300, title="marker text")
    x, y, w, h = marker.rect
    for how in ("Escape", "a click without a drag"):
        s.set_clipboard(MARKER)
        wait_ui(lambda: s.clipboard() == MARKER, what="the marker on the clipboard")
        ocr_lines = s.app_log().count("Quillet OCR:")
        start_capture(s)
        wait_overlay(s)
        if how == "Escape":
            s.xdotool("key", "Escape")
        else:
            s.xdotool("mousemove", 700, 700)
            s.xdotool("click", 1)
        wait_ui(lambda: not s.overlay_windows(), what=how + " to end the selection")
        mark = watcher.mark()
        start_capture(s)
        select_region(s, x - 8, y - 8, x + w + 8, y + h + 8)
        wait_clipboard(s, marker.text)
        check(s.app_log().count("Quillet OCR:") == ocr_lines,
              f"a selection cancelled by {how} writes no log line")
        first = wait_ui(lambda: watcher.change_since(mark), what="the copied picture")
        check(first != error_picture,
              f"a selection cancelled by {how} leaves the icon as it was")
        wait_ui(lambda: watcher.restored_since(mark), what="the icon to be restored")
    marker.proc.terminate()


def copied(s, icon, watcher, error_picture):
    window = TextWindow(s, ["Copied notice check"], x=400, y=400)
    start_capture(s)
    x, y, w, h = window.rect
    select_region(s, x - 8, y - 8, x + w + 8, y + h + 8)
    wait_ui(lambda: not s.overlay_windows(), what="the overlay to close")
    mark = watcher.mark()
    wait_clipboard(s, window.text)
    shown = wait_ui(lambda: watcher.change_since(mark), what="the copied picture")
    check(shown != error_picture, "a copy flashes a picture other than the error's")
    wait_ui(lambda: watcher.restored_since(mark), what="the icon to be restored")
    check(True, "after the copied notice the resting picture is back")


def wait_log_count(s, line, count):
    wait_until(lambda: s.app_log().count(line) >= count, timeout=RECOGNITION_TIMEOUT,
               what=f"the log line {line!r}")


class PictureWatcher:
    """Samples the tray icon's pixels all the time, so that a short flash is never missed
    however slowly the test itself runs."""

    def __init__(self, icon):
        self.icon = icon
        self.samples = []  # (time, differs from the resting picture, pixels)
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while self.running:
            try:
                pixels = self.icon.pixels()
            except Exception:  # the X server is going away at the end
                return
            changed = pixels != self.icon.resting and not self._dimmed(pixels)
            self.samples.append((time.monotonic(), changed, pixels))
            time.sleep(0.02)

    def _dimmed(self, pixels):
        """The resting picture under the selection overlay, which darkens the whole screen
        (black at alpha 0.25): not a picture of the icon's own."""
        return len(pixels) == len(self.icon.resting) and all(
            abs(p - r * 0.75) <= 3 for p, r in zip(pixels, self.icon.resting))

    def stop(self):
        self.running = False
        self.thread.join(5)

    def mark(self):
        return len(self.samples)

    def _stable_changes(self, mark):
        """Samples since the mark that show a picture other than the resting one in two samples
        in a row: a window that is being mapped or exposed shows for a moment what was there
        before, which is no picture of the icon's."""
        samples = self.samples[mark:]
        for (t, changed, p), (_, next_changed, q) in zip(samples, samples[1:]):
            if changed and next_changed and p == q:
                yield t, p

    def change_since(self, mark):
        """The first picture other than the resting one seen since the mark, or None."""
        return next((p for _, p in self._stable_changes(mark)), None)

    def restored_since(self, mark):
        """How long a change since the mark lasted, once the resting picture is back."""
        first = next(self._stable_changes(mark), None)
        if first is None:
            return None
        return next((t - first[0] for t, changed, _ in self.samples[mark:]
                     if t > first[0] and not changed), None)


def main():
    config = {"outputMode": "clipboard", "showNotification": True, "shutterSound": False}
    with Session(tray=True, config=config) as s:
        s.start_app()
        icon = TrayIcon(s)
        watcher = PictureWatcher(icon)
        try:
            error_picture = no_text(s, icon, watcher)
            cancelled(s, icon, watcher, error_picture)
            copied(s, icon, watcher, error_picture)
        finally:
            watcher.stop()
        check(s.app.poll() is None, "the program is still running")
    print("capture feedback: all checks passed")


if __name__ == "__main__":
    main()
