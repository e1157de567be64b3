"""Capture on a real headless gnome-shell, where the screen pictures come from the desktop
portal (xdg-desktop-portal with its GNOME backend) and mutter keeps a selection only from the
client with the keyboard focus.

- Allowed: the first `quillet --capture` makes GNOME ask "Allow Applications to Take
  Screenshots?"; a click on Allow stores the answer, and the selection then opens by itself
  on the portal's picture of both monitors, an overlay full screen on each, one focused, both
  dimmed; a drag over a text window on either monitor leaves its text on the clipboard once
  the overlays have closed (read with wl-paste). A later capture asks nothing; so does a
  click on the tray icon (through a test StatusNotifierWatcher), whose icon shows the
  checkmark once mutter has confirmed the clipboard; the portal's picture files are gone;
  Escape cancels a capture on both monitors and leaves the clipboard alone.
- Refused: the program answers while the question is open; a click on Deny gives the
  refusal's message at once (in the log and the tray icon) and opens no selection; with the
  refusal stored, a later capture is refused at once without a question; once the permission
  is given in the privacy settings, the next click on the tray icon captures, with the text on
  the clipboard and in the result window, which Escape closes, and so does a click in
  another window after the next capture.
- Shortcut: with the permission stored beforehand, the settings' button "Add Super+Shift+T to
  GNOME" (found on the screen by its words and clicked) adds a custom shortcut to GNOME's
  keyboard settings that runs this program; gnome-settings-daemon takes the keys for it, and
  Super+Shift+T brings up the overlays without a question and reads the text under a drag."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from gnome_session import (KEY_ESCAPE, KEY_SHIFT, KEY_SUPER, MONITORS, SKIP,  # noqa: E402
                           GnomeSession, unavailable)
from harness import (Failure, check, run_checks, wait_until, RECOGNITION_TIMEOUT,  # noqa: E402
                     UI_TIMEOUT)

OVERLAY = "^Quillet selection"
LEFT_LINES = ["Invoice total due Friday"]
RIGHT_LINES = ["Quarterly figures arrive late"]
QUESTION = "the portal's question"
REFUSED = "Quillet: screenshots were refused"
IDLE = "io.github.quillet.Quillet-tray-symbolic"
COPIED = "io.github.quillet.Quillet-checkmark.circle.fill-symbolic"
ERROR = "io.github.quillet.Quillet-exclamationmark.triangle-symbolic"
PERMISSION_NEEDED = "io.github.quillet.Quillet-lock.shield-symbolic"
SETTINGS = "^Quillet Settings"
POPUP = "^Quillet \u2014 Recognized Text"
GNOME_BINDING = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/quillet/"
# A spot of the desktop's background on each monitor that no window of the test covers.
BACKGROUND_SPOTS = ((100, 650), (MONITORS[0][0] + 100, 650))


def start(s, **settings):
    """The settings, a text window on each monitor and the background's colour there; the
    texts and their windows' rectangles by side."""
    s.write_settings(shutterSound="false", **settings)
    s.show_text_window(LEFT_LINES, 200, 300, title="e2e text left")
    s.show_text_window(RIGHT_LINES, MONITORS[0][0] + 300, 250, title="e2e text right")
    texts = {}
    for side, lines in (("left", LEFT_LINES), ("right", RIGHT_LINES)):
        window = s.windows(f"^e2e text {side}$")[0]
        check(window["monitor"] == (side == "right"),
              f"the {side} text window is on monitor {window['monitor']}")
        texts[side] = (" ".join(lines), window["rect"])
    return texts, background(s)


def background(s):
    picture = s.screenshot("before")
    return [s.pixel(picture, *spot) for spot in BACKGROUND_SPOTS]


def question_buttons(s):
    buttons = {b["label"]: b for b in s.call("dialogButtons")}
    return buttons if {"Allow", "Deny"} <= set(buttons) else None


def answer_question(s, label):
    buttons = wait_until(lambda: question_buttons(s), timeout=UI_TIMEOUT, what=QUESTION)
    b = buttons[label]
    s.click(round(b["x"] + b["width"] / 2), round(b["y"] + b["height"] / 2))
    wait_until(lambda: not question_buttons(s), timeout=UI_TIMEOUT, what=f"{QUESTION} to close")


