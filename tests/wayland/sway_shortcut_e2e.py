"""The global shortcut of the real program on a headless sway, which lets no program grab a
key. With a GlobalShortcuts portal on the session bus (a stand-in), the program binds its
shortcut there with the user's combination as the preferred trigger, an activation brings up
the overlays, and a refused binding shows in the settings as the desktop's refusal; without
that portal the settings say what to bind to `quillet --capture` in sway's configuration."""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from sway_session import BUILD_DIR, SwaySession  # noqa: E402
from harness import LineReader, check, run_checks, wait_until, UI_TIMEOUT  # noqa: E402
from sway_capture_e2e import wait_overlays  # noqa: E402

OVERLAY = "^Quillet selection"
SETTINGS = "^Quillet Settings$"
PORTAL = os.path.join(BUILD_DIR, "tests", "hotkey", "fake_shortcuts_portal")


def write_settings(s, hotkey):
    path = os.path.join(s.env["XDG_CONFIG_HOME"], "quillet", "quillet.conf")
    with open(path, "w") as f:
        f.write(f"[General]\nhotkeyEnabled=true\nhotkeyString={hotkey}\nshutterSound=false\n")
    s.user.own(path)


def start_portal(s, *words):
    p = s.spawn([PORTAL], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    reader = LineReader(p.stdout)
    wait_until(lambda: reader.matching("serving"), timeout=UI_TIMEOUT, what="the stand-in portal")
    for word in words:
        tell(p, reader, word)
    return p, reader


def tell(p, reader, word):
    count = len(reader.matching(f"done {word}"))
    p.stdin.write(word.encode() + b"\n")
    p.stdin.flush()
    wait_until(lambda: len(reader.matching(f"done {word}")) > count, timeout=UI_TIMEOUT,
               what=f"the portal to take {word!r}")


def settings_text(s):
    """What tesseract reads in the settings window, opened over the program's bus name."""
    s.wait_app_ready()
    s.run_quillet("--settings")
    window = wait_until(lambda: s.windows(SETTINGS), timeout=UI_TIMEOUT,
                        what="the settings window")[0]
    r = window["rect"]
    path = os.path.join(s.tmp, "settings.png")

    def readable():
        s.run("grim", "-g", f"{r['x']},{r['y']} {r['width']}x{r['height']}", path)
        big = path + ".big.png"
        subprocess.run(["convert", path, "-scale", "200%", big], check=True, timeout=60)
        text = subprocess.run(["tesseract", big, "-", "--psm", "6"], capture_output=True,
                              text=True, timeout=120).stdout
        text = " ".join(text.split())
        return text if "Keyboard Shortcut" in text else None

    return wait_until(readable, timeout=UI_TIMEOUT, interval=0.5, what="a painted settings form")


def bound_and_activated():
    with SwaySession() as s:
        write_settings(s, "cmd+shift+o")
        portal, lines = start_portal(s)
        s.start_app()
        bound = wait_until(lambda: lines.matching(r"bind (\S+) capture (\S+)"), timeout=UI_TIMEOUT,
                           what="the shortcut bound at the portal")
        check(bound[0].group(2) == "LOGO+SHIFT+o",
              f"the program bound its shortcut with the preferred trigger {bound[0].group(2)}")
        for round in (1, 2):
            tell(portal, lines, "activate")
            # An overlay on every output, full screen and showing its output dimmed.
            wait_overlays(s, f"activation {round}", time.monotonic())
            s.press_keys("Escape")
            wait_until(lambda: not s.windows(OVERLAY), timeout=UI_TIMEOUT,
                       what="Escape to close the overlays")
        text = settings_text(s)
        check("bindsym" not in text and "did not accept" not in text,
              f"with the portal's shortcut working, the settings show neither hint nor note ({text!r})")


def refused_in_settings():
    with SwaySession() as s:
        write_settings(s, "ctrl+alt+t")
        portal, lines = start_portal(s, "refuse")
        s.start_app()
        wait_until(lambda: lines.matching(r"bind \S+ capture CTRL\+ALT\+t"), timeout=UI_TIMEOUT,
                   what="the shortcut asked for at the portal")
        wait_until(lambda: "did not accept the shortcut Ctrl+Alt+T" in s.app_log(),
                   timeout=UI_TIMEOUT, what="the refusal in the log")
        text = settings_text(s)
        check(re.search(r"did not accept Ctrl\+Alt\+T as Quillet.s shortcut", text),
              f"the settings say the desktop did not accept Ctrl+Alt+T ({text!r})")
        check("bindsym" not in text, "and give no sway configuration hint")


def hint_without_portal():
    with SwaySession() as s:
        write_settings(s, "cmd+shift+o")
        s.start_app()
        text = settings_text(s)
        check("bindsym" in text and "--capture" in text,
              f"without the portal the settings say what to bind in sway's configuration ({text!r})")


if __name__ == "__main__":
    run_checks(bound_and_activated, refused_in_settings, hint_without_portal)
