#!/usr/bin/python3
"""Screenshots of real applications showing corpus texts, added to a rendered corpus.

    apps.py CORPUS_DIR

On a private Xvfb: xterm (terminal, code and mixed texts, some of the UI texts), Mousepad, a
GTK editor (prose and mixed texts), and Chromium's headless screenshots of small pages (a UI
text of every language and the mixed texts with Latin words). Each window's screenshot is cut
to the text with a few pixels of margin, the way a user drags around it; some keep the whole
window (a loose selection). Appends rows to CORPUS_DIR/index.tsv (framing "app xterm",
"app mousepad", "app chromium") with ground truth files like the rendered crops. Needs Xvfb,
xterm, mousepad, chromium, ImageMagick's import and python3-pil (bench/packages.txt).
"""
import hashlib
import html
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import corpus  # noqa: E402

XTERM_CASES = [c for c in ("term-en-1 term-en-2 term-en-3 term-en-4 term-ru-1 term-de-1 "
                           "term-fr-1 term-tr-1 term-es-1 code-cpp-1 code-py-1 code-sh-1 "
                           "code-json-1 code-js-1 mixed-enfrru-1 mixed-enfrru-2 mixed-enfrru-3 "
                           "mixed-ruen-1 mixed-jaen-1 mixed-zhen-1 ui-en-2 ui-ru-2 ui-de-1 "
                           "ui-tr-3").split()]
MOUSEPAD_CASES = ["prose-%s-1" % lang for lang in corpus.LANGUAGES] + [
    "mixed-enrukoar-1", "mixed-cjk-1", "mixed-dezhru-1", "mixed-aren-2"]
CHROMIUM_CASES = ["ui-%s-3" % lang for lang in corpus.LANGUAGES] + [
    "prose-%s-2" % lang for lang in corpus.LANGUAGES] + [
    "mixed-aren-1", "mixed-zhten-1", "mixed-koen-1", "mixed-arfr-1", "mixed-tren-1"]
HTML_LANG = {"zh-Hans": "zh-CN", "zh-Hant": "zh-TW"}


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def pick(case_id, salt, n):
    """A choice among n that follows from the case id."""
    return int(hashlib.sha1((case_id + salt).encode()).hexdigest()[:8], 16) % n


def look(case_id, sizes):
    """(dark theme?, font size) of a case's screenshot: both follow from its id."""
    return pick(case_id, "theme", 2) == 1, sizes[pick(case_id, "size", len(sizes))]


def ink_box(img, background, threshold=40):
    """Bounding box of the pixels that differ from the background colour."""
    bg = Image.new("RGB", img.size, background)
    diff = ImageChops.difference(img.convert("RGB"), bg).convert("L").point(
        lambda v: 255 if v > threshold else 0)
    return diff.getbbox()


def cut(img, box, margin):
    x1, y1, x2, y2 = box
    return img.crop((max(0, x1 - margin), max(0, y1 - margin), min(img.width, x2 + margin),
                     min(img.height, y2 + margin)))