def focused(s, title):
    found = s.windows(title)
    return found if found and found[0]["focused"] else None


def wait_overlays(s, what, background, started=None):
    """An overlay full screen on each monitor, one of them focused, and both monitors dimmed.
    mutter makes a window full screen on its output a moment after it maps: the layout is
    waited for, and the last one seen is in the message when it does not come."""
    monitors = s.monitors()
    seen = []

    def in_place():
        found = s.windows(OVERLAY)
        seen[:] = [(w["monitor"], w["rect"], w["fullscreen"], w["focused"]) for w in found]
        return (sorted((w["monitor"], w["rect"] == monitors[w["monitor"]] and w["fullscreen"])
                       for w in found) == [(i, True) for i in range(len(monitors))]
                and any(w["focused"] for w in found))

    try:
        wait_until(in_place, timeout=UI_TIMEOUT, what="overlays")
    except Failure:
        raise Failure(f"{what}: no full-screen overlay on each monitor with one focused "
                      f"(monitors {monitors}, overlays seen last {seen})")
    check(True, f"{what}: an overlay full screen on each monitor, one focused")

    def dimmed():
        picture = s.screenshot("probe")
        now = [s.pixel(picture, *spot) for spot in BACKGROUND_SPOTS]
        return all(n <= 0.85 * b + 2 for spot, was in zip(now, background)
                   for n, b in zip(spot, was)) and now

    now = wait_until(dimmed, timeout=UI_TIMEOUT, what=f"{what}: both monitors dimmed")
    check(True, f"{what}: both monitors are dimmed under the overlays ({background} -> {now})")
    if started is not None:
        print(f"measure: {what}: both monitors dimmed {time.monotonic() - started:.3f} s after"
              " the request", flush=True)


def selection_around(rect):
    left, top = rect["x"] - 8, rect["y"] - 8
    return left, top, rect["x"] + rect["width"] + 8, rect["y"] + rect["height"] + 8


def capture(s, target, what, background, marker, started=None, close_popup=None):
    """A drag around the text window `target` (its text and rectangle) on the overlays that
    come up, and its text in place of `marker` on the clipboard after. Nothing may read the
    clipboard while the overlays or the result window are up: wl-paste takes the focus for
    it on GNOME, the selection ends when the program loses the focus and so does the result
    window. With `close_popup`, the result window opens with the focus and the function
    (given the window) closes it before the clipboard is read."""
    expected, rect = target
    wait_overlays(s, what, background, started)
    s.drag(*selection_around(rect))
    # mutter keeps a selection only from the focused client: the text is read back after the
    # overlay, which had the focus when the text was set, is gone.
    wait_until(lambda: not s.windows(OVERLAY), timeout=RECOGNITION_TIMEOUT,
               what=f"{what}: the overlays to close")
    if close_popup:
        # mutter gives the result window the focus only after the text went to the clipboard
        # from the overlay. (Where it opens is mutter's choice: a Wayland client cannot place
        # a window of its own.)
        popup = wait_until(lambda: focused(s, POPUP), timeout=RECOGNITION_TIMEOUT,
                           what=f"{what}: the result window focused")[0]
        check(True, f"{what}: the result window opened with the focus")
        close_popup(popup)
        wait_until(lambda: not s.windows(POPUP), timeout=UI_TIMEOUT,
                   what=f"{what}: the result window to close")
    text = wait_until(lambda: (lambda t: t if t and t != marker else None)(s.clipboard()),
                      timeout=RECOGNITION_TIMEOUT, what=f"{what}: the text on the clipboard")
    check(text.strip() == expected, f"{what}: the clipboard holds {text!r}")


def set_marker(s, marker):
    s.set_clipboard(marker)
    wait_until(lambda: s.clipboard() == marker, timeout=UI_TIMEOUT,
               what="the marker on the clipboard")
    return marker


