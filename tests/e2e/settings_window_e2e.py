"""The settings window driven through its controls on a real X server: every change reaches
quillet.conf at once, survives Quit and SIGTERM, is shown again by the restarted program and
governs what it does (the shortcut captures, popup only leaves the clipboard alone), and the
window opens where it was left; "Launch at login" writes and removes the autostart entry."""
import os
import re
import shutil
import signal
import subprocess

from harness import (BUILD_DIR, QUILLET, RECOGNITION_TIMEOUT, UI_TIMEOUT, Failure, Session,
                     TextWindow, WindowImage, check, checkbox_checked, click_text, find_text,
                     settings_window, start_program, tray_menu_choose, wait_until)

SEGMENTS = ("Clipboard Only", "Popup Only", "Both")
TOGGLES = ("Shutter sound", "Show notification when copied", "Enable global hotkey",
           "Launch at login")
SCREENSHOT = os.path.join(BUILD_DIR, "tests", "e2e", "settings_shortcut_row.png")
AUTOSTART = "autostart/io.github.quillet.Quillet.desktop"



def form_state(image):
    """What the form shows: the selected output mode, each toggle, and the shortcut row."""
    boxes = {name: image.find(name) for name in SEGMENTS + TOGGLES}
    missing = [name for name, box in boxes.items() if box is None]
    if missing:
        raise Failure(f"the form lacks {missing}; it reads: {image.text()}")
    # A selected segment is filled darker than the others; compare the strip above each label.
    shade = {name: image.mean(boxes[name][0], boxes[name][1] - 5, boxes[name][2], 3)
             for name in SEGMENTS}
    selected = min(shade, key=shade.get)
    if sorted(shade.values())[1] - shade[selected] <= 12:
        raise Failure(f"no segment stands out: {shade}")
    state = {"mode": selected, "shortcut row": image.find("Shortcut:") is not None}
    for name in TOGGLES:
        state[name] = checkbox_checked(image, boxes[name])
    return state


def expect_form(session, window, expected):
    """Waits until the form shows `expected`. A window that is not painted yet (a loaded
    machine) reads as no form at all: that is waited out too."""
    seen = {}

    def matches():
        try:
            seen["state"] = form_state(WindowImage(session, window))
        except Failure as unreadable:
            seen["state"] = str(unreadable)
            return False
        return all(seen["state"][k] == v for k, v in expected.items())

    try:
        wait_until(matches, timeout=UI_TIMEOUT, interval=0.2, what="the form")
    except Failure:
        raise Failure(f"the form shows {seen.get('state')}, expected {expected}") from None


def expect_config(session, **values):
    values = {k: str(v).lower() if isinstance(v, bool) else v for k, v in values.items()}
    try:
        wait_until(lambda: all(session.read_config().get(k) == v for k, v in values.items()),
                   timeout=5, what="quillet.conf")
    except Failure:
        raise Failure(f"quillet.conf holds {session.read_config()}, expected {values}")


def popup_windows(session):
    return session.windows(name="Recognized Text")