class Display:
    def __init__(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp",
                                      "-screen", "0", "1600x1000x24"], pass_fds=(w,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.tmp = tempfile.mkdtemp(prefix="quillet-bench-apps-")
        self.env = dict(os.environ, DISPLAY=":" + number, HOME=self.tmp,
                        XDG_CONFIG_HOME=os.path.join(self.tmp, "config"),
                        XDG_RUNTIME_DIR=self.tmp, GSETTINGS_BACKEND="keyfile",
                        NO_AT_BRIDGE="1")
        self.env.pop("WAYLAND_DISPLAY", None)

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def window_of(self, pid, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                               env=self.env, capture_output=True, text=True)
            ids = r.stdout.split()
            if ids:
                return ids[-1]
            time.sleep(0.1)
        raise RuntimeError("no window")

    def shoot(self, window, path):
        subprocess.run(["import", "-window", window, path], env=self.env, check=True)
        return Image.open(path).convert("RGB")


class Writer:
    def __init__(self, corpus_dir):
        self.dir = corpus_dir
        self.index = open(os.path.join(corpus_dir, "index.tsv"), "a", encoding="utf-8")
        self.count = 0

    def add(self, name, img, case, family, size, dark, app):
        case_id, languages, style, _, lines = case
        theme = "dark" if dark else "light"
        img.save(os.path.join(self.dir, name + ".png"))
        with open(os.path.join(self.dir, name + ".gt.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        self.index.write(f"{name}.png\t{case_id}\t{languages}\t{style}\t{family}\t{size}\t"
                         f"{theme}\tapp\t1x\tapp {app}\n")
        self.count += 1


def xterm(display, cases, out):
    for case in cases:
        case_id, _, _, _, lines = case
        dark, points = look(case_id, (10, 11, 12))
        text = os.path.join(display.tmp, "text.txt")
        with open(text, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        colours = ["-bg", "#000000", "-fg", "#d0d0d0"] if dark else ["-bg", "#ffffff", "-fg",
                                                                       "#000000"]
        # The cursor hidden: it is not text, and no user selects it.
        p = subprocess.Popen(["xterm", "-fa", "DejaVu Sans Mono", "-fs", str(points),
                              "-geometry", "90x14+0+0", *colours, "-e", "sh", "-c",
                              "printf '\\033[?25l'; cat \"$0\"; exec sleep 600", text],
                             env=display.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        try:
            win = display.window_of(p.pid)
            time.sleep(0.6)
            img = display.shoot(win, os.path.join(display.tmp, "shot.png"))
        finally:
            p.terminate()
            p.wait()
        bg = (0, 0, 0) if dark else (255, 255, 255)
        box = ink_box(img, bg)
        loose = pick(case_id, "loose", 4) == 0
        crop = img if loose else cut(img, box, 5)
        out.add(f"app-xterm-{case_id}", crop, case, "DejaVu Sans Mono", points,
                dark, "xterm")


def mousepad(display, cases, out):
    for case in cases:
        case_id, languages, _, kind, lines = case
        dark, points = look(case_id, (10, 11, 13))
        family = {"serif": "Noto Serif", "mono": "DejaVu Sans Mono"}.get(kind, "Noto Sans")
        settings = [("org.xfce.mousepad.preferences.view", "use-default-monospace-font",
                     "false"),
                    ("org.xfce.mousepad.preferences.view", "font-name",
                     f"'{family} {points}'"),
                    ("org.xfce.mousepad.preferences.view", "color-scheme",
                     "'oblivion'" if dark else "'classic'"),
                    ("org.xfce.mousepad.preferences.window", "menubar-visible", "false"),
                    ("org.xfce.mousepad.preferences.window", "toolbar-visible", "false"),
                    ("org.xfce.mousepad.preferences.window", "statusbar-visible", "false")]
        for schema, key, value in settings:
            subprocess.run(["gsettings", "set", schema, key, value], env=display.env,
                           check=True)
        text = os.path.join(display.tmp, f"{case_id}.txt")
        with open(text, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        p = subprocess.Popen(["mousepad", "--disable-server", text], env=display.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            win = display.window_of(p.pid)
            subprocess.run(["xdotool", "windowsize", win, "900", "420"], env=display.env)
            time.sleep(1.0)
            img = display.shoot(win, os.path.join(display.tmp, "shot.png"))
        finally:
            p.terminate()
            p.wait()
        # The text view's colour, from its lower left corner (no status bar), and its rows:
        # those below any bar across the top (the root account's warning), which colours both
        # ends of its rows; the window's own edge of one or two pixels left out.
        w, h = img.width, img.height
        bg = img.getpixel((6, h - 8))
        top = 0
        for y in range(h // 2):
            left, right = img.getpixel((1, y)), img.getpixel((w - 4, y))
            if left != bg and left == right:
                top = y + 1
        view = img.crop((3, top + 2, w - 3, h - 3))
        box = ink_box(view, bg)
        if box is None:
            log(f"mousepad showed nothing for {case_id}")
            continue
        out.add(f"app-mousepad-{case_id}", cut(view, box, 6), case, family, points, dark,
                "mousepad")


def chromium(display, cases, out):
    for case in cases:
        case_id, languages, style, kind, lines = case
        dark, px = look(case_id, (13, 14, 16))
        generic = {"serif": "serif", "mono": "monospace"}.get(kind, "sans-serif")
        lang = languages.split("+")[0]
        bg, fg = ("#202124", "#e8eaed") if dark else ("#ffffff", "#202124")
        page = os.path.join(display.tmp, "page.html")
        body = "".join(f'<div dir="auto">{html.escape(line)}</div>' for line in lines)
        with open(page, "w", encoding="utf-8") as f:
            f.write(f'<!doctype html><html lang="{HTML_LANG.get(lang, lang)}"><head>'
                    f'<meta charset="utf-8"><style>body{{margin:16px;background:{bg};'
                    f'color:{fg};font:{px}px {generic}}} div{{white-space:pre;'
                    f'line-height:{1.5 if style == "prose" else 1.8}}}</style></head>'
                    f'<body>{body}</body></html>')
        shot = os.path.join(display.tmp, "chromium.png")
        if os.path.exists(shot):
            os.remove(shot)
        subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                        "--hide-scrollbars", "--force-device-scale-factor=1",
                        "--window-size=900,400", f"--user-data-dir={display.tmp}/chromium",
                        f"--screenshot={shot}", "file://" + page], env=display.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        img = Image.open(shot).convert("RGB")
        box = ink_box(img, img.getpixel((2, 2)))
        if box is None:
            log(f"chromium showed nothing for {case_id}")
            continue
        out.add(f"app-chromium-{case_id}", cut(img, box, 8), case, generic, px, dark,
                "chromium")


def main():
    corpus_dir = sys.argv[1]
    cases = {c[0]: c for c in corpus.read_cases()}
    missing = [t for t in ("Xvfb", "xterm", "mousepad", "chromium", "import", "xdotool",
                           "gsettings") if not shutil.which(t)]
    if missing:
        sys.exit("apps.py needs " + " ".join(missing) + " (bench/packages.txt)")
    out = Writer(corpus_dir)
    display = Display()
    try:
        xterm(display, [cases[c] for c in XTERM_CASES], out)
        mousepad(display, [cases[c] for c in MOUSEPAD_CASES], out)
        chromium(display, [cases[c] for c in CHROMIUM_CASES], out)
    finally:
        display.close()
        out.index.close()
    log(f"{out.count} application screenshots in {corpus_dir}")


if __name__ == "__main__":
    main()