def allowed():
    with GnomeSession() as s:
        s.start_tray_watcher()
        texts, background = start(s, outputMode="clipboard")
        marker = set_marker(s, "before the question")
        check(s.screenshot_permission() is None, "nothing is stored for screenshots yet")
        s.start_app("--capture")
        wait_until(lambda: question_buttons(s), timeout=UI_TIMEOUT, what=QUESTION)
        check(not s.windows(OVERLAY), "no selection while the question is open")
        answer_question(s, "Allow")
        wait_until(lambda: s.screenshot_permission() == "yes", timeout=UI_TIMEOUT,
                   what="the answer in the permission store")
        check(True, "the answer is stored as 'yes'")
        capture(s, texts["left"], "the capture after Allow, on the first monitor", background,
                marker)

        marker = set_marker(s, "before the second capture")
        started = time.monotonic()
        r = s.run_quillet("--capture")
        if r.returncode != 0:
            raise Failure(f"quillet --capture exited {r.returncode}: {r.stderr}")
        capture(s, texts["right"], "a later quillet --capture, on the second monitor",
                background, marker, started)
        check(not question_buttons(s), "a later capture asks nothing")

        # A click on the tray icon captures too, and the icon shows the checkmark only once
        # mutter has confirmed the clipboard to the program.
        items = wait_until(s.tray_items, timeout=UI_TIMEOUT, what="the tray icon")
        # The checkmark of the capture before has gone first.
        wait_until(lambda: s.tray_icon_name(*items[0]) == IDLE, timeout=UI_TIMEOUT,
                   what="the tray icon at rest")
        icons, stop = s.watch_tray_icon(*items[0])
        marker = set_marker(s, "before a tray click")
        started = time.monotonic()
        s.click_tray(*items[0])
        capture(s, texts["left"], "a tray click", background, marker, started)
        wait_until(lambda: COPIED in icons, timeout=UI_TIMEOUT, what="the copied checkmark")
        stop.set()
        check(ERROR not in icons, f"the tray icon showed the checkmark and no error ({icons})")

        # The portal saved each picture into the user's home folder for the program alone.
        left = [os.path.join(d, f) for d, _, files in os.walk(s.env["HOME"]) for f in files
                if f.lower().endswith(".png")]
        check(not left, f"no portal picture is left in the home folder ({left})")

        set_marker(s, "before a cancel")
        s.run_quillet("--capture")
        wait_overlays(s, "a capture cancelled with Escape", background)
        s.press_key(KEY_ESCAPE)
        wait_until(lambda: not s.windows(OVERLAY), timeout=UI_TIMEOUT,
                   what="Escape to close the overlays")
        check(s.clipboard() == "before a cancel",
              "Escape closed the overlays on both monitors and left the clipboard")

        log = s.app_log()
        for fault, what in (("did not take the text", "mutter took the text every time"),
                            ("desktop portal", "the portal answered every request")):
            check(fault not in log, what if fault not in log else f"{what}: {log}")


def overlap(a, b):
    return (a["x"] < b["x"] + b["width"] and b["x"] < a["x"] + a["width"]
            and a["y"] < b["y"] + b["height"] and b["y"] < a["y"] + a["height"])


