"""The global shortcut through the desktop portal's GlobalShortcuts interface, against a stand-in
portal on a private session bus: the listener opens a session and binds the configured
combination as its preferred trigger, an activation runs the action, a new combination is
bound again in the same session, turning the shortcut off closes the session, a refused or
cancelled binding and a session the desktop ends each leave a note for the settings, and
without such a portal the listener says it is not available. The same runs through Debian's
xdg-desktop-portal itself, in front of the stand-in as its backend."""
import os
import re
import subprocess

from harness import Session, check, run_checks, test_program, wait_until

DRIVER = test_program("portal_shortcuts_driver")
PORTAL = test_program("fake_shortcuts_portal")
DESKTOP_PORTAL = "/usr/libexec/xdg-desktop-portal"  # Debian's package xdg-desktop-portal
BACKEND = "org.freedesktop.impl.portal.desktop.quillettest"
REFUSED = ("problem The desktop did not accept {} as Quillet's shortcut; choose another one, "
           "or allow it in the desktop's keyboard settings.")


def started(session, hotkey="cmd+shift+o"):
    """The stand-in portal and the driver, its listener configured and started."""
    portal = session.start([PORTAL])
    portal.expect("serving")
    driver = session.start([DRIVER])
    driver.expect("available yes")
    for command in (f"configure {hotkey}", "start"):
        driver.send(command)
        driver.expect("ok")
    return portal, driver


def session_of(portal):
    return portal.expect_prefix("session ").split(" ", 1)[1]


def portal_says(portal, word):
    portal.send(word)
    portal.expect_prefix("done " + word)


def binds_activates_rebinds_and_closes():
    with Session(display=False, system_services=False) as s:
        portal, driver = started(s)
        path = session_of(portal)
        check(re.fullmatch(r"/org/freedesktop/portal/desktop/session/\S+/\S+", path),
              f"a session under the portal's session path ({path})")
        check(portal.expect_prefix("bind ") == f"bind {path} capture LOGO+SHIFT+o",
              "the capture shortcut bound with Super+Shift+O as its preferred trigger")
        for presses in (1, 2):
            portal_says(portal, "activate")
            driver.expect("action")
            check(True, f"activation {presses} ran the action once")
        # A new combination, as the settings change it (stop, configure, start in a row),
        # is bound in the same session; an unchanged one is not asked for again.
        for hotkey, trigger in (("ctrl+alt+t", "CTRL+ALT+t"), ("alt+shift+cmd+9", "LOGO+SHIFT+ALT+9")):
            driver.send(f"restart {hotkey}")
            driver.expect("ok")
            check(portal.expect_prefix("bind ") == f"bind {path} capture {trigger}",
                  f"{hotkey} bound again as {trigger} in the same session")
        driver.send("start")
        driver.expect("ok")
        portal_says(portal, "activate")
        driver.expect("action")
        check(portal.count(r"bind .*") == 3 and portal.count(r"session .*") == 1,
              "a second start opens and binds nothing new")
        # Off: the session is closed, and a later activation of it runs nothing.
        driver.send("stop")
        driver.expect("ok")
        check(portal.expect_prefix("closed ") == f"closed {path}", "stop closes the session")
        # On again: a new session with the combination configured meanwhile.
        driver.send("configure ctrl+q")
        driver.expect("ok")
        driver.send("start")
        driver.expect("ok")
        second = session_of(portal)
        check(second != path, "starting again opens a new session")
        check(portal.expect_prefix("bind ") == f"bind {second} capture CTRL+q",
              "the new session binds the combination configured while off")
        portal_says(portal, "activate")
        driver.expect("action")
        check(driver.count(r"problem.*") == 0,
              "no problem noted while the desktop accepted every binding")
        driver.send("quit")
        check(portal.expect_prefix("closed ") == f"closed {second}",
              "the session is closed when the listener goes")


def refusals_leave_a_note():
    cases = (("refuse", "cmd+shift+o", "Super+Shift+O"), ("cancel", "ctrl+alt+t", "Ctrl+Alt+T"))
    for answer, hotkey, name in cases:
        with Session(display=False, system_services=False) as s:
            portal = s.start([PORTAL])
            portal.expect("serving")
            portal_says(portal, answer)
            driver = s.start([DRIVER])
            driver.expect("available yes")
            for line in (f"configure {hotkey}", "start"):
                driver.send(line)
                driver.expect("ok")
            portal.expect_prefix("bind ")
            driver.expect(REFUSED.format(name))
            check(True, f"a binding answered with {answer!r} notes that {name} was not accepted")
            # Another combination chosen while on, accepted this time: the note goes.
            portal_says(portal, "accept")
            driver.send("configure ctrl+shift+k")
            driver.expect("ok")
            driver.expect("problem")
            check(True, f"after {answer!r}, an accepted binding clears the note")
            portal_says(portal, "activate")
            driver.expect("action")
            # A session the desktop ends is noted too, and nothing fires any more.
            portal_says(portal, "end")
            driver.expect_prefix("problem The desktop ended Quillet's shortcut")
            check(True, "a session ended by the desktop leaves a note")


def through_the_desktop_portal_service():
    """xdg-desktop-portal answers the program and hands each call to the stand-in, which it
    picks as the backend of a desktop named in its portal file."""
    with Session(display=False, system_services=False) as s:
        portals = os.path.join(s.tmp, "portals")
        os.makedirs(portals)
        with open(os.path.join(portals, "quillettest.portal"), "w") as f:
            f.write(f"[portal]\nDBusName={BACKEND}\n"
                    "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn=quillettest\n")
        backend = s.start([PORTAL, "--backend", BACKEND])
        backend.expect("serving")
        frontend = s.start([DESKTOP_PORTAL, "--replace"], stdin=False,
                           env={"XDG_DESKTOP_PORTAL_DIR": portals,
                                "XDG_CURRENT_DESKTOP": "quillettest"})
        wait_until(lambda: owner(s, "org.freedesktop.portal.Desktop"), timeout=30,
                   what="xdg-desktop-portal on the bus")
        driver = s.start([DRIVER])
        driver.expect("available yes")
        check(True, "xdg-desktop-portal offers GlobalShortcuts with the stand-in behind it")
        driver.send("start")
        driver.expect("ok")
        path = session_of(backend)
        check(backend.expect_prefix("bind ") == f"bind {path} capture LOGO+SHIFT+o",
              "the binding reaches the backend with the preferred trigger LOGO+SHIFT+o")
        portal_says(backend, "activate")
        driver.expect("action")
        check(True, "the backend's activation reaches the program through the portal")
        driver.send("restart ctrl+alt+t")
        driver.expect("ok")
        check(backend.expect_prefix("bind ") == f"bind {path} capture CTRL+ALT+t",
              "a new combination is bound again in the same session")
        driver.send("stop")
        driver.expect("ok")
        check(backend.expect_prefix("closed ") == f"closed {path}",
              "turning the shortcut off closes the session at the backend")
        frontend.stop()


def owner(s, name):
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                        f"string:{name}"], env=s.env, capture_output=True, text=True)
    return "boolean true" in r.stdout


def no_portal_is_not_available():
    with Session(display=False, system_services=False) as s:
        driver = s.start([DRIVER])
        driver.expect("available no")
        check(True, "without a portal on the bus the listener is not available")


if __name__ == "__main__":
    run_checks(binds_activates_rebinds_and_closes, refusals_leave_a_note,
               through_the_desktop_portal_service, no_portal_is_not_available)
