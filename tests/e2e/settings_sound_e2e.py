"""The shutter sound as set: a capture with "Shutter sound" on is heard in the sound server's
sink; switched off in the settings window, the next capture is silent. The sink writes what it
plays into a pipe; sox measures the recording."""
from harness import (RECOGNITION_TIMEOUT, Failure, PipeSink, Session, check, click_text,
                     select_region, settings_window, wait_until)

LOUD = 0.1  # peak amplitude of the shutter sound is far above this (full scale is 1)
QUIET = 0.002  # a silent sink records exact zeros



def capture(s, sink, sentinel):
    """One capture of the text window by `quillet --capture`; returns the sink position from
    just before it. Waits until the text is on the clipboard."""
    s.set_clipboard(sentinel)
    start = sink.mark()
    r = s.run_quillet("--capture")
    check(r.returncode == 0, f"quillet --capture exited {r.returncode}: {r.stderr}")
    select_region(s, 50, 60, 460, 125)
    wait_until(lambda: "shutter" in (s.clipboard() or ""), timeout=RECOGNITION_TIMEOUT,
               what="the recognised text on the clipboard")
    return start


def peak(stats):
    return max(stats.get("Maximum amplitude", 0.0), -stats.get("Minimum amplitude", 0.0))


def main():
    with Session() as s:
        sink = PipeSink(s)
        s.start_app()
        s.show_text_window(["The shutter speaks"], x=60, y=60, font_px=20)

        start = capture(s, sink, "first")
        try:
            wait_until(lambda: peak(sink.stats(start)) > LOUD, timeout=10,
                       what="the shutter sound in the sink")
        except Failure:
            raise Failure(f"no sound with the setting on: {sink.stats(start)}")
        print("with sound:", sink.stats(start))

        s.run_quillet("--settings")
        window = settings_window(s)
        click_text(s, "Shutter sound", window)
        wait_until(lambda: s.read_config().get("shutterSound") == "false", timeout=5,
                   what="shutterSound=false in quillet.conf")

        start = capture(s, sink, "second")
        # The sink is clocked like a sound card: 2 s recorded are 2 s passed, long after the
        # grab (the sound plays right after it, before recognition).
        wait_until(lambda: sink.seconds_since(start) > 2.0, timeout=15,
                   what="two seconds of recording")
        stats = sink.stats(start)
        print("without sound:", stats)
        check(peak(stats) < QUIET, f"the sink heard a sound with the setting off: {stats}")
        check(s.app.poll() is None, "the program is still running")
    print("shutter sound: all checks passed")


if __name__ == "__main__":
    main()
