"""The tray icon as users see it on real panels, and on a StatusNotifierItem host.

- tint2 in its default look (black panel, no _NET_SYSTEM_TRAY_COLORS) and trayer with a light
  tint: the embedded icon's ink is measured on a screenshot against the panel around it, and
  the luminance gap must be one an eye sees at a glance;
- a StatusNotifierWatcher with a host on the session bus (as KDE, GNOME's AppIndicator
  extension, Xfce and waybar have): the item registers, names the symbolic tray icon that the
  package installs, and its Activate method starts a capture.
"""
import os
import re
import subprocess
import sys

from harness import (BUILD_DIR, Failure, LineReader, Session, region_pixels, save_screenshot,
                     tray_selection_owner,
                     wait_until)

APP_ID = "io.github.quillet.Quillet"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WATCHER = os.path.join(BUILD_DIR, "tests", "e2e_sni_watcher")
# Relative luminance runs from 0 (black) to 1 (white); 0.4 is the gap between mid grey and
# white, far above what the eye needs to see an 18 px symbol.
MIN_GAP = 0.4
RING = 3


def check(condition, message):
    if not condition:
        raise Failure(message)


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def embedded_icon(s):
    """Quillet's icon window inside a tray (x, y, w, h in root pixels), once the tray has
    stopped moving it; None while it is not embedded."""
    tree = s.x("xwininfo", "-root", "-tree")
    for line in tree.splitlines():
        m = re.match(r'(\s*)0x[0-9a-f]+ "[^"]*": \("quillet" "[^"]*"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+'
                     r'\s+\+(-?\d+)\+(-?\d+)', line)
        if m and len(m.group(1)) > 5:  # below a top-level window: embedded
            w, h, x, y = map(int, m.groups()[1:])
            if 1 < w <= 64 and 1 < h <= 64:
                return x, y, w, h
    return None


def settled_icon(s):
    seen = []

    def settled():
        seen.append(embedded_icon(s))
        return seen[-1] if len(seen) >= 3 and seen[-1] and len(set(seen[-3:])) == 1 else None

    return wait_until(settled, timeout=30, interval=0.1, what="the icon to be embedded")


def ink_gap(s, icon):
    """(panel luminance, ink luminance): the panel is the median of a ring of pixels around
    the icon window, the ink the icon pixel farthest from it (the 95th percentile, so that a
    single stray pixel does not count)."""
    x, y, w, h = icon
    box = (x - RING, y - RING, w + 2 * RING, h + 2 * RING)
    data = region_pixels(s, box)
    width = box[2]
    ring, inside = [], []
    for i in range(0, len(data), 3):
        px, py = (i // 3) % width - RING, (i // 3) // width - RING
        lum = luminance(data[i:i + 3])
        (inside if 0 <= px < w and 0 <= py < h else ring).append(lum)
    ring.sort()
    panel = ring[len(ring) // 2]
    inside.sort(key=lambda l: abs(l - panel))
    ink = inside[int(len(inside) * 0.95)]
    return panel, ink


def visible_on(s, name, start_panel):
    start_panel(s)
    s.start_app()
    icon = settled_icon(s)
    last = {}

    def contrasts():
        last["gap"] = ink_gap(s, icon)
        panel, ink = last["gap"]
        return abs(ink - panel) >= MIN_GAP

    try:
        wait_until(contrasts, timeout=20, interval=0.2, what="the icon to stand out")
    finally:
        x, y, w, h = icon
        save_screenshot(s, f"tray-{name}.png", (x - 60, y - 8, w + 120, h + 16))
        if "gap" in last:
            panel, ink = last["gap"]
            print(f"{name}: panel luminance {panel:.3f}, icon ink {ink:.3f}, "
                  f"gap {abs(ink - panel):.3f}")
    check("no system tray" not in s.app_log(), f"{name}: 'no tray' with a tray: {s.app_log()}")


def tint2(s):
    """tint2 as it starts for a new user: its default configuration (a black panel at the
    bottom), under openbox."""
    s._spawn(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s._spawn(["tint2"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: tray_selection_owner(s.env["DISPLAY"]), timeout=30, what="tint2 to own the tray selection")


def trayer_light(s):
    s._spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
              "--height", "28", "--SetDockType", "true", "--transparent", "true",
              "--alpha", "0", "--tint", "0xdddddd"],
             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: tray_selection_owner(s.env["DISPLAY"]), timeout=30, what="trayer to own the tray selection")


def dbus(s, *args):
    r = subprocess.run(["dbus-send", "--session", "--print-reply", *args], env=s.env,
                       capture_output=True, text=True, timeout=20)
    check(r.returncode == 0, f"dbus-send {args}: {r.stderr}")
    return r.stdout


def status_notifier_host(s):
    watcher = s._spawn([WATCHER], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lines = LineReader(watcher.stdout)
    wait_until(lambda: "watching" in lines.lines, what="the watcher to own its name")
    s.start_app()
    item = wait_until(lambda: lines.matching(r"item (\S+)"), timeout=30,
                      what="the item to register")[0].group(1)
    service, _, path = item.partition("/")
    path = "/" + (path or "StatusNotifierItem")

    reply = dbus(s, f"--dest={service}", path, "org.freedesktop.DBus.Properties.Get",
                 "string:org.kde.StatusNotifierItem", "string:IconName")
    name = re.search(r'string "([^"]*)"', reply).group(1)
    check(name == f"{APP_ID}-tray-symbolic", f"IconName {name!r}")
    check(os.path.exists(os.path.join(SOURCE, "resources", "icons", "symbolic", name + ".svg")),
          f"no symbolic icon {name} to install")
    # Hosts without the icon theme fall back to the pixmaps.
    reply = dbus(s, f"--dest={service}", path, "org.freedesktop.DBus.Properties.Get",
                 "string:org.kde.StatusNotifierItem", "string:IconPixmap")
    check(re.search(r"int32 18\s+int32 18", reply), f"no 18 px pixmap in {reply[:300]}")

    dbus(s, f"--dest={service}", path, "org.kde.StatusNotifierItem.Activate", "int32:10",
         "int32:10")
    wait_until(lambda: len(s.overlay_windows()) == len(s.screens), timeout=30,
               what="Activate to start a capture")
    s.xdotool("key", "Escape")
    wait_until(lambda: not s.overlay_windows(), timeout=30, what="the capture to end")
    print(f"status notifier item {service}{path}: IconName {name}, Activate starts a capture")


def main():
    for name, panel in [("tint2-dark", tint2), ("trayer-light", trayer_light)]:
        with Session() as s:
            visible_on(s, name, panel)
    with Session() as s:
        status_notifier_host(s)
    print("ok")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("FAIL:", e)
        sys.exit(1)