def changes_survive_a_restart():
    with Session(tray=True) as s:
        s.start_app()
        tray_menu_choose(s, "Settings…")
        window = settings_window(s)
        expect_form(s, window, {"mode": "Both", "Shutter sound": True,
                                "Show notification when copied": True,
                                "Enable global hotkey": False, "Launch at login": False,
                                "shortcut row": False})
        check(s.read_config() == {}, f"opening the form wrote {s.read_config()}")

        click_text(s, "Popup Only", window)
        expect_config(s, outputMode="popup")
        click_text(s, "Shutter sound", window)
        expect_config(s, shutterSound=False)
        click_text(s, "Show notification when copied", window)
        expect_config(s, showNotification=False)
        click_text(s, "Enable global hotkey", window)
        expect_config(s, hotkeyEnabled=True)
        expect_form(s, window, {"mode": "Popup Only", "Shutter sound": False,
                                "Show notification when copied": False,
                                "Enable global hotkey": True, "shortcut row": True})
        os.makedirs(os.path.dirname(SCREENSHOT), exist_ok=True)
        s.x("import", "-window", str(window), SCREENSHOT)
        # Where the user put the window is kept as well (no window manager runs here, so the
        # move is made as one would make it).
        s.xdotool("windowmove", window, 900, 300)
        wait_until(lambda: "settingsWindowFrame" in s.read_config(), timeout=5,
                   what="the window frame in quillet.conf")

        tray_menu_choose(s, "Quit Quillet")
        app = s.app
        wait_until(lambda: app.poll() is not None, what="Quit Quillet to end the program")
        check(app.returncode == 0, f"Quit ended the program with status {app.returncode}")
        expect_config(s, outputMode="popup", shutterSound=False, showNotification=False,
                      hotkeyEnabled=True)

        # The restarted program shows the stored choices ...
        s.start_app()
        r = s.run_quillet("--settings")
        check(r.returncode == 0, f"quillet --settings exited {r.returncode}: {r.stderr}")
        window = settings_window(s)
        check(s.geometry(window) == (900, 300, 380, 420),
              f"the window opened at {s.geometry(window)}, not where it was left")
        expect_form(s, window, {"mode": "Popup Only", "Shutter sound": False,
                                "Show notification when copied": False,
                                "Enable global hotkey": True, "Launch at login": False,
                                "shortcut row": True})

        # ... and acts on them: the stored shortcut (Super+Shift+O) starts a capture, and
        # "Popup Only" shows the text without touching the clipboard.
        s.set_clipboard("left alone")
        text_window = TextWindow(s, ["Quillet reads popup text"], x=80, y=80, font_px=18)
        s.xdotool("mousemove", 10, 10)
        s.xdotool("key", "super+shift+o")
        wait_until(s.overlay_windows, what="the shortcut to show the overlay")
        s.drag(70, 70, 420, 125)
        popup = wait_until(lambda: (popup_windows(s) or [None])[0], timeout=RECOGNITION_TIMEOUT,
                           what="the result popup")
        find_text(s, "popup text", popup)
        check(s.clipboard() == "left alone", f"popup only changed the clipboard: {s.clipboard()!r}")
        check(not s.windows(name="Quillet Settings"), "the popup hides the settings window")
        s.xdotool("key", "Escape")
        wait_until(lambda: not popup_windows(s), what="Escape to close the popup")

        # Switching the shortcut off removes the row at once and frees the key.
        s.run_quillet("--settings")
        window = settings_window(s)
        click_text(s, "Enable global hotkey", window)
        expect_config(s, hotkeyEnabled=False)
        expect_form(s, window, {"Enable global hotkey": False, "shortcut row": False})
        # Free means the key reaches the focused window (a grab would take it).
        s.xdotool("windowfocus", "--sync", text_window.id)
        s.xdotool("key", "super+shift+o")
        wait_until(lambda: {"o", "O"} & set(text_window.keys()), timeout=30,
                   what="the switched-off shortcut's O to reach the focused window")
        check(not s.overlay_windows(), "a switched-off shortcut starts no capture")
        check(s.app.poll() is None, "the program is still running")


def desktop_entry_exec(text):
    """The program path of the entry's Exec line, its quoting and escapes undone."""
    m = re.search(r"^Exec=(.*)$", text, re.M)
    check(m, f"no Exec line in:\n{text}")
    value = m.group(1).replace("\\\\", "\\")
    arg = re.fullmatch(r'"((?:[^"\\]|\\.)*)"', value)
    return re.sub(r"\\(.)", r"\1", arg.group(1)).replace("%%", "%") if arg else value


def launch_at_login_writes_and_removes_the_entry():
    with Session(tray=True) as s:
        # A program path with a space and a quote: the Exec line must still name it.
        odd = os.path.join(s.tmp, 'my "apps"', "quillet")
        os.makedirs(os.path.dirname(odd))
        shutil.copy(QUILLET, odd)
        start_program(s, [odd, "--settings"])
        entry = os.path.join(s.config_home, AUTOSTART)
        window = settings_window(s)
        click_text(s, "Launch at login", window)
        expect_config(s, launchAtLogin=True)
        wait_until(lambda: os.path.exists(entry), timeout=5, what="the autostart entry")
        text = open(entry).read()
        r = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        check(r.returncode == 0 and not r.stdout.strip(),
              f"desktop-file-validate: {r.stdout}{r.stderr}\n{text}")
        check(desktop_entry_exec(text) == os.path.realpath(odd),
              f"Exec names {desktop_entry_exec(text)!r}, not {os.path.realpath(odd)!r}")
        check(re.search(r"^Type=Application$", text, re.M), "not an application entry")

        # SIGTERM loses nothing: the choice and the entry are there after a restart, and the
        # start-up does not write the entry again.
        s.app.send_signal(signal.SIGTERM)
        s.app.wait(10)
        os.utime(entry, (0, 0))
        start_program(s, [odd, "--settings"])
        window = settings_window(s)
        expect_form(s, window, {"Launch at login": True})
        check(os.stat(entry).st_mtime == 0, "start-up rewrote the autostart entry")

        click_text(s, "Launch at login", window)
        expect_config(s, launchAtLogin=False)
        wait_until(lambda: not os.path.exists(entry), timeout=5,
                   what="switching off to remove the entry")
        check(os.path.isdir(os.path.dirname(entry)), "the autostart folder itself stays")
        check("LaunchAtLogin toggle failed" not in s.app_log(), s.app_log())


if __name__ == "__main__":
    changes_survive_a_restart()
    launch_at_login_writes_and_removes_the_entry()
    print("settings window: all checks passed")
