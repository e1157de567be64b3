"""The tray icon as users see it on real panels, and on a StatusNotifierItem host.

- tint2 in its default look (a black panel, no _NET_SYSTEM_TRAY_COLORS) and trayer with a
  light tint: the embedded icon's ink is measured on a screenshot against the panel around
  it, and the luminance gap must be one an eye sees at a glance;
- the panel's look changes under a running Quillet: a tray that publishes
  _NET_SYSTEM_TRAY_COLORS gets the colour it asks for, and a new tray with another look gets
  an icon that stands out on it;
- a StatusNotifierWatcher with a host on the session bus (as KDE, GNOME's AppIndicator
  extension, Xfce and waybar have): the item registers, names the symbolic tray icon that the
  package installs, and its Activate method starts a capture.
"""
import os
import re
import subprocess

from harness import (Session, check, region_pixels, run_checks, save_screenshot, test_program,
                     wait_until)

APP_ID = "io.github.quillet.Quillet"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Relative luminance runs from 0 (black) to 1 (white); 0.4 is the gap between mid grey and
# white, far above what the eye needs to see an 18 px symbol.
MIN_GAP = 0.4
RING = 3


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = rgb
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def panel_and_ink(s, icon):
    """(panel luminance, ink luminance): the panel is the median of a ring of pixels around
    the icon window, the ink the icon pixel farthest from it (the 95th percentile, so that a
    single stray pixel does not count)."""
    x, y, w, h = icon
    box = (x - RING, y - RING, w + 2 * RING, h + 2 * RING)
    data = region_pixels(s, box)
    ring, inside = [], []
    for i in range(0, len(data), 3):
        px, py = (i // 3) % box[2] - RING, (i // 3) // box[2] - RING
        lum = luminance(data[i:i + 3])
        (inside if 0 <= px < w and 0 <= py < h else ring).append(lum)
    ring.sort()
    panel = ring[len(ring) // 2]
    inside.sort(key=lambda l: abs(l - panel))
    return panel, inside[int(len(inside) * 0.95)]


def stands_out(s, name):
    s.start_app()
    icon = s.settled_tray_icon()
    last = {}

    def contrasts():
        last["panel"], last["ink"] = panel_and_ink(s, icon)
        return abs(last["ink"] - last["panel"]) >= MIN_GAP

    try:
        wait_until(contrasts, timeout=20, interval=0.2, what=f"the icon to stand out on {name}")
    finally:
        x, y, w, h = icon
        save_screenshot(s, f"tray-{name}.png", (x - 60, y - 8, w + 120, h + 16))
        if last:
            print(f"{name}: panel luminance {last['panel']:.3f}, icon ink {last['ink']:.3f}, "
                  f"gap {abs(last['ink'] - last['panel']):.3f}", flush=True)
    check(abs(last["ink"] - last["panel"]) >= MIN_GAP, f"the icon stands out on {name}")


def ink_colour(s, icon):
    """The RGB of the icon pixel that differs most from the panel's median colour."""
    x, y, w, h = icon
    data = region_pixels(s, icon)
    pixels = [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]
    panel = [sorted(p[c] for p in pixels)[len(pixels) // 2] for c in range(3)]
    return max(pixels, key=lambda p: sum((p[c] - panel[c]) ** 2 for c in range(3)))


def look_changes():
    with Session() as s:
        s.start_tray(tint="0xdddddd", transparent=True)
        stands_out(s, "trayer-light-before")
        # The tray says which foreground it wants: that colour wins over the panel's pixels.
        manager = s.tray_manager()
        red = ",".join(["65535", "0", "0"] * 4)
        s.x("xprop", "-id", str(manager), "-f", "_NET_SYSTEM_TRAY_COLORS", "32c", "-set",
            "_NET_SYSTEM_TRAY_COLORS", red)
        icon = s.settled_tray_icon()
        wait_until(lambda: (lambda r, g, b: r > 200 and g < 80 and b < 80)(*ink_colour(s, icon)),
                   timeout=20, interval=0.2, what="the icon to take the tray's colour")
        check(True, f"the icon takes the colour the tray publishes ({ink_colour(s, icon)})")
        save_screenshot(s, "tray-published-colour.png", (icon[0] - 60, icon[1] - 8,
                                                          icon[2] + 120, icon[3] + 16))
        # A new tray with a dark look embeds the running icon, which follows it.
        s.stop_tray()
        s.start_tray(tint="0x202020", transparent=True)
        icon = s.settled_tray_icon()
        last = {}

        def contrasts():
            last["panel"], last["ink"] = panel_and_ink(s, icon)
            return abs(last["ink"] - last["panel"]) >= MIN_GAP

        wait_until(contrasts, timeout=20, interval=0.2, what="the icon to stand out on the new tray")
        save_screenshot(s, "tray-new-dark-tray.png", (icon[0] - 60, icon[1] - 8, icon[2] + 120,
                                                      icon[3] + 16))
        check(True, f"on a new dark tray the icon stands out again (panel {last['panel']:.3f}, "
                    f"ink {last['ink']:.3f})")


def tint2_dark():
    with Session(window_manager=True) as s:
        s.start_tint2()
        stands_out(s, "tint2-dark")


def trayer_light():
    with Session() as s:
        s.start_tray(tint="0xdddddd", transparent=True)
        stands_out(s, "trayer-light")


def dbus(s, *args):
    r = subprocess.run(["dbus-send", "--session", "--print-reply", *args], env=s.env,
                       capture_output=True, text=True, timeout=20)
    check(r.returncode == 0, f"dbus-send {' '.join(args[:3])} answered ({r.stderr.strip()})")
    return r.stdout


def status_notifier_host():
    with Session() as s:
        watcher = s.start([test_program("e2e_sni_watcher")], stdin=False)
        watcher.expect("watching")
        s.start_app()
        item = watcher.wait_line(r"item (\S+)", what="the item to register").group(1)
        service, _, path = item.partition("/")
        path = "/" + (path or "StatusNotifierItem")

        def item_property(name):
            return dbus(s, f"--dest={service}", path, "org.freedesktop.DBus.Properties.Get",
                        "string:org.kde.StatusNotifierItem", f"string:{name}")

        name = re.search(r'string "([^"]*)"', item_property("IconName")).group(1)
        check(name == f"{APP_ID}-tray-symbolic", f"the item names the symbolic icon ({name})")
        check(os.path.exists(os.path.join(SOURCE, "resources", "icons", "symbolic", name + ".svg")),
              f"{name} is one of the symbolic icons the package installs")
        # Hosts that cannot find the name in their theme show the pixmaps.
        check(re.search(r"int32 18\s+int32 18", item_property("IconPixmap")),
              "the item also carries an 18 px pixmap")

        dbus(s, f"--dest={service}", path, "org.kde.StatusNotifierItem.Activate", "int32:10",
             "int32:10")
        wait_until(lambda: len(s.overlay_windows()) == len(s.screens), timeout=30,
                   what="Activate to start a capture")
        check(True, "Activate on the item starts a capture")
        s.xdotool("key", "Escape")
        wait_until(lambda: not s.overlay_windows(), timeout=30, what="the capture to end")


if __name__ == "__main__":
    run_checks(tint2_dark, trayer_light, look_changes, status_notifier_host)
