"""What a Linux desktop expects of Quillet's windows, its shortcut and its activation.

- Window titles are exactly "Quillet Settings" and "Quillet — Recognized Text", once each (Qt
  appends no program name); the result window stays out of task lists and pagers every time
  it is shown, under a real window manager.
- A shortcut whose keys another X client holds: the log says that the shortcut is taken by
  another program, and the settings form says it under the shortcut.
- D-Bus activation: with the program's session service file (from data/) on the bus, a
  launcher's org.freedesktop.Application calls start Quillet and run the desktop file's
  actions (capture, settings).
"""
import os
import re
import subprocess

from harness import (QUILLET, Session, TextWindow, check, find_text, popup_window, run_checks,
                     save_screenshot, select_region, settings_window, test_program, wait_until,
                     RECOGNITION_TIMEOUT, POPUP_TITLE)

APP_ID = "io.github.quillet.Quillet"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
X_O, SHIFT, MOD4 = 32, 0x1, 0x40
TAKEN = ("GlobalHotkey: the shortcut Super+Shift+O is taken by another program; choose another "
         "one in Quillet's settings")


def title(s, window):
    out = s.x("xprop", "-id", str(window), "_NET_WM_NAME")
    m = re.search(r'= "(.*)"$', out.strip())
    return m.group(1).encode().decode("unicode_escape").encode("latin-1").decode() if m else out


def states(s, window):
    return s.x("xprop", "-id", str(window), "_NET_WM_STATE")


def result_window_title_and_task_list():
    with Session(window_manager=True, config={"outputMode": "popup"}) as s:
        s.start_app()
        text = TextWindow(s, ["Quarterly report ready"], x=200, y=200, font_px=18)
        for attempt in (1, 2):  # the window manager drops the states when a window is hidden
            s.run_quillet("--capture")
            x, y, w, h = text.rect
            select_region(s, x - 10, y - 10, x + w + 10, y + h + 10)
            popup = wait_until(lambda: popup_window(s), timeout=RECOGNITION_TIMEOUT,
                               what="the result window")
            wait_until(lambda: "SKIP_TASKBAR" in states(s, popup), timeout=10,
                       what="the result window's states")
            got = states(s, popup)
            check("_NET_WM_STATE_SKIP_TASKBAR" in got and "_NET_WM_STATE_SKIP_PAGER" in got,
                  f"shown {attempt}: the result window is out of task lists and pagers ({got.strip()})")
            check(title(s, popup) == POPUP_TITLE,
                  f"shown {attempt}: the result window's title is exactly {POPUP_TITLE!r}")
            if attempt == 1:
                save_screenshot(s, "result-window-title.png")
            s.xdotool("windowactivate", "--sync", popup)
            s.xdotool("key", "Escape")
            wait_until(lambda: not popup_window(s), timeout=30, what="the result window to close")


def taken_shortcut():
    with Session(window_manager=True, config={"hotkeyEnabled": True}) as s:
        holder = s.start([test_program("grab_holder_x11"), X_O, MOD4 | SHIFT])
        holder.expect("held")
        s.start_app()
        wait_until(lambda: TAKEN in s.app_log(), timeout=30, what="the taken-shortcut line")
        check(TAKEN in s.app_log(), "the log says the shortcut is taken by another program")
        check("event tap" not in s.app_log() and "Accessibility" not in s.app_log(),
              "the log names no mechanism Linux does not have")
        s.run_quillet("--settings")
        window = settings_window(s)
        check(title(s, window) == "Quillet Settings",
              "the settings window's title is exactly 'Quillet Settings'")
        box, image = find_text(s, "taken by another program", window)
        shortcut, _ = find_text(s, "Shortcut:", window)
        check(box[1] > shortcut[1], "the note sits under the shortcut row")
        x, y, w, h = s.geometry(window)
        save_screenshot(s, "settings-shortcut-taken.png", (x, y, w, h))
        holder.stop()


def dbus_activation():
    s = Session()
    # The bus reads service files from $XDG_DATA_HOME/dbus-1/services: the program's own,
    # pointing at this build.
    data = os.path.join(s.tmp, "data")
    services = os.path.join(data, "dbus-1", "services")
    os.makedirs(services)
    template = open(os.path.join(SOURCE, "data", "quillet.service.in")).read()
    with open(os.path.join(services, f"{APP_ID}.service"), "w") as f:
        f.write(template.replace("@QUILLET_APP_ID@", APP_ID).replace(
            "@CMAKE_INSTALL_FULL_BINDIR@", os.path.dirname(os.path.abspath(QUILLET))))
    s.env["XDG_DATA_HOME"] = data
    with s:
        check(not s.bus_name_owned(), "Quillet does not run before the call")

        def application(method, *args):
            r = subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path",
                                "/" + APP_ID.replace(".", "/"), "--method",
                                f"org.freedesktop.Application.{method}", *args],
                               env=s.env, capture_output=True, text=True, timeout=60)
            return r

        r = application("ActivateAction", "capture", "[]", "{}")
        check(r.returncode == 0, f"the bus started Quillet for ActivateAction ({r.stderr.strip()})")
        check(s.bus_name_owned(), "the started Quillet owns its name")
        overlays = lambda: [w for w in s.windows(classname="quillet")
                            if s.geometry(w)[2:] == s.screens[0]]
        wait_until(overlays, timeout=30, what="the capture action to start a capture")
        check(True, "ActivateAction('capture') starts a capture")
        s.xdotool("key", "Escape")
        wait_until(lambda: not overlays(), timeout=30, what="the capture to end")
        r = application("ActivateAction", "settings", "[]", "{}")
        check(r.returncode == 0, "ActivateAction('settings') is answered")
        window = settings_window(s)
        check(title(s, window) == "Quillet Settings", "it opens the settings window")
        r = application("ActivateAction", "rm -rf", "[]", "{}")
        check(r.returncode != 0 and "no action named" in r.stderr,
              f"an unknown action is refused with its name ({r.returncode} {r.stderr.strip()})")
        r = application("Activate", "{}")
        check(r.returncode == 0, "Activate is answered by the running Quillet")


if __name__ == "__main__":
    run_checks(result_window_title_and_task_list, taken_shortcut, dbus_activation)
