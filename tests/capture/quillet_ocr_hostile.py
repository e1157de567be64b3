#!/usr/bin/env python3
"""quillet-ocr on files that are not plain images: each ends with a clear answer and an exit
status, never an abort or a wait.

    quillet_ocr_hostile.py QUILLET_OCR FIXTURE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

OCR, FIXTURES = sys.argv[1], sys.argv[2]

SVG_TEXT = """<svg xmlns="http://www.w3.org/2000/svg" width="520" height="90">
<rect width="520" height="90" fill="white"/>
<text x="16" y="60" font-family="sans-serif" font-size="40" fill="black">Vector words</text>
</svg>
"""


def as_without_override():
    """Even root obeys the permission bits under this prefix."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"]


def main():
    tmp = tempfile.mkdtemp(prefix="quillet-ocr-hostile-")
    try:
        svg = os.path.join(tmp, "text.svg")
        with open(svg, "w") as f:
            f.write(SVG_TEXT)
        fifo = os.path.join(tmp, "pipe.png")
        os.mkfifo(fifo)
        odd = os.path.join(tmp.encode(), b"caf\xe9-latin1.png")  # not UTF-8
        shutil.copy(os.path.join(FIXTURES, "two_lines_dark.png"), odd)
        locked = os.path.join(tmp, "locked.png")
        shutil.copy(os.path.join(FIXTURES, "two_lines_dark.png"), locked)
        os.chmod(locked, 0)

        # (name, argv, exit status, text that stdout or stderr must hold)
        cases = [
            ("SVG with a text element", [svg], 0, "Vector words"),
            ("a FIFO", [fifo], 2, "it is a FIFO, not a regular file"),
            ("a name that is not UTF-8", [odd], 0, "Open the file from the menu"),
            ("a missing file", [os.path.join(tmp, "none.png")], 2, "no such file"),
            ("a file it may not read", [locked], 2, "Permission denied"),
        ]
        failures = 0
        for name, argv, status, text in cases:
            prefix = as_without_override() if name == "a file it may not read" else []
            r = subprocess.run(prefix + [OCR] + argv, capture_output=True, timeout=120,
                               env=dict(os.environ, OMP_THREAD_LIMIT="1"))
            out = (r.stdout + r.stderr).decode(errors="replace")
            ok = r.returncode == status and text in out
            print(f"{'ok' if ok else 'FAIL'}: {name}: exit {r.returncode}: {out.strip()}")
            failures += not ok
        if failures:
            sys.exit(1)
        print("quillet-ocr hostile files: all checks passed")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
