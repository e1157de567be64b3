"""Capture on a headless sway with two outputs: `quillet --capture` and the compositor's key
binding each bring up a full-screen overlay on every output, a drag on either output puts the
text under it on the clipboard (read back with wl-paste), and the overlays are gone after;
Escape cancels; a click on the tray icon (through a test StatusNotifierWatcher) captures too,
and its icon shows the checkmark once sway has confirmed the clipboard.
With the result window on, it opens under the selection on that output and Escape closes it, as
does a click in another window, and a click in it does not.
With the second output scaled (2, then 1.5) beside the first at 1, the frozen picture on it is
its screen exactly, pixel for pixel (dimmed), the text under a drag there is read, and the
result window opens under the selection."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from sway_session import CAPTURE_KEYS, OUTPUT_SIZE, OUTPUTS, SwaySession  # noqa: E402
from harness import check, wait_until, RECOGNITION_TIMEOUT, UI_TIMEOUT  # noqa: E402

OVERLAY = "^Quillet selection"
POPUP = "^Quillet \u2014 Recognized Text"
LEFT_LINES = ["Invoice total due Friday"]
RIGHT_LINES = ["Quarterly figures arrive late"]


def overlays(s):
    found = s.windows(OVERLAY)
    return found if len(found) == len(OUTPUTS) else None


def output_pixels(s, output):
    """The output's picture in its own pixels: (width, height, RGB bytes)."""
    path = s.screenshot(os.path.join(s.tmp, f"probe-{output}.ppm"), output)
    with open(path, "rb") as f:
        data = f.read()
    header = data.split(b"\n", 3)
    width, height = map(int, header[1].split())
    offset = len(b"\n".join(header[:3])) + 1
    return width, height, data[offset:]


def dimmed(s, output, x, y):
    """The pixel at output-local (x, y) of `output`."""
    width, _, data = output_pixels(s, output)
    r, g, b = data[3 * (y * width + x): 3 * (y * width + x) + 3]
    return r, g, b


def wait_overlays(s, what, started):
    found = wait_until(lambda: overlays(s), timeout=UI_TIMEOUT, what=f"{what}: an overlay per output")
    by_output = {w["output"]: w for w in found}
    check(sorted(by_output) == sorted(name for name, _ in OUTPUTS),
          f"{what}: one overlay on each output ({sorted(by_output)})")
    layout = {o["name"]: o["rect"] for o in s.outputs()}
    for name, _ in OUTPUTS:
        rect = by_output[name]["rect"]
        check(by_output[name]["fullscreen"] == 1 and rect == layout[name],
              f"{what}: the overlay on {name} is full screen there ({rect})")
    # The background is (64, 64, 64); dimmed by a quarter of black it is 48.
    wait_until(lambda: all(max(dimmed(s, name, 5, 5)) < 60 for name, _ in OUTPUTS),
               timeout=UI_TIMEOUT, what=f"{what}: both outputs dimmed")
    print(f"measure: {what}: overlays dimmed on both outputs {time.monotonic() - started:.3f} s"
          " after the request", flush=True)


def write_settings(s, output_mode):
    path = os.path.join(s.env["XDG_CONFIG_HOME"], "quillet", "quillet.conf")
    with open(path, "w") as f:
        f.write(f"[General]\noutputMode={output_mode}\nshutterSound=false\n")
    s.user.own(path)


def selection_around(rect):
    """A drag rectangle around a window, of even width so that its middle is a whole pixel."""
    left, top = rect["x"] - 6, rect["y"] - 6
    right, bottom = rect["x"] + rect["width"] + 6, rect["y"] + rect["height"] + 6
    return left, top, right + (right - left) % 2, bottom


