#!/usr/bin/env python3
"""The program against a flood of capture requests and hostile settings files: one selection
stays on screen, memory stays flat, and the program keeps answering on D-Bus whatever the
settings file holds. Prints the figures it measured (resident memory, D-Bus answer times)."""
import os
import stat
import subprocess
import time

from harness import (QUILLET, Failure, RECOGNITION_TIMEOUT, Session, TextWindow, check,
                     click_text, popup_window, select_region, settings_window, wait_ui,
                     wait_until)

# Before requests were coalesced, 100 of them held 1.65 GB; one selection needs far less.
FLOOD = 100
FLOOD_GROWTH_LIMIT_MB = 300


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise Failure(f"no VmRSS for {pid}")


def dbus_ping_ms(s):
    """Round trip of one D-Bus call answered by the program's own event loop (the time
    includes starting dbus-send). Qt answers Peer.Ping on its own D-Bus thread, so the probe
    is the introspection of the program's object, which the main thread answers."""
    t0 = time.monotonic()
    r = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=20000",
                        "--dest=io.github.quillet.Quillet", "/io/github/quillet/Quillet",
                        "org.freedesktop.DBus.Introspectable.Introspect"], env=s.env,
                       capture_output=True, text=True, timeout=30)
    elapsed = (time.monotonic() - t0) * 1000
    if r.returncode != 0:
        raise Failure(f"no answer on D-Bus: {r.stderr.strip()}")
    return elapsed


