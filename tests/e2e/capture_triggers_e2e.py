"""Every way to start a capture, with real recognition: a left click on the tray icon, the tray
menu's "Capture Text", the global shortcut (Super+Shift+O while another window has the focus)
and `quillet --capture`. Each drags over a window of text that the test drew and finds exactly
that text on the clipboard; in clipboard-only mode no popup appears. A dark-themed window is
read as well."""
import time

from harness import (check, Failure, Session, TextWindow, app_windows, ocr_words, popup_window,
                     save_screenshot, select_region, wait_clipboard, wait_ui)

LINES = ["Quillet reads this line", "and the second one 42"]
DARK_LINES = ["Light letters on a dark window", "Invoice 7035 paid"]



def capture_and_check(s, window, start, what):
    """Starts a capture with `start`, drags over the window and checks the clipboard."""
    marker = f"before the capture by {what}"
    s.set_clipboard(marker)
    wait_ui(lambda: s.clipboard() == marker, what="the marker on the clipboard")
    begun = time.monotonic()
    start()
    x, y, w, h = window.rect
    select_region(s, x - 10, y - 10, x + w + 10, y + h + 10)
    wait_clipboard(s, window.text)
    check(True, f"{what}: the clipboard holds the text ({time.monotonic() - begun:.1f} s)")
    # The popup would be shown in the same step that set the clipboard, and its window mapped
    # before the program answered the clipboard request that read the text.
    check(popup_window(s) is None, f"{what}: no popup in clipboard-only mode")


def open_menu_and_choose(s, title):
    """Right-clicks the tray icon, finds the menu item by its title on screen and clicks it."""
    icon = s.settled_tray_icon()
    s.click_tray(3)

    def menu():
        for _, (x, y, w, h) in app_windows(s):
            if (x, y, w, h) != icon and w > 60 and h > 60:
                return x, y, w, h
        return None

    rect = wait_ui(menu, what="the tray menu")
    words = wait_ui(lambda: [(t, x, y) for t, x, y in ocr_words(s, rect)
                                if t == title.split()[0]], what=f"{title!r} on screen")
    x, y, w, h = rect
    shot = save_screenshot(s, "capture-tray-menu.png", (x - 200, 0, w + 260, y + h + 40))
    print("screenshot:", shot)
    _, wx, wy = words[0]
    s.xdotool("mousemove", int(wx), int(wy))
    s.xdotool("click", 1)


def main():
    config = {"outputMode": "clipboard", "hotkeyEnabled": True, "shutterSound": False}
    with Session(tray=True, config=config) as s:
        s.start_app()
        s.settled_tray_icon()
        window = TextWindow(s, LINES, x=300, y=300)

        capture_and_check(s, window, lambda: s.click_tray(1), "the tray icon")
        capture_and_check(s, window, lambda: open_menu_and_choose(s, "Capture Text"),
                          "the menu's Capture Text")

        def shortcut():
            s.xdotool("windowfocus", "--sync", window.id)
            s.xdotool("key", "super+shift+o")

        capture_and_check(s, window, shortcut, "the global shortcut")
        # The grab takes the O: the window that had the focus never sees it.
        s.xdotool("windowfocus", "--sync", window.id)
        s.xdotool("key", "a")
        wait_ui(lambda: "a" in window.keys(), what="a key to reach the text window")
        check(not {"o", "O"} & set(window.keys()), "the shortcut's O never reached the window")

        def command_line():
            r = s.run_quillet("--capture")
            if r.returncode != 0:
                raise Failure(f"quillet --capture exited {r.returncode}: {r.stderr}")

        capture_and_check(s, window, command_line, "quillet --capture")

        dark = TextWindow(s, DARK_LINES, x=900, y=500, dark=True, title="e2e dark text")
        capture_and_check(s, dark, command_line, "a capture of a dark window")
        check(s.app.poll() is None, "the program is still running after five captures")
    print("capture triggers: all checks passed")


if __name__ == "__main__":
    main()
