#!/usr/bin/env python3
"""Measures the whole program under Xvfb: start-up to tray icon, idle memory before the first
capture and after 100 captures, shortcut press to overlay on screen (two 1920x1080 screens),
and mouse-up to text on the clipboard for a 5-line crop.

    python3 bench/app/run.py [BUILD_DIR]

Prints a Markdown table. Each timing is the median of several runs.
"""
import os
import statistics
import sys
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
os.environ.setdefault("QUILLET_BIN", os.path.join(BUILD, "src", "quillet"))
os.environ.setdefault("QUILLET_BUILD_DIR", BUILD)
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))

import harness  # noqa: E402
from harness import Session, wait_until  # noqa: E402

LINES = [
    "Quarterly report for the design team",
    "Open issues: 14 critical, 32 minor",
    "Next review meeting on Thursday at 10:30",
    "Contact support@example.org for access",
    "Version 2.4.1 released on 12 March",
]


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def poll(predicate, timeout=5.0):
    start = time.perf_counter()
    while time.perf_counter() - start < timeout:
        if predicate():
            return time.perf_counter() - start
        time.sleep(0.002)
    raise harness.Failure("timed out")


def main():
    rows = []
    config = {"hotkeyEnabled": True, "hotkeyString": "cmd+shift+o", "outputMode": "clipboard",
              "shutterSound": False, "showNotification": False}
    with Session(screens=((1920, 1080), (1920, 1080)), tray=True, config=config) as s:
        # Start-up to tray icon.
        t0 = time.perf_counter()
        app = s.start_app(wait_ready=False)
        startup = poll(lambda: s.tray_icon() is not None, timeout=20)
        rows.append(("start-up to tray icon", f"{startup * 1000:.0f} ms"))
        time.sleep(3.0)  # models warm up in the background
        idle = rss_mb(app.pid)
        rows.append(("idle resident memory before the first capture", f"{idle:.1f} MB"))

        s.show_text_window(LINES, x=200, y=200, font_px=15)
        # Shortcut to overlay on screen.
        overlay_times = []
        for _ in range(7):
            start = time.perf_counter()
            s.xdotool("key", "super+shift+o")
            poll(lambda: s.overlay_windows())
            overlay_times.append(time.perf_counter() - start)
            s.xdotool("key", "Escape")
            poll(lambda: not s.overlay_windows())
            time.sleep(0.2)
        rows.append(("shortcut press to overlay on screen (2 x 1920x1080)",
                     f"{statistics.median(overlay_times) * 1000:.0f} ms"))

        # Mouse-up to clipboard, 5-line crop; then 100 captures in a row for memory.
        clip_times = []
        for i in range(100):
            s.set_clipboard(f"marker {i}")
            s.xdotool("key", "super+shift+o")
            poll(lambda: s.overlay_windows())
            s.xdotool("mousemove", 195, 195)
            s.xdotool("mousedown", 1)
            s.xdotool("mousemove", 400, 300)
            s.xdotool("mousemove", 760, 340)
            start = time.perf_counter()
            s.xdotool("mouseup", 1)
            poll(lambda: (s.clipboard() or "").startswith("Quarterly"), timeout=10)
            clip_times.append(time.perf_counter() - start)
        rows.append(("mouse-up to text on the clipboard, 5-line crop",
                     f"{statistics.median(clip_times) * 1000:.0f} ms (median of 100)"))
        after = rss_mb(app.pid)
        rows.append(("resident memory after 100 captures", f"{after:.1f} MB"))

    print("| measure | value |")
    print("|---|---|")
    for name, value in rows:
        print(f"| {name} | {value} |")


if __name__ == "__main__":
    main()