def refused():
    with GnomeSession() as s:
        s.start_tray_watcher()
        texts, background = start(s)  # the result window too, as the settings have it at first
        s.start_app("--capture")
        wait_until(lambda: question_buttons(s), timeout=UI_TIMEOUT, what=QUESTION)
        # The program is not held up by the open question.
        r = s.run_quillet("--settings")
        if r.returncode != 0:
            raise Failure(f"quillet --settings exited {r.returncode}: {r.stderr}")
        settings = wait_until(lambda: s.windows(SETTINGS), timeout=UI_TIMEOUT,
                              what="the settings window while the question is open")
        check(True, "the settings open while the question is open")
        items = wait_until(s.tray_items, timeout=UI_TIMEOUT, what="the tray icon")
        icons, stop = s.watch_tray_icon(*items[0])
        answer_question(s, "Deny")
        wait_until(lambda: REFUSED in s.app_log(), timeout=UI_TIMEOUT, what="the refusal's message")
        check(s.screenshot_permission() == "no", "the refusal is stored as 'no'")
        wait_until(lambda: PERMISSION_NEEDED in icons, timeout=UI_TIMEOUT,
                   what="the tray icon to show that the permission is needed")
        check(not s.windows(OVERLAY),
              "a refusal says so in the log and the tray, and opens no selection")

        # With the refusal stored, the portal refuses at once and asks nothing.
        asked = s.app_log().count(REFUSED)
        started = time.monotonic()
        s.click_tray(*items[0])
        wait_until(lambda: s.app_log().count(REFUSED) > asked, timeout=UI_TIMEOUT,
                   what="the stored refusal's message")
        print(f"measure: a stored refusal said {time.monotonic() - started:.3f} s after the click",
              flush=True)
        check(not question_buttons(s) and not s.windows(OVERLAY),
              "a stored refusal asks nothing and opens no selection")

        # Allowed later in the privacy settings, the next click on the tray icon captures.
        s.call("closeWindow", settings[0]["name"])
        wait_until(lambda: not s.windows(SETTINGS), timeout=UI_TIMEOUT, what="the settings closed")
        s.set_screenshot_permission("yes")
        marker = set_marker(s, "before the permission came")
        s.click_tray(*items[0])
        capture(s, texts["right"], "the tray click once allowed", background, marker,
                close_popup=lambda popup: s.press_key(KEY_ESCAPE))
        stop.set()
        check(True, "Escape closed the result window; the text is on the clipboard")

        # A click in another window takes the focus from the result window and closes it.
        def click_elsewhere(popup):
            elsewhere = next((r for _, r in texts.values() if not overlap(r, popup["rect"])), None)
            if elsewhere is None:
                raise Failure(f"the result window {popup['rect']} covers both text windows")
            s.click(elsewhere["x"] + elsewhere["width"] // 2,
                    elsewhere["y"] + elsewhere["height"] // 2)

        marker = set_marker(s, "before a click elsewhere")
        s.click_tray(*items[0])
        capture(s, texts["left"], "a click in another window", background, marker,
                close_popup=click_elsewhere)
        check(True, "a click in another window closed the result window")


def shortcut():
    with GnomeSession() as s:
        # Allowed beforehand, as an earlier answer leaves it in the permission store.
        s.set_screenshot_permission("yes")
        texts, background = start(s, outputMode="clipboard")
        s.start_media_keys()
        s.start_app("--settings")
        title = wait_until(lambda: s.windows(SETTINGS), timeout=UI_TIMEOUT,
                           what="the settings window")[0]["name"]
        # Large enough for the whole form, the button at the end of it included.
        frame = {"x": 20, "y": 40, "width": 900, "height": 670}
        wait_until(lambda: s.call("placeWindow", title, *frame.values()) and
                   s.windows(SETTINGS)[0]["rect"] == frame, timeout=UI_TIMEOUT, interval=0.2,
                   what="the settings window made larger")

        def button():
            words = s.words_on_screen(frame, "settings")
            texts_read = [w["text"] for w in words]
            found = [w for w in words if w["text"] == "GNOME"]
            return found and "Add" in texts_read and found[0]

        word = wait_until(button, timeout=UI_TIMEOUT, what="the button that adds the shortcut")
        s.click(word["x"] + word["width"] // 2, word["y"] + word["height"] // 2)
        schema = "org.gnome.settings-daemon.plugins.media-keys"
        binding = f"{schema}.custom-keybinding:{GNOME_BINDING}"
        wait_until(lambda: GNOME_BINDING in s.run("gsettings", "get", schema,
                                                  "custom-keybindings").stdout,
                   timeout=UI_TIMEOUT, what="the shortcut in GNOME's keyboard settings")
        command = s.run("gsettings", "get", binding, "command").stdout.strip()
        check(command == f"'{s.quillet} --capture'", f"the shortcut runs {command}")
        wait_until(lambda: "<Super><Shift>t" in s.call("grabbedAccelerators"),
                   timeout=UI_TIMEOUT, what="GNOME to take Super+Shift+T for the shortcut")
        check(True, "GNOME took Super+Shift+T for the shortcut")

        s.call("closeWindow", title)
        wait_until(lambda: not s.windows(SETTINGS), timeout=UI_TIMEOUT, what="the settings closed")
        marker = set_marker(s, "before the shortcut")
        started = time.monotonic()
        s.press_keys(KEY_SUPER, KEY_SHIFT, ord("t"))
        capture(s, texts["right"], "Super+Shift+T, on the second monitor", background, marker,
                started)
        check(not question_buttons(s), "a permission stored beforehand asks nothing")


def main():
    why = unavailable()
    if why:
        print(f"SKIP: {why}", flush=True)
        sys.exit(SKIP)
    run_checks(allowed, refused, shortcut)


if __name__ == "__main__":
    main()
