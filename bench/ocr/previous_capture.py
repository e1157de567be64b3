#!/usr/bin/env python3
"""Whether a crop's text depends on the capture before it: quillet-ocr reads every crop of a
rendered corpus right after a crop of each other language (the previous capture's script is the
first guess for the next one), and the texts are compared with the crop read after a Latin one.

    bench/ocr/previous_capture.py QUILLET_OCR CORPUS_DIR [--only dev|held-out] [--cpus 0-9]

CORPUS_DIR is the corpus/ folder a run of run.py wrote (crops and index.tsv). Untimed; one
process per previous language, all at once on --cpus. Prints the crops whose text
changed, and exits 1 when any did.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import corpus  # noqa: E402

# The captures read before each crop: one UI crop of each language other than English, and
# English, which the others are compared with.
BEFORE = ("en", "ru", "ar", "zh-Hans", "zh-Hant", "ja", "ko")


def texts_after(tool, cpus, before, crops):
    """{crop file: text} for every crop, each read right after `before` in one process."""
    args = []
    for c in crops:
        args += [before, c]
    out = subprocess.run(["taskset", "-c", cpus, tool, *args], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout
    texts, current = [], None
    for line in out.splitlines(keepends=True):
        if line.startswith("==> ") and line.rstrip().endswith(" <=="):
            current = [line[4:].rstrip()[:-4], ""]
            texts.append(current)
        elif current:
            current[1] += line
    # Every second text is the crop's; the others are the capture before it.
    return {os.path.basename(path): text for path, text in texts[1::2]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("corpus_dir")
    parser.add_argument("--only", choices=("dev", "held-out"))
    parser.add_argument("--cpus", default="0-9")
    opts = parser.parse_args()
    rows = corpus.read_index(opts.corpus_dir)
    if opts.only:
        half = corpus.halves(corpus.read_cases())
        rows = [r for r in rows if half.get(r["case"]) == opts.only]
    crops = [os.path.join(opts.corpus_dir, r["file"]) for r in rows]
    before = {}
    for r in rows:
        if r["style"] == "ui" and r["languages"] in BEFORE:
            before.setdefault(r["languages"], os.path.join(opts.corpus_dir, r["file"]))
    if "en" not in before:
        parser.error("the corpus has no English UI crop to compare with")
    with concurrent.futures.ThreadPoolExecutor(len(before)) as pool:
        jobs = {lang: pool.submit(texts_after, opts.tool, opts.cpus, path, crops)
                for lang, path in before.items()}
        results = {lang: job.result() for lang, job in jobs.items()}
    reference = results.pop("en")
    changed = 0
    for lang, texts in results.items():
        differ = sorted(name for name, text in texts.items() if text != reference.get(name))
        changed += len(differ)
        print(f"after a {lang} capture: {len(differ)} of {len(texts)} crops read differently"
              + (": " + " ".join(differ) if differ else ""))
    print(f"{changed} of {len(crops) * len(results)} readings depend on the capture before")
    return 1 if changed else 0


if __name__ == "__main__":
    sys.exit(main())
