#!/usr/bin/env python3
"""How soon the dimmed overlays stand on both outputs of a headless sway after a capture
request, measured by pixels: `quillet --capture` (a second process forwarding the request
over D-Bus) and the compositor's key binding, each repeated, with Quillet already running.

    bench/wayland/run.py BUILD_DIR [--runs N]

The clock starts just before the request and stops when a one-pixel grab (grim, through the
compositor's screencopy) of each output shows the dimmed background; a probe of both outputs
takes a few milliseconds, which the figures include. Each overlay is cancelled with Escape
before the next request.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "wayland"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    os.environ["QUILLET_BIN"] = os.path.join(build, "src", "quillet")
    os.environ["QUILLET_BUILD_DIR"] = build
    from sway_session import CAPTURE_KEYS, OUTPUTS, SwaySession  # noqa: E402
    from harness import wait_until  # noqa: E402

    def pixel(s, output_x):
        r = subprocess.run(["grim", "-t", "ppm", "-g", f"{output_x + 5},5 1x1", "-"],
                           env=s.env, cwd=s.tmp, capture_output=True, **s.user.popen_args())
        return max(r.stdout[-3:]) if r.returncode == 0 and len(r.stdout) >= 3 else 255

    with SwaySession() as s:
        path = os.path.join(s.env["XDG_CONFIG_HOME"], "quillet", "quillet.conf")
        with open(path, "w") as f:
            f.write("[General]\noutputMode=clipboard\nshutterSound=false\n")
        s.user.own(path)
        s.start_app()
        wait_until(lambda: s.run_quillet("--help").returncode == 0, timeout=30)
        time.sleep(2)  # start-up work (the recognition models) out of the way of the first run
        background = pixel(s, 0)
        print(f"background {background}, dimmed below {background - 8}")

        def dimmed():
            return all(pixel(s, x) < background - 8 for _, x in OUTPUTS)

        triggers = {
            "quillet --capture": lambda: subprocess.Popen(
                [os.environ["QUILLET_BIN"], "--capture"], env=s.env, cwd=s.tmp,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **s.user.popen_args()),
            "sway binding": lambda: s.press_keys(*CAPTURE_KEYS, new_keymap_wait=False),
        }
        for name, trigger in triggers.items():
            times = []
            for _ in range(args.runs):
                started = time.monotonic()
                trigger()
                wait_until(dimmed, timeout=30, interval=0.0, what="both outputs dimmed")
                times.append((time.monotonic() - started) * 1000)
                s.press_keys("Escape")
                wait_until(lambda: not dimmed(), timeout=30, what="the overlays gone")
            times.sort()
            print(f"{name}: median {statistics.median(times):.0f} ms, "
                  f"p90 {times[int(len(times) * 0.9) - 1]:.0f} ms, min {times[0]:.0f} ms, "
                  f"max {times[-1]:.0f} ms over {len(times)} requests")


if __name__ == "__main__":
    main()
