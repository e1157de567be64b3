"""The global shortcut under a real X server: the grab fires the action while another
window has the focus, that window never sees the key, Caps Lock and Num Lock do not matter,
the grab follows a modifier map change, auto-repeat fires again, and a combination held by another client fails as a
whole with the failure line."""
import re

from harness import Session, test_program, wait_until

DRIVER = test_program("hotkey_driver")
HOLDER = test_program("grab_holder_x11")
FAILED = ("GlobalHotkey: the shortcut Super+Shift+O is taken by another program; choose another "
          "one in Quillet's settings")

X_O, X_A, X_K = 32, 38, 45
SHIFT, LOCK, CONTROL, MOD1, MOD2, MOD3, MOD4 = 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40


class Victim:
    """An xev window that records every key press it receives."""

    def __init__(self, session):
        self.child = session.start(["xev", "-event", "keyboard", "-geometry", "300x200+400+300",
                                    "-name", "victim"], stdin=False)
        self.window = session.x("xdotool", "search", "--sync", "--name", "^victim$")
        self.window = self.window.split()[0]
        self.session = session
        self.presses = []
        self._in_press = False

    def focus(self):
        self.session.x("xdotool", "windowfocus", "--sync", self.window)

    def _drain(self):
        while not self.child.queue.empty():
            line = self.child.queue.get()
            if line.startswith("KeyPress event"):
                self._in_press = True
            elif line.startswith("KeyRelease event"):
                self._in_press = False
            m = re.search(r"state 0x([0-9a-f]+), keycode (\d+)", line)
            if m and self._in_press:
                self.presses.append((int(m.group(1), 16), int(m.group(2))))
                self._in_press = False

    def sync(self):
        """Types a marker key and waits until it arrives: every earlier key has arrived too."""
        count = len(self.got(X_A))
        self.session.x("xdotool", "key", "a")
        wait_until(lambda: len(self.got(X_A)) > count, timeout=30,
                   what=f"the marker key in the focused window (presses {self.presses})")

    def got(self, keycode):
        self._drain()
        return [state for state, code in self.presses if code == keycode]


def press(session, keys):
    session.x("xdotool", "key", keys)


def lock_state(session):
    out = session.x("xset", "q")
    caps = re.search(r"Caps Lock:\s+(on|off)", out).group(1)
    num = re.search(r"Num Lock:\s+(on|off)", out).group(1)
    return caps, num


def main():
    with Session(screens=((1280, 800),), bus=False) as session:
        victim = Victim(session)
        driver = session.start([DRIVER, "cmd+shift+o"])
        driver.ignore = ("re-enabled",)
        driver.expect("running")
        victim.focus()

        # The shortcut fires and the focused window never gets the O.
        press(session, "super+shift+o")
        driver.expect("action")
        victim.sync()
        assert victim.got(X_O) == [], victim.presses

        # With Caps Lock and Num Lock on it is the same.
        session.x("xdotool", "key", "Caps_Lock", "Num_Lock")
        assert lock_state(session) == ("on", "on"), lock_state(session)
        for _ in range(2):
            press(session, "super+shift+o")
            driver.expect("action")
        victim.sync()
        assert victim.got(X_O) == [], victim.presses
        assert victim.presses[-1][0] & (LOCK | MOD2) == LOCK | MOD2, victim.presses
        session.x("xdotool", "key", "Caps_Lock", "Num_Lock")
        assert lock_state(session) == ("off", "off")

        # Exact match: a missing or an extra modifier reaches the window instead.
        press(session, "super+o")
        press(session, "super+shift+alt+o")
        press(session, "shift+o")
        victim.sync()
        assert victim.got(X_O) == [MOD4, MOD4 | SHIFT | MOD1, SHIFT], victim.presses
        press(session, "super+shift+o")  # the misses posted nothing before this action
        driver.expect("action")

        # Super moved to another modifier bit: the grab follows the new map.
        session.x("xmodmap", "-e", "remove mod4 = Super_L", "-e", "add mod3 = Super_L")
        driver.expect("re-enabled")  # the grab went off with the old map and grabbed again
        press(session, "super+shift+o")
        driver.expect("action")
        victim.sync()
        assert victim.got(X_O) == [MOD4, MOD4 | SHIFT | MOD1, SHIFT], victim.presses
        session.x("xmodmap", "-e", "remove mod3 = Super_L", "-e", "add mod4 = Super_L")
        driver.expect("re-enabled")
        press(session, "super+shift+o")
        driver.expect("action")

        # A new shortcut while running: the old one is released, the new one grabbed.
        driver.send("configure ctrl+alt+k")
        driver.expect("running")
        press(session, "ctrl+alt+k")
        driver.expect("action")
        press(session, "super+shift+o")
        victim.sync()
        assert victim.got(X_K) == [], victim.presses
        assert victim.got(X_O)[-1] == MOD4 | SHIFT, victim.presses
        driver.send("restart cmd+shift+o")
        driver.expect("running")

        # A second program asking for the held combination fails with the failure line.
        second = session.start([DRIVER, "cmd+shift+o"])
        second.expect("stopped")
        second.wait_stderr(FAILED)
        press(session, "super+shift+o")
        driver.expect("action")  # the first holder is unaffected

        # Another client holding only one lock state: the whole grab is refused and none of
        # the other states stays grabbed, so the plain combination reaches the window.
        driver.send("stop")
        driver.expect("stopped")
        holder = session.start([HOLDER, str(X_O), str(MOD4 | SHIFT | LOCK)])
        holder.expect("held")
        third = session.start([DRIVER, "cmd+shift+o"])
        third.expect("stopped")
        third.wait_stderr(FAILED)
        before = len(victim.got(X_O))
        press(session, "super+shift+o")
        victim.sync()
        assert victim.got(X_O)[before:] == [MOD4 | SHIFT], victim.presses

        # Once the other client lets go, start() succeeds.
        holder.stop()
        third.send("start")
        third.expect("running")
        press(session, "super+shift+o")
        third.expect("action")

        # Held down, the shortcut fires again with each auto-repeated press.
        session.x("xdotool", "keydown", "super+shift+o")
        for _ in range(3):
            third.expect("action")
        session.x("xdotool", "keyup", "super+shift+o")
        victim.sync()
        assert victim.got(X_O)[before:] == [MOD4 | SHIFT], victim.presses
        assert "action" not in second.seen, second.seen
        print("ok")


if __name__ == "__main__":
    main()
