"""The program under conditions it cannot fix: no usable language pack (a clear message on the
tray icon and in the log, no crash, still capturing), a settings folder it may not write and a
settings file it may not read (it runs on the user's choices or the defaults, says so once, and
leaves the file as it was)."""
import os
import shutil
import stat
import subprocess
import tempfile

from harness import (QUILLET, RECOGNITION_TIMEOUT, Failure, Session, WindowImage, check,
                     click_text, find_text, select_region, settings_window, start_program,
                     wait_until, without_file_permission_override)

INSTALL_HINT = "install the tesseract-ocr-eng package"
REINSTALL_HINT = "reinstall the Tesseract language packages"



def program_refused(prefix, command):
    """Proves the file permissions hold for the program (root ignores them without the prefix)."""
    r = subprocess.run(prefix + ["sh", "-c", command], capture_output=True)
    check(r.returncode != 0, f"this machine lets the program through: {command}")


def tooltip_text(s):
    """Hovers the tray icon and reads the tool tip that opens."""
    before = set(s.windows(pid=s.app.pid))
    x, y, w, h = wait_until(lambda: s.tray_icon(), what="the tray icon")
    s.xdotool("mousemove", x + w // 2 - 2, y + h // 2)
    s.xdotool("mousemove", x + w // 2, y + h // 2)

    def tip():
        for window in s.windows(pid=s.app.pid):
            if window not in before:
                return window
        return None

    window = wait_until(tip, timeout=5, what="the tray icon's tool tip")
    return WindowImage(s, window).text()


def language_packs_missing():
    with Session(tray=True) as s:
        empty = os.path.join(s.tmp, "tessdata")
        os.makedirs(empty)
        s.env["TESSDATA_PREFIX"] = empty
        s.start_app()
        s.show_text_window(["Nothing can read this"], x=60, y=60, font_px=20)
        s.set_clipboard("untouched")
        expected = (f"Quillet OCR: OCR error: no usable Tesseract language model in {empty}: "
                    f"{INSTALL_HINT}")
        for attempt in (1, 2):
            r = s.run_quillet("--capture")
            check(r.returncode == 0, f"quillet --capture exited {r.returncode}: {r.stderr}")
            select_region(s, 50, 60, 460, 125)
            wait_until(lambda: s.app_log().count(expected) == attempt,
                       timeout=RECOGNITION_TIMEOUT,
                       what=f"log line {attempt}: {expected}")
            if attempt == 1:
                # The message stays on the icon for two seconds; the tip shows it meanwhile.
                tip = tooltip_text(s)
                print("tool tip:", tip)
                check("ocr error" in tip.lower() and "install the tesseract" in tip.lower(),
                      f"the tool tip reads {tip!r}")
            check(s.app.poll() is None, "the program survives the failed recognition")
        check(s.clipboard() == "untouched", f"the clipboard changed: {s.clipboard()!r}")
        check(not s.windows(name="Recognized Text"), "no popup for a failure")

    # The command line reader says the same and exits 2; a damaged model is told apart.
    ocr = os.path.join(os.path.dirname(QUILLET), "quillet-ocr")
    tmp = tempfile.mkdtemp(prefix="quillet-e2e-ocr-")
    try:
        image = os.path.join(tmp, "text.png")
        subprocess.run(["convert", "-size", "300x60", "xc:white", "-pointsize", "24", "-draw",
                        "text 10,40 'Hello reader'", image], check=True)
        empty, damaged = os.path.join(tmp, "empty"), os.path.join(tmp, "damaged")
        os.makedirs(empty)
        os.makedirs(damaged)
        with open(os.path.join(damaged, "eng.traineddata"), "wb") as f:
            f.write(os.urandom(65536))
        missing = os.path.join(tmp, "absent")
        cases = [
            (empty, f"no usable Tesseract language model in {empty}: {INSTALL_HINT}"),
            (missing, f"no Tesseract language data found (set TESSDATA_PREFIX or {INSTALL_HINT})"),
            (damaged, f'Tesseract could not load the models "eng" from {damaged}: '
                      f"{REINSTALL_HINT}"),
        ]
        for prefix, message in cases:
            r = subprocess.run([ocr, image], env=dict(os.environ, TESSDATA_PREFIX=prefix,
                                                      OMP_THREAD_LIMIT="1"),
                               capture_output=True, text=True, timeout=60)
            check(r.returncode == 2 and r.stderr.strip() == f"OCR error: {message}"
                  and not r.stdout,
                  f"TESSDATA_PREFIX={prefix}: status {r.returncode}, {r.stdout!r} {r.stderr!r}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def settings_folder_read_only():
    with Session(tray=True) as s:
        s.write_config({"outputMode": "clipboard", "shutterSound": False})
        folder = os.path.dirname(s.config_path())
        before = open(s.config_path(), "rb").read()
        os.chmod(s.config_path(), 0o444)
        os.chmod(folder, 0o555)
        os.chmod(s.config_home, 0o555)  # no autostart folder can be made either
        try:
            prefix = without_file_permission_override()
            program_refused(prefix, f"echo >> '{s.config_path()}'")
            program_refused(prefix, f"mkdir '{s.config_home}/autostart'")
            start_program(s, prefix + [QUILLET, "--settings"])
            window = settings_window(s)
            # Each of these assignments fails to reach the file; the program says so once.
            click_text(s, "Popup Only", window)
            click_text(s, "Shutter sound", window)
            click_text(s, "Shutter sound", window)
            click_text(s, "Launch at login", window)
            failure = f"Settings: could not write {s.config_path()}"
            autostart = ("LaunchAtLogin toggle failed: cannot create the directory "
                         f"{s.config_home}/autostart")
            wait_until(lambda: failure in s.app_log() and autostart in s.app_log(), timeout=5,
                       what=f"the log lines {failure!r} and {autostart!r}")
            check(s.app_log().count("Settings:") == 1, f"not one line:\n{s.app_log()}")
            print("log:", s.app_log().strip())
            check(open(s.config_path(), "rb").read() == before, "the settings file changed")
            check(sorted(os.listdir(folder)) == ["quillet.conf"], os.listdir(folder))
            check(sorted(os.listdir(s.config_home)) == ["quillet"], os.listdir(s.config_home))

            # The choice holds for this run: popup only, nothing on the clipboard.
            s.set_clipboard("untouched")
            s.show_text_window(["Readonly folder text"], x=60, y=60, font_px=20)
            s.run_quillet("--capture")
            select_region(s, 50, 60, 460, 125)
            popup = wait_until(lambda: (s.windows(name="Recognized Text") or [None])[0],
                               timeout=RECOGNITION_TIMEOUT, what="the result popup")
            find_text(s, "folder text", popup)
            check(s.clipboard() == "untouched", f"popup only copied: {s.clipboard()!r}")
            check(s.app.poll() is None, "the program is still running")
            check(s.app_log().count("Settings:") == 1, f"not one line:\n{s.app_log()}")

            # Once the folder may be written again, the next change stores every choice of
            # this run, the earlier ones included.
            os.chmod(s.config_home, 0o755)
            os.chmod(folder, 0o755)
            os.chmod(s.config_path(), 0o644)
            s.run_quillet("--settings")
            window = settings_window(s)
            click_text(s, "Show notification when copied", window)
            wait_until(lambda: s.read_config().get("showNotification") == "false", timeout=5,
                       what="the change to reach the file")
            config = s.read_config()
            check(config.get("outputMode") == "popup" and config.get("shutterSound") == "false"
                  and config.get("launchAtLogin") == "true", f"earlier choices lost: {config}")
            check(s.app_log().count("Settings:") == 1, f"not one line:\n{s.app_log()}")
        finally:
            os.chmod(s.config_home, stat.S_IRWXU)
            os.chmod(folder, stat.S_IRWXU)
            os.chmod(s.config_path(), 0o644)


def settings_file_unreadable():
    """A file the program may not even read: it starts from the defaults and never writes over
    the user's file (that would replace it by the few values changed in this run)."""
    with Session() as s:
        s.write_config({"outputMode": "clipboard", "hotkeyString": "ctrl+alt+5"})
        before = open(s.config_path(), "rb").read()
        os.chmod(s.config_path(), 0)
        try:
            prefix = without_file_permission_override()
            program_refused(prefix, f"cat '{s.config_path()}'")
            start_program(s, prefix + [QUILLET, "--settings"])
            window = settings_window(s)
            find_text(s, "Shutter sound", window)
            check(f"Settings: cannot read {s.config_path()}" in s.app_log(), s.app_log())
            click_text(s, "Shutter sound", window)
            wait_until(lambda: "Settings: could not write" in s.app_log(), timeout=5,
                       what="the write failure in the log")
            check(s.app.poll() is None, "the program is still running")
        finally:
            os.chmod(s.config_path(), 0o644)
        check(open(s.config_path(), "rb").read() == before, "the unreadable file was replaced")


if __name__ == "__main__":
    language_packs_missing()
    settings_folder_read_only()
    settings_file_unreadable()
    print("robustness: all checks passed")
