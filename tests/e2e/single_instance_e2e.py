"""One Quillet per session: `quillet --capture` reaches the running instance (or starts one),
a second plain `quillet` changes nothing, and a corrupt settings file never stops it.

That a launch started no capture is read after the ordered marker (the settings window opened
by a later request): an overlay the launch had shown would be on screen by then."""
from harness import Session, check, run_checks, wait_until


def capture_reaches_the_running_instance():
    with Session() as s:
        app = s.start_app()
        s.ordered_marker()
        check(not s.overlay_windows(), "no overlay before a request")
        r = s.run_quillet("--capture")
        check(r.returncode == 0, f"--capture exited {r.returncode}: {r.stderr}")
        wait_until(s.overlay_windows, what="the running instance to show its overlay")
        s.xdotool("key", "Escape")
        wait_until(lambda: not s.overlay_windows(), what="Esc to end the selection")

        r = s.run_quillet()  # a second plain launch
        check(r.returncode == 0, f"second launch exited {r.returncode}")
        s.ordered_marker()
        check(app.poll() is None, "the first instance is still running")
        check(not s.overlay_windows(), "a plain launch starts no capture")
        check(s.bus_name_owned(), "the first instance still owns the name")


def capture_starts_the_program_when_none_runs():
    with Session() as s:
        s.start_app("--capture")
        wait_until(s.overlay_windows, what="the overlay of a freshly started instance")
        s.xdotool("key", "Escape")
        wait_until(lambda: not s.overlay_windows(), what="Esc to end the selection")
        s.ordered_marker()
        check(s.app.poll() is None, "the program stays running in the tray after the capture")


def corrupt_settings_give_the_defaults():
    with Session() as s:
        with open(s.config_path(), "wb") as f:
            f.write(b"[General\noutputMode=popup\n\x00\xff\xfe garbage [[[")
        s.start_app()
        wait_until(lambda: "could not be read" in s.app_log(), what="the log line")
        s.ordered_marker()
        check(s.app.poll() is None, "the program survives a corrupt settings file")
        with open(s.config_path() + ".corrupt", "rb") as f:
            check(f.read().startswith(b"[General\noutputMode"), "the old file is kept aside")


if __name__ == "__main__":
    run_checks(capture_reaches_the_running_instance, capture_starts_the_program_when_none_runs,
               corrupt_settings_give_the_defaults)
