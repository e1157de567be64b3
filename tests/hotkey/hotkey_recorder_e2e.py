"""The shortcut recorder under a real X server: typed combinations are recorded by physical
key into the settings file, also with a German layout, and Escape cancels."""
import configparser
import os

from harness import BUILD_DIR, Session, test_program, wait_until

DRIVER = test_program("recorder_driver")
SCREENSHOT = os.path.join(BUILD_DIR, "tests", "hotkey", "recorder_recording.png")


def stored_hotkey(session):
    config = configparser.ConfigParser(interpolation=None)
    config.read(os.path.join(session.env["XDG_CONFIG_HOME"], "quillet", "quillet.conf"))
    return config.get("General", "hotkeyString", fallback=None)


def wait_for_stored(session, expected, timeout=10.0):
    # The driver reports the assignment while it is being announced, just before the store
    # writes it.
    wait_until(lambda: stored_hotkey(session) == expected, timeout=timeout,
               what=f"hotkeyString={expected} in the settings file (has {stored_hotkey(session)})")


def main():
    with Session(screens=((1280, 800),), bus=False) as session:
        recorder = session.start([DRIVER])
        recorder.expect("ready")
        window = session.x("xdotool", "search", "--sync", "--onlyvisible", "--name",
                             "^Recorder$").split()[0]
        session.x("xdotool", "windowfocus", "--sync", window)
        geometry = dict(line.split("=") for line in session.x(
            "xdotool", "getwindowgeometry", "--shell", window).split())
        centre = (int(geometry["X"]) + int(geometry["WIDTH"]) // 2,
                  int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2)

        def click():
            session.x("xdotool", "mousemove", str(centre[0]), str(centre[1]),
                        "click", "1")

        click()
        session.x("import", "-window", "root", SCREENSHOT)
        # Unmodified keys and keys without a name are refused; Escape with Super cancels;
        # nothing is assigned until Ctrl+Alt+5.
        session.x("xdotool", "key", "a", "ctrl+F5", "ctrl+space", "shift+Return")
        session.x("xdotool", "key", "super+Escape")
        # Idle again: this press is not recorded (were Escape ignored, it would be).
        session.x("xdotool", "key", "ctrl+alt+7")
        click()
        session.x("xdotool", "key", "ctrl+alt+5")
        recorder.expect("hotkeyString=ctrl+alt+5")
        wait_for_stored(session, "ctrl+alt+5")

        # Canonical order whatever the order of pressing, Ctrl+Q included.
        click()
        session.x("xdotool", "key", "alt+super+ctrl+shift+q")
        recorder.expect("hotkeyString=cmd+shift+ctrl+alt+q")

        # German layout: the key labelled Z sits on the Y position of a US keyboard.
        session.x("setxkbmap", "de")
        click()
        session.x("xdotool", "key", "ctrl+z")
        recorder.expect("hotkeyString=ctrl+y")
        wait_for_stored(session, "ctrl+y")
        print("ok")


if __name__ == "__main__":
    main()