def capture(s, trigger, selection, expected, what, while_up=None):
    marker = "before " + what
    s.set_clipboard(marker)
    wait_until(lambda: s.clipboard() == marker, timeout=UI_TIMEOUT, what="the marker on the clipboard")
    started = time.monotonic()
    trigger()
    wait_overlays(s, what, started)
    if while_up:
        while_up()
    s.drag(*selection)
    text = wait_until(lambda: (lambda t: t if t not in (None, marker) else None)(s.clipboard()),
                      timeout=RECOGNITION_TIMEOUT, what=f"{what}: the text on the clipboard")
    check(text.strip() == expected, f"{what}: the clipboard holds {text!r}")
    wait_until(lambda: not s.windows(OVERLAY), timeout=UI_TIMEOUT, what=f"{what}: overlays gone")
    print(f"ok: {what}: no overlay left", flush=True)


def main():
    with SwaySession() as s:
        write_settings(s, "clipboard")
        s.start_tray_watcher()
        s.show_text_window(LEFT_LINES, 200, 300, title="e2e text left")
        s.show_text_window(RIGHT_LINES, OUTPUTS[1][1] + 300, 250, title="e2e text right")
        left = s.windows("^e2e text left$")[0]["rect"]
        right = s.windows("^e2e text right$")[0]["rect"]
        check(right["x"] >= OUTPUTS[1][1], f"the second text window is on the second output ({right})")

        def by_command():
            if s.app is None:
                s.start_app("--capture")
            else:
                s.run_quillet("--capture")

        capture(s, by_command, selection_around(left), " ".join(LEFT_LINES),
                "quillet --capture, drag on the first output")

        def by_binding():
            s.press_keys(*CAPTURE_KEYS)

        capture(s, by_binding, selection_around(right), " ".join(RIGHT_LINES),
                "the sway binding, drag on the second output")
        # Escape reaches the focused overlay without any grab and cancels on every output;
        # the next request opens a fresh selection that works.
        by_binding()
        wait_overlays(s, "a capture cancelled with Escape", time.monotonic())
        s.press_keys("Escape")
        wait_until(lambda: not s.windows(OVERLAY), timeout=UI_TIMEOUT,
                   what="Escape to close the overlays")
        check(True, "Escape closed the overlays on both outputs")
        capture(s, by_command, selection_around(left), " ".join(LEFT_LINES),
                "quillet --capture after a cancel")

        items = wait_until(s.tray_items, timeout=UI_TIMEOUT, what="the tray icon")
        check(len(items) == 1, f"one tray icon registered ({items})")

        def by_tray():
            s.click_tray(*items[0])

        icons, stop = s.watch_tray_icon(*items[0])
        capture(s, by_tray, selection_around(left), " ".join(LEFT_LINES),
                "a tray click, drag on the first output")
        # The checkmark comes only once sway has confirmed the clipboard to Quillet.
        copied = "io.github.quillet.Quillet-checkmark.circle.fill-symbolic"
        wait_until(lambda: copied in icons, timeout=UI_TIMEOUT, what="the copied checkmark")
        stop.set()
        check("io.github.quillet.Quillet-exclamationmark.triangle-symbolic" not in icons,
              f"the tray icon showed the checkmark and no error ({icons})")
        log = s.app_log()
        check("grabbing the mouse" not in log, "no pointer-grab complaints in the log")
        check("did not take the text" not in log, "sway confirmed the clipboard every time")

        # A turned or flipped output hands over its buffer turned against the layout: the
        # picture must be turned back, or the text under the drag is not what is read.
        for transform in ("90", "270", "flipped-90", "flipped-180"):
            s.swaymsg(f"output {OUTPUTS[1][0]} transform {transform}")
            wait_until(lambda: next(o for o in s.outputs() if o["name"] == OUTPUTS[1][0])
                       ["transform"] == transform, timeout=UI_TIMEOUT,
                       what=f"the second output turned {transform}")
            s.swaymsg(f'[title="^e2e text right$"] move absolute position {OUTPUTS[1][1] + 100} 400')
            wait_until(lambda: s.windows("^e2e text right$")[0]["rect"]["y"] == 400,
                       timeout=UI_TIMEOUT, what="the text window in place")
            turned = s.windows("^e2e text right$")[0]["rect"]
            capture(s, by_command, selection_around(turned), " ".join(RIGHT_LINES),
                    f"the second output turned {transform}")
        s.swaymsg(f"output {OUTPUTS[1][0]} transform normal")
        s.swaymsg(f'[title="^e2e text right$"] move absolute position {OUTPUTS[1][1] + 300} 250')
        wait_until(lambda: s.windows("^e2e text right$")[0]["rect"]["y"] == 250,
                   timeout=UI_TIMEOUT, what="the text window back in place")

        # Clipboard and result window: the window opens under the selection, on its output.
        s.stop_app()
        write_settings(s, "both")
        selection = selection_around(right)
        capture(s, by_command, selection, " ".join(RIGHT_LINES),
                "the result window on the second output")
        wait_until(lambda: s.windows(POPUP), timeout=RECOGNITION_TIMEOUT, what="the result window")
        left_edge, _, right_edge, bottom = selection
        wanted = ((left_edge + right_edge) // 2, bottom + 8)
        wait_until(lambda: (lambda r: (r["x"], r["y"]) == wanted)(s.windows(POPUP)[0]["rect"]),
                   timeout=UI_TIMEOUT, what=f"the result window at {wanted}")
        popup = s.windows(POPUP)[0]
        check(popup["output"] == OUTPUTS[1][0],
              f"the result window is under the selection on {popup['output']} ({popup['rect']})")
        wait_until(lambda: s.windows(POPUP)[0]["focused"], timeout=UI_TIMEOUT,
                   what="the result window to have the keyboard")
        s.press_keys("Escape")
        wait_until(lambda: not s.windows(POPUP), timeout=UI_TIMEOUT,
                   what="Escape to close the result window")
        print("ok: Escape closes the result window", flush=True)
        click_closes_popup(s, by_command, selection_around(left), right)

        # HiDPI beside a first output at scale 1: the second one at 2, then at 1.5.
        for scale in (2.0, 1.5):
            scaled_capture(s, by_command, scale)


def click_closes_popup(s, by_command, selection, elsewhere):
    """A click in the result window (its Copy button) leaves it open; a click in another
    window, which takes the keyboard focus from it, closes it."""
    what = "the result window and clicks"
    capture(s, by_command, selection, " ".join(LEFT_LINES), what)
    wait_until(lambda: s.windows(POPUP), timeout=RECOGNITION_TIMEOUT, what="the result window")
    # Where it is placed under the selection: a click before it got there could miss it.
    left_edge, _, right_edge, bottom = selection
    wanted = ((left_edge + right_edge) // 2, bottom + 8)
    wait_until(lambda: (lambda r: (r["x"], r["y"]) == wanted)(s.windows(POPUP)[0]["rect"]),
               timeout=UI_TIMEOUT, what=f"{what}: the result window at {wanted}")
    wait_until(lambda: s.windows(POPUP)[0]["focused"], timeout=UI_TIMEOUT,
               what=f"{what}: the result window to have the keyboard")
    popup = s.windows(POPUP)[0]["rect"]
    marker = "before the Copy button"
    s.set_clipboard(marker)
    wait_until(lambda: s.clipboard() == marker, timeout=UI_TIMEOUT, what="the marker on the clipboard")
    # The Copy button: 90 x 28, 10 points from the window's right edge and 8 above its bottom.
    s.click(popup["x"] + popup["width"] - 10 - 45, popup["y"] + popup["height"] - 8 - 14)
    wait_until(lambda: s.clipboard() == " ".join(LEFT_LINES), timeout=UI_TIMEOUT,
               what=f"{what}: the Copy button to put the text on the clipboard")
    found = s.windows(POPUP)
    check(len(found) == 1 and found[0]["focused"],
          f"{what}: a click in the result window leaves it open ({found})")
    s.click(elsewhere["x"] + elsewhere["width"] // 2, elsewhere["y"] + elsewhere["height"] // 2)
    wait_until(lambda: not s.windows(POPUP), timeout=UI_TIMEOUT,
               what=f"{what}: a click in another window to close the result window")
    check("cannot watch clicks" not in s.app_log(), f"{what}: no complaint about watching clicks")
    print(f"ok: {what}: a click in another window closes the result window", flush=True)


def frozen_like_the_screen(before, overlay, box, what):
    """Every pixel of `box` (x, y, width, height in output pixels) on the overlay is the
    screen's pixel dimmed by a quarter of black: the frozen picture is drawn at the output's
    own resolution, in place, neither blurred nor shifted."""
    width, _, a = before
    _, _, b = overlay
    x0, y0, w, h = box
    worst = 0
    for y in range(y0, y0 + h):
        row = 3 * (y * width + x0)
        for i in range(row, row + 3 * w):
            worst = max(worst, abs(a[i] * 3 / 4 - b[i]))
    check(worst <= 2, f"{what}: the overlay shows the screen dimmed, pixel for pixel "
          f"(largest difference {worst:.1f})")


def scaled_capture(s, by_command, scale):
    name, x = OUTPUTS[1]
    s.swaymsg(f"output {name} scale {scale}")
    wait_until(lambda: next(o for o in s.outputs() if o["name"] == name)["scale"] == scale,
               timeout=UI_TIMEOUT, what=f"{name} at scale {scale}")
    # High on the output, so that the result window fits under the selection.
    s.swaymsg(f'[title="^e2e text right$"] move absolute position {x + 60} 30')
    wait_until(lambda: s.windows("^e2e text right$")[0]["rect"]["y"] == 30,
               timeout=UI_TIMEOUT, what="the text window in place")
    rect = s.windows("^e2e text right$")[0]["rect"]
    what = f"the second output at scale {scale}"
    check(s.windows("^e2e text right$")[0]["output"] == name, f"{what}: the text window is on it")
    before = output_pixels(s, name)
    check(before[0] == OUTPUT_SIZE[0], f"{what}: its picture is {before[0]} pixels wide")
    # The text window and its surroundings, in the output's pixels.
    box = (int((rect["x"] - 20 - x) * scale), int((rect["y"] - 20) * scale),
           int((rect["width"] + 40) * scale), int((rect["height"] + 40) * scale))
    selection = selection_around(rect)
    capture(s, by_command, selection, " ".join(RIGHT_LINES), what,
            while_up=lambda: frozen_like_the_screen(before, output_pixels(s, name), box, what))
    popup_under(s, selection, name, what)
    # Text on the first output, at scale 1, reads as before.
    selection = selection_around(s.windows("^e2e text left$")[0]["rect"])
    what = f"the first output beside one at scale {scale}"
    capture(s, by_command, selection, " ".join(LEFT_LINES), what)
    popup_under(s, selection, OUTPUTS[0][0], what)


def popup_under(s, selection, output, what):
    """The result window opens under the middle of the selection on `output`; Escape closes it."""
    wait_until(lambda: s.windows(POPUP), timeout=RECOGNITION_TIMEOUT, what="the result window")
    left_edge, _, right_edge, bottom = selection
    wanted = ((left_edge + right_edge) // 2, bottom + 8)
    wait_until(lambda: (lambda r: (r["x"], r["y"]) == wanted)(s.windows(POPUP)[0]["rect"]),
               timeout=UI_TIMEOUT, what=f"{what}: the result window at {wanted}")
    check(s.windows(POPUP)[0]["output"] == output, f"{what}: the result window is on {output}")
    wait_until(lambda: s.windows(POPUP)[0]["focused"], timeout=UI_TIMEOUT,
               what="the result window to have the keyboard")
    s.press_keys("Escape")
    wait_until(lambda: not s.windows(POPUP), timeout=UI_TIMEOUT,
               what="Escape to close the result window")


if __name__ == "__main__":
    main()
