"""One Quillet per session: `quillet --capture` reaches the running instance (or starts one),
a second plain `quillet` changes nothing, and a corrupt settings file never stops it."""
import time

from harness import Failure, Session, wait_until


def check(condition, message):
    if not condition:
        raise Failure(message)


def capture_reaches_the_running_instance():
    with Session() as s:
        app = s.start_app()
        time.sleep(0.5)
        check(not s.overlay_windows(), "no overlay before a request")
        r = s.run_quillet("--capture")
        check(r.returncode == 0, f"--capture exited {r.returncode}: {r.stderr}")
        wait_until(s.overlay_windows, what="the running instance to show its overlay")
        s.xdotool("key", "Escape")
        wait_until(lambda: not s.overlay_windows(), what="Esc to end the selection")

        r = s.run_quillet()  # a second plain launch
        check(r.returncode == 0, f"second launch exited {r.returncode}")
        check(app.poll() is None, "the first instance is still running")
        time.sleep(0.3)
        check(not s.overlay_windows(), "a plain launch starts no capture")
        check(s.bus_name_owned(), "the first instance still owns the name")


def capture_starts_the_program_when_none_runs():
    with Session() as s:
        s.start_app("--capture")
        wait_until(s.overlay_windows, what="the overlay of a freshly started instance")
        s.xdotool("key", "Escape")
        wait_until(lambda: not s.overlay_windows(), what="Esc to end the selection")
        time.sleep(0.3)
        check(s.app.poll() is None, "the program stays running in the tray after the capture")


def corrupt_settings_give_the_defaults():
    with Session() as s:
        with open(s.config_path(), "wb") as f:
            f.write(b"[General\noutputMode=popup\n\x00\xff\xfe garbage [[[")
        s.start_app()
        time.sleep(0.5)
        check(s.app.poll() is None, "the program survives a corrupt settings file")
        wait_until(lambda: "could not be read" in s.app_log(), what="the log line")
        with open(s.config_path() + ".corrupt", "rb") as f:
            check(f.read().startswith(b"[General\noutputMode"), "the old file is kept aside")


if __name__ == "__main__":
    capture_reaches_the_running_instance()
    capture_starts_the_program_when_none_runs()
    corrupt_settings_give_the_defaults()
    print("single instance: all checks passed")
