"""The shortcut recorder under a real X server: typed combinations are recorded by physical
key into the settings file, also with a German layout, and Escape cancels."""
import configparser
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from x11_session import XSession  # noqa: E402

BUILD = os.environ["QUILLET_BUILD_DIR"]
DRIVER = os.path.join(BUILD, "tests", "hotkey", "recorder_driver")
SCREENSHOT = os.path.join(BUILD, "tests", "hotkey", "recorder_recording.png")


def stored_hotkey(session):
    config = configparser.ConfigParser(interpolation=None)
    config.read(os.path.join(session.env["XDG_CONFIG_HOME"], "quillet", "quillet.conf"))
    return config.get("General", "hotkeyString", fallback=None)


def wait_for_stored(session, expected, timeout=10.0):
    # The driver reports the assignment while it is being announced, just before the store
    # writes it: give the write its moment.
    deadline = time.monotonic() + timeout
    while stored_hotkey(session) != expected and time.monotonic() < deadline:
        time.sleep(0.05)
    assert stored_hotkey(session) == expected, stored_hotkey(session)


def main():
    with XSession() as session:
        recorder = session.start([DRIVER])
        recorder.expect("ready")
        window = session.run("xdotool", "search", "--sync", "--onlyvisible", "--name",
                             "^Recorder$").split()[0]
        session.run("xdotool", "windowfocus", "--sync", window)
        geometry = dict(line.split("=") for line in session.run(
            "xdotool", "getwindowgeometry", "--shell", window).split())
        centre = (int(geometry["X"]) + int(geometry["WIDTH"]) // 2,
                  int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2)

        def click():
            session.run("xdotool", "mousemove", str(centre[0]), str(centre[1]),
                        "click", "1")

        click()
        session.run("import", "-window", "root", SCREENSHOT)
        # Unmodified keys and keys without a name are refused; Escape with Super cancels;
        # nothing is assigned until Ctrl+Alt+5.
        session.run("xdotool", "key", "a", "ctrl+F5", "ctrl+space", "shift+Return")
        session.run("xdotool", "key", "super+Escape")
        # Idle again: this press is not recorded (were Escape ignored, it would be).
        session.run("xdotool", "key", "ctrl+alt+7")
        click()
        session.run("xdotool", "key", "ctrl+alt+5")
        recorder.expect("hotkeyString=ctrl+alt+5")
        wait_for_stored(session, "ctrl+alt+5")

        # Canonical order whatever the order of pressing, Ctrl+Q included.
        click()
        session.run("xdotool", "key", "alt+super+ctrl+shift+q")
        recorder.expect("hotkeyString=cmd+shift+ctrl+alt+q")

        # German layout: the key labelled Z sits on the Y position of a US keyboard.
        session.run("setxkbmap", "de")
        click()
        session.run("xdotool", "key", "ctrl+z")
        recorder.expect("hotkeyString=ctrl+y")
        wait_for_stored(session, "ctrl+y")
        print("ok")


if __name__ == "__main__":
    main()
