#!/usr/bin/env python3
"""Scores OCR outputs against the ground truth of the rendered corpus.

evaluate.py CORPUS_DIR RESULTS_DIR

RESULTS_DIR holds one folder per recognizer (its name is the row label), each with
<image>.txt outputs and a times.tsv (image, seconds) or total.txt (seconds for the set), and
optionally rss.txt (peak resident kilobytes). Prints character error rates per language and per
style, time per image and peak memory, side by side.
"""
import os
import sys
from collections import defaultdict


def normalize(text):
    lines = [" ".join(l.split()) for l in text.splitlines()]
    return "\n".join(l for l in lines if l)


def distance(a, b):
    if len(a) < len(b):
        a, b = b, a
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1,
                               previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def main():
    corpus, results = sys.argv[1], sys.argv[2]
    index = []
    with open(os.path.join(corpus, "index.tsv"), encoding="utf-8") as f:
        for row in f:
            name, lang, size, theme, scale = row.rstrip("\n").split("\t")
            index.append((name[:-4], lang, size + "px", theme, scale))
    recognizers = [d for d in ["quillet-ocr", "tesseract -l eng", "tesseract -l all14"]
                   if os.path.isdir(os.path.join(results, d))]
    groups = defaultdict(lambda: defaultdict(lambda: [0, 0]))  # group -> rec -> [errors, chars]
    worst = defaultdict(list)
    for rec in recognizers:
        for stem, lang, size, theme, scale in index:
            truth = normalize(read(os.path.join(corpus, stem + ".gt.txt")))
            got = normalize(read(os.path.join(results, rec, stem + ".txt")))
            e = distance(truth, got)
            worst[rec].append((e / max(1, len(truth)), stem))
            keys = ["all", "lang " + lang, "theme " + theme, "scale " + scale, "size " + size,
                    "script latin" if lang in ("en", "fr", "de", "es", "it", "pt", "tr", "nl")
                    else "script non-latin"]
            for k in keys:
                groups[k][rec][0] += e
                groups[k][rec][1] += len(truth)

    width = 20
    print("Character error rate (lower is better), %d images" % len(index))
    print("%-18s" % "" + "".join("%*s" % (width, r) for r in recognizers))
    order = ["all", "script latin", "script non-latin"]
    order += sorted(k for k in groups if k.startswith("lang "))
    order += sorted(k for k in groups if k.startswith(("theme ", "scale ", "size ")))
    for k in order:
        cells = []
        for r in recognizers:
            errors, chars = groups[k][r]
            cells.append("%*s" % (width, "%.2f %%" % (100.0 * errors / max(1, chars))))
        print("%-18s" % k + "".join(cells))

    print()
    print("%-18s" % "" + "".join("%*s" % (width, r) for r in recognizers))
    times, totals, rss = [], [], []
    for r in recognizers:
        d = os.path.join(results, r)
        total = float(read(os.path.join(d, "total.txt")) or 0)
        totals.append(total)
        times.append(total / max(1, len(index)))
        rss.append(read(os.path.join(d, "rss.txt")).strip())
    print("%-18s" % "total time" + "".join("%*s" % (width, "%.1f s" % t) for t in totals))
    print("%-18s" % "time per image" + "".join("%*s" % (width, "%.3f s" % t) for t in times))
    print("%-18s" % "peak RSS" + "".join(
        "%*s" % (width, ("%.0f MB" % (int(m) / 1024.0)) if m else "-") for m in rss))
    if len(totals) == 3 and totals[2] > 0:
        print("quillet-ocr time / all14 CLI time: %.2f" % (totals[0] / totals[2]))
    for r in recognizers[:1]:
        print()
        print("Worst images for %s:" % r)
        for cer, stem in sorted(worst[r], reverse=True)[:8]:
            print("  %6.2f %%  %s" % (100 * cer, stem))


if __name__ == "__main__":
    main()
