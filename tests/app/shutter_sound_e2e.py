#!/usr/bin/env python3
"""The shutter sound through libcanberra into a private PulseAudio server.

The server has one sink that writes what it plays into a pipe (module-pipe-sink, clocked like
a sound card); the harness records the pipe and sox measures it. With no sound server at all,
every candidate counts as one that cannot play and the bell sounds.
"""
import os
import subprocess

from harness import Failure, PipeSink, Session, check, run_checks, wait_until

DRIVER = os.environ["SOUND_DRIVER"]
THEME = "/usr/share/sounds/freedesktop/stereo/"


def run_driver(env):
    out = subprocess.run([DRIVER], env=env, capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise Failure("driver failed: " + out.stderr)
    print(out.stdout, end="")
    return out.stdout.splitlines()


def peak(stats):
    return max(stats.get("Maximum amplitude", 0.0), -stats.get("Minimum amplitude", 0.0))


def with_sound_server():
    with Session(display=False, bus=False) as s:
        sink = PipeSink(s)
        start = sink.mark()
        lines = run_driver(s.env)
        check(lines == ["exists %scamera-shutter.oga yes" % THEME,
                        "play %scamera-shutter.oga ok" % THEME],
              f"the first candidate plays at once ({lines})")
        # The driver stays up until the sound has played; the sink is clocked, so the
        # recording holds it once half a second has been recorded after a loud stretch.
        try:
            wait_until(lambda: peak(sink.stats(start)) > 0.1 and
                       sink.stats(start).get("RMS     amplitude", 0) > 0.002 and
                       sink.seconds_since(start) > 0.5, timeout=30, interval=0.1,
                       what="the shutter sound in the sink")
        except Failure:
            raise Failure(f"the sink heard only silence: {sink.stats(start)}") from None
        stats = sink.stats(start)
        print("recorded:", {k: stats.get(k) for k in
                            ("Length (seconds)", "Maximum amplitude", "RMS     amplitude")})


def without_sound_server():
    with Session(display=False, bus=False) as s:
        env = dict(s.env, CANBERRA_DRIVER="pulse",
                   PULSE_RUNTIME_PATH=os.path.join(s.env["XDG_RUNTIME_DIR"], "pulse"))
        # A server address where none listens: libpulse neither finds nor spawns one.
        env["PULSE_SERVER"] = "unix:" + os.path.join(s.tmp, "no-server")
        lines = run_driver(env)
        expected = []
        for name in ("camera-shutter.oga", "screen-capture.oga", "complete.oga"):
            expected += ["exists %s%s yes" % (THEME, name),
                         "play %s%s failed: Not available" % (THEME, name)]
        expected.append("beep")
        check(lines == expected, f"every candidate fails and the bell sounds ({lines})")


if __name__ == "__main__":
    run_checks(with_sound_server, without_sound_server)