def median_ping_ms(s, n=5):
    times = sorted(dbus_ping_ms(s) for _ in range(n))
    return times[n // 2]


def capture_flood():
    with Session() as s:
        s.start_app()
        time.sleep(1.0)  # let start-up settle before the baseline
        baseline = resident_mb(s.app.pid)
        t0 = time.monotonic()
        callers = [subprocess.Popen([QUILLET, "--capture"], env=s.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                   for _ in range(FLOOD)]
        spawned = time.monotonic() - t0
        codes = [p.wait(timeout=60) for p in callers]
        answered = time.monotonic() - t0
        check(codes == [0] * FLOOD, f"every --capture exits 0 (got {sorted(set(codes))})")
        wait_ui(lambda: len(s.overlay_windows()) >= len(s.screens), "the overlay")
        # Every caller has had its answer, so every request has been handled; a later request
        # makes whatever they opened reach the screen first.
        s.ordered_marker()
        overlays = len(s.overlay_windows())
        after = resident_mb(s.app.pid)
        print(f"flood: {FLOOD} `quillet --capture` started in {spawned:.2f} s, all answered "
              f"after {answered:.2f} s; overlays on screen: {overlays}; resident memory "
              f"{baseline:.0f} MB before, {after:.0f} MB after")
        check(overlays == len(s.screens),
              f"one selection on screen: {overlays} overlay(s) for {len(s.screens)} screen(s)")
        check(after - baseline < FLOOD_GROWTH_LIMIT_MB,
              f"resident memory grew by {after - baseline:.0f} MB, less than "
              f"{FLOOD_GROWTH_LIMIT_MB} MB")
        # One Escape ends the one selection; the next request opens a new one.
        s.xdotool("key", "Escape")
        wait_ui(lambda: not s.overlay_windows(), "Esc to end the selection")
        s.run_quillet("--capture")
        wait_ui(lambda: len(s.overlay_windows()) == len(s.screens), "a new overlay")
        s.xdotool("key", "Escape")
        wait_ui(lambda: not s.overlay_windows(), "Esc to end the new selection")
        check(s.app.poll() is None, "the program is still running")


def hostile_settings():
    digits = "7" * 1000000  # about a megabyte, still below the size refused as corrupt
    # (name, lays out the settings file at `path` in folder `tmp`; False to skip, what the
    # log must hold)
    def text(body):
        def make(path, tmp):
            with open(path, "w") as f:
                f.write(body)
            return True
        return make

    def device_link(path, tmp):
        node = os.path.join(tmp, "zero")
        try:
            os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, 5))
        except PermissionError:
            return False
        os.symlink(node, path)
        return True

    def fifo(path, tmp):
        os.mkfifo(path)
        return True

    cases = [
        ("ordinary settings", text("[General]\noutputMode=clipboard\n"), ""),
        ("a long run of digits in the window frame",
         text(f"[General]\nsettingsWindowFrame={digits}\n"), ""),
        ("huge numbers", text("[General]\nsettingsWindowFrame=\"{{2147483647, 2147483647}, "
                              "{2147483647, 2147483647}}\"\nresultPopupSize=\"{2147483647, "
                              "2147483647}\"\n"), ""),
        ("NaN and infinities",
         text("[General]\nsettingsWindowFrame=\"{{1e308, -1e308}, {nan, inf}}\"\n"), ""),
        ("comments and unknown lines",
         text("; mine\n[General]\n# keep this\noutputMode=popup\nwhatever line\n"), ""),
        ("a link to a device node", device_link, "it is not followed"),
        ("a FIFO", fifo, "is a FIFO, not a regular file"),
    ]
    def written(path):
        return "shutterSound=false" in open(path, errors="replace").read()

    def comments_kept(s, path):
        wait_until(lambda: written(path), what="the change to reach the file")
        text = open(path).read()
        check(all(line in text for line in ("; mine\n", "# keep this\n", "whatever line\n")),
              f"the user's comment and unknown lines are kept beside the change: {text!r}")

    def link_replaced(s, path):
        wait_until(lambda: not os.path.islink(path) and written(path),
                   what="the link to be replaced by the settings file")
        check(stat.S_ISCHR(os.lstat(os.path.join(s.tmp, "zero")).st_mode),
              "the device node is still a device node")

    def fifo_kept(s, path):
        wait_until(lambda: "Settings: could not write" in s.app_log(),
                   what="the refused write in the log")
        check(stat.S_ISFIFO(os.lstat(path).st_mode), "the FIFO is still a FIFO")

    after_change = {"comments and unknown lines": comments_kept,
                    "a link to a device node": link_replaced, "a FIFO": fifo_kept}
    results = []
    for name, make, logged in cases:
        with Session() as s:
            path = s.config_path()
            if not make(path, s.tmp):
                print(f"skipped (needs privileges): {name}")
                continue
            s.start_app()  # waits for the bus name: start-up did not block
            # The window reads the stored frame while it opens; D-Bus calls made meanwhile
            # show whether that blocks the event loop.
            opener = subprocess.Popen([QUILLET, "--settings"], env=s.env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            pings = [dbus_ping_ms(s)]
            while not s.windows(name="Quillet Settings") and len(pings) < 200:
                pings.append(dbus_ping_ms(s))
            window = settings_window(s)
            pings += [dbus_ping_ms(s) for _ in range(3)]
            opener.wait(timeout=30)
            x, y, w, h = s.geometry(window)
            results.append((name, max(pings), sorted(pings)[len(pings) // 2], len(pings)))
            check(0 < w <= 1920 and 0 < h <= 1080 and x < 1920 and y < 1080 and x + w > 0
                  and y + h > 0, f"{name}: the settings window is on the screen at {x},{y} "
                  f"{w}x{h}")
            if logged:
                wait_until(lambda: logged in s.app_log(), what=f"{logged!r} in the log")
            if name in after_change:
                # One change through the window, as a user makes it: the file is written.
                click_text(s, "Shutter sound", window)
                after_change[name](s, path)
            check(s.app.poll() is None, f"{name}: the program is still running")
    for name, worst, median, n in results:
        print(f"D-Bus answer with {name}: at most {worst:.1f} ms, median {median:.1f} ms "
              f"({n} calls while the settings window opened)")


def hostile_popup_size():
    """The stored popup size is read after every capture: digits, huge numbers, NaN."""
    for stored in ["7" * 1000000, "\"{2147483647, 2147483647}\"", "\"{nan, inf}\""]:
        with Session(config={"outputMode": "popup", "shutterSound": False,
                             "resultPopupSize": stored}) as s:
            s.start_app()
            window = TextWindow(s, ["Hostile popup size"], x=60, y=60, font_px=22)
            s.run_quillet("--capture")
            x, y, w, h = window.rect
            select_region(s, x + 2, y + 2, x + min(w, 420), y + min(h, 90))
            popup = wait_until(lambda: popup_window(s), timeout=RECOGNITION_TIMEOUT,
                               what="the result popup")
            px, py, pw, ph = s.geometry(popup)
            ms = median_ping_ms(s)
            print(f"popup with stored size {stored[:24]!r}: {pw}x{ph} at {px},{py}; "
                  f"D-Bus answer {ms:.1f} ms")
            check(pw <= 1920 and ph <= 1080, f"the popup ({pw}x{ph}) fits the screen")
            check(s.app.poll() is None, "the program is still running")


def capture_request_not_taken():
    """A process holds the program's bus name but never answers: `quillet --capture` says so
    and fails instead of reporting success."""
    with Session() as s:
        holder = s._spawn(["dbus-test-tool", "black-hole", "--name=io.github.quillet.Quillet"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(s.bus_name_owned, what="the black hole to own the bus name")
        r = s.run_quillet("--capture", timeout=60)
        check(r.returncode == 1, f"--capture exits 1 when nobody takes it (got {r.returncode})")
        check("did not take the request" in r.stderr, f"it says why: {r.stderr.strip()}")
        holder.terminate()


if __name__ == "__main__":
    capture_flood()
    capture_request_not_taken()
    hostile_settings()
    hostile_popup_size()
    print("hostile input: all checks passed")
