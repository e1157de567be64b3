#!/usr/bin/env python3
"""Installs the build into a temporary DESTDIR and packages it as a .deb, then checks both.

    install_test.py BUILD_DIR CMAKE CPACK TESSERACT

TESSERACT is "system" when the build links the system's libtesseract, "static" when it links
its own build of Tesseract in.

- the installed files are exactly the program's layout under the prefix /usr;
- the desktop file passes desktop-file-validate, the metainfo appstreamcli validate;
- the desktop file's Exec and Icon name an installed program and an installed icon, and it is
  D-Bus activatable through the installed session service, which starts the installed program
  under the application id;
- the tray icon and the symbols are installed as symbolic icons of the hicolor theme, each a
  one-colour SVG that hosts can recolour;
- the installed quillet finds the bundle installed beside it, not the one in the build tree;
- the .deb holds the same layout and depends on the package of every library the two
  executables link, plus the run-time packages, and recommends the other 13 language packs;
  with Tesseract linked in, it depends on Leptonica's package and not on libtesseract5.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

APP_ID = "io.github.quillet.Quillet"
BUNDLE = "usr/share/quillet/Quillet_Quillet.bundle"
SYMBOLS = ["checkmark.circle.fill", "exclamationmark.triangle", "lock.shield", "text.viewfinder",
           "arrow.triangle.2.circlepath"]
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
LANGUAGES = ["ara", "fra", "deu", "spa", "ita", "por", "rus", "chi-sim", "chi-tra", "jpn", "kor",
             "tur", "nld"]
RUNTIME = ["tesseract-ocr-eng", "libcanberra-pulse", "sound-theme-freedesktop"]

EXPECTED = {
    "usr/bin/quillet",
    "usr/bin/quillet-ocr",
    f"{BUNDLE}/menubar_icon.png",
    f"{BUNDLE}/menubar_icon@2x.png",
    f"{BUNDLE}/AppIcon.svg",
    f"{BUNDLE}/AppIcon.png",
    *(f"{BUNDLE}/symbols/{s}.svg" for s in SYMBOLS),
    *(f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES),
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/dbus-1/services/{APP_ID}.service",
    *(f"usr/share/icons/hicolor/symbolic/apps/{APP_ID}-{s}-symbolic.svg" for s in ["tray", *SYMBOLS]),
}

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL:", message)
    return ok


def run(*args, env=None, **kw):
    return subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=240, **kw)


def files_under(root):
    out = set()
    for dirpath, _, names in os.walk(root):
        for n in names:
            out.add(os.path.relpath(os.path.join(dirpath, n), root))
    return out


def check_layout(files, where):
    missing = sorted(EXPECTED - files)
    extra = sorted(files - EXPECTED)
    check(not missing, f"{where}: missing {missing}")
    check(not extra, f"{where}: unexpected files {extra}")


def check_installed(build, cmake, root):
    env = dict(os.environ, DESTDIR=root)
    r = run(cmake, "--install", build, "--prefix", "/usr", env=env)
    if not check(r.returncode == 0, f"cmake --install failed: {r.stderr}"):
        return
    check_layout(files_under(root), "install")
    for exe in ("quillet", "quillet-ocr"):
        check(os.access(os.path.join(root, "usr/bin", exe), os.X_OK), f"{exe} is not executable")

    desktop = os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")
    metainfo = os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
    r = run("desktop-file-validate", desktop)
    check(r.returncode == 0 and not r.stdout.strip(), f"desktop-file-validate: {r.stdout}{r.stderr}")
    r = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
    check(r.returncode == 0, f"appstreamcli validate: {r.stdout}{r.stderr}")

    entry = open(desktop).read()
    execs = re.findall(r"^Exec=(\S+)", entry, re.M)
    check(execs and all(e == "/usr/bin/quillet" for e in execs), f"desktop Exec lines {execs}")
    check(re.search(r"^X-KDE-DBUS-Restricted-Interfaces=org\.kde\.KWin\.ScreenShot2$", entry, re.M),
          "the desktop file does not ask KWin for its screenshot interface")
    icon = re.search(r"^Icon=(.*)$", entry, re.M)
    check(icon and icon.group(1) == APP_ID, "desktop Icon is not the application id")
    check(re.search(r"^DBusActivatable=true$", entry, re.M), "desktop file is not D-Bus activatable")
    service = open(os.path.join(root, f"usr/share/dbus-1/services/{APP_ID}.service")).read()
    check(re.search(rf"^Name={re.escape(APP_ID)}$", service, re.M), f"service Name in {service!r}")
    check(re.search(r"^Exec=/usr/bin/quillet$", service, re.M), f"service Exec in {service!r}")
    check(service.startswith("[D-BUS Service]"), "service file has no [D-BUS Service] group")
    for name in ["tray", *SYMBOLS]:
        svg = open(os.path.join(root, "usr/share/icons/hicolor/symbolic/apps",
                                f"{APP_ID}-{name}-symbolic.svg")).read()
        # The recolouring convention: the colour comes from one style class, every shape is
        # filled with it (hosts replace fills; strokes would keep their colour).
        check('id="current-color-scheme"' in svg and 'class="ColorScheme-Text"' in svg,
              f"{name}: no recolourable style")
        check("stroke" not in svg, f"{name}: a symbolic icon with strokes")
        fills = set(re.findall(r'fill="([^"]+)"', svg))
        check(fills == {"currentColor"}, f"{name}: fills {fills}")
    meta = open(metainfo).read()
    check(f"<id>{APP_ID}</id>" in meta, "metainfo id is not the application id")
    check(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>' in meta,
          "metainfo does not launch the desktop file")


def check_bundle_lookup(build, root):
    """Runs the installed quillet and sees which bundle it opens its tray icon from."""
    if not shutil.which("strace"):
        check(False, "strace is needed to watch the installed program's file lookups")
        return
    tmp = tempfile.mkdtemp(prefix="quillet-install-run-")
    trace = os.path.join(tmp, "trace")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(tmp, "c"),
               XDG_RUNTIME_DIR=tmp, HOME=tmp)
    env.pop("DISPLAY", None)
    installed = os.path.join(root, "usr/bin/quillet")
    bundle = os.path.join(root, BUNDLE)
    icon = os.path.join(bundle, "menubar_icon.png")
    log = open(os.path.join(tmp, "log"), "w+")
    # Its own process group, so that the bus, strace and quillet all end together.
    p = subprocess.Popen(["dbus-run-session", "--", "strace", "-f", "-qq", "-e", "trace=%file",
                          "-o", trace, installed], env=env, stdin=subprocess.DEVNULL,
                         stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and p.poll() is None:
        time.sleep(0.2)
        if os.path.exists(trace) and f'"{icon}", O_RDONLY' in open(trace).read():
            break
    try:
        os.killpg(p.pid, signal.SIGTERM)
        p.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
    except ProcessLookupError:
        pass
    try:
        os.killpg(p.pid, signal.SIGKILL)  # whatever of the group outlived the bus
    except ProcessLookupError:
        pass
    log.seek(0)
    err = log.read()
    log.close()
    seen = open(trace).read() if os.path.exists(trace) else ""
    shutil.rmtree(tmp, ignore_errors=True)
    opened_icon = re.search(r'open(at)?\([^"]*"' + re.escape(icon) + r'", O_RDONLY[^)]*\) = \d+',
                            seen)
    check(opened_icon, f"installed quillet did not open {icon}; its output: {err[-2000:]}")
    build_bundle = os.path.join(os.path.realpath(build), "Quillet_Quillet.bundle")
    check(build_bundle not in seen, "installed quillet looked into the build tree's bundle")
    check("could not load the data directory" not in err, f"installed quillet stopped: {err}")


def deb_field(info, name):
    m = re.search(rf"^ {name}: (.*)$", info, re.M)
    return [p.strip() for p in m.group(1).split(",")] if m else []


def package_names(relations):
    return {re.split(r"[\s(]", r, maxsplit=1)[0] for r in relations}


def needed_packages(executables):
    """The Debian packages that hold the shared libraries the executables link directly."""
    packages = {}
    multiarch = run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").stdout.strip()
    for exe in executables:
        dump = run("objdump", "-p", exe).stdout
        for soname in re.findall(r"^\s*NEEDED\s+(\S+)", dump, re.M):
            owner = run("dpkg", "-S", f"*/{multiarch}/{soname}").stdout.splitlines()
            if check(owner, f"no package holds {soname}"):
                packages[soname] = owner[0].split(":")[0]
    return packages


def check_package(build, cpack, root, tesseract):
    out = tempfile.mkdtemp(prefix="quillet-deb-")
    try:
        r = run(cpack, "-G", "DEB", "-B", out, "--config",
                os.path.join(build, "CPackConfig.cmake"), cwd=build)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if not check(r.returncode == 0 and debs == ["quillet_0.1.0_amd64.deb"],
                     f"cpack made {debs}: {r.stdout}{r.stderr}"):
            return
        deb = os.path.join(out, debs[0])
        info = run("dpkg-deb", "-I", deb).stdout
        check(re.search(r"^ Package: quillet$", info, re.M), "package name")
        check(re.search(r"^ Version: 0\.1\.0$", info, re.M), "package version")
        check(re.search(r"^ Architecture: amd64$", info, re.M), "package architecture")

        depends = package_names(deb_field(info, "Depends"))
        needed = needed_packages([os.path.join(root, "usr/bin", e) for e in
                                  ("quillet", "quillet-ocr")])
        for soname, package in sorted(needed.items()):
            check(package in depends, f"Depends lacks {package} (for {soname}): {depends}")
        # The system's Tesseract brings Leptonica; Tesseract linked in needs Leptonica itself.
        engine = "libtesseract5" if tesseract == "system" else "liblept5"
        for family in ("libqt6core6", "libqt6gui6", "libqt6widgets6", engine,
                       "libxcb1", "libcanberra0", "libc6", "libstdc++6"):
            check(family in needed.values(), f"the program no longer links {family}?")
        if tesseract == "static":
            check("libtesseract5" not in depends and "libtesseract5" not in needed.values(),
                  f"Tesseract is linked in, yet the package depends on libtesseract5: {depends}")
        for package in RUNTIME:
            check(package in depends, f"Depends lacks {package}: {depends}")
        recommends = deb_field(info, "Recommends")
        check(sorted(recommends) == sorted(f"tesseract-ocr-{l}" for l in LANGUAGES),
              f"Recommends {recommends}")
        check("gnome-shell-extension-appindicator" in deb_field(info, "Suggests"), "Suggests")

        contents = run("dpkg-deb", "-c", deb).stdout
        files = set()
        for line in contents.splitlines():
            path = line.split()[-1]
            if not line.startswith("d"):
                files.add(path.removeprefix("./"))
        check_layout(files, ".deb")
        check(re.search(r"^-rwxr-xr-x \S+\s+\d+ [\d-]+ [\d:]+ \./usr/bin/quillet$", contents,
                        re.M), "quillet in the .deb is not an executable file")
    finally:
        shutil.rmtree(out, ignore_errors=True)


def main():
    build, cmake, cpack, tesseract = sys.argv[1:5]
    build = os.path.abspath(build)
    root = tempfile.mkdtemp(prefix="quillet-destdir-")
    try:
        check_installed(build, cmake, root)
        if not failures:
            check_bundle_lookup(build, root)
        check_package(build, cpack, root, tesseract)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failure(s)")
        return 1
    print("install layout, validators, bundle lookup and .deb: all good")
    return 0


if __name__ == "__main__":
    sys.exit(main())
