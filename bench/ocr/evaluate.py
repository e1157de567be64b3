#!/usr/bin/env python3
"""Scores a benchmark run and prints its report as Markdown.

    evaluate.py OUT_DIR

OUT_DIR is what run.py wrote: corpus/ (crops, ground truth, index.tsv) and results/<recognizer>/
<run>/ with texts/<crop>.txt, times.tsv and meta.json. The character error rate (CER) is the
edit distance between the normalised text and the normalised ground truth over the length of
the ground truth, summed over the crops of a group. Normalising: Unicode NFKC (full-width
forms, Arabic presentation forms), direction marks removed, runs of white space folded to one space, empty lines
dropped, and no space between two Han or kana characters (CJK text has none; the CLI puts
spaces between characters).
"""
import json
import os
import statistics
import sys
import unicodedata
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402


def is_cjk(ch):
    o = ord(ch)
    return (0x3040 <= o <= 0x30FF or 0x3400 <= o <= 0x4DBF or 0x4E00 <= o <= 0x9FFF
            or 0xF900 <= o <= 0xFAFF or 0x3000 <= o <= 0x303F or 0xFF00 <= o <= 0xFFEF)


# Direction marks and embeddings: invisible, and the CLI adds them around Arabic words.
BIDI_CONTROLS = dict.fromkeys([0x200E, 0x200F, 0x061C, *range(0x202A, 0x202F),
                               *range(0x2066, 0x206A)])


def normalize(text):
    text = unicodedata.normalize("NFKC", text).translate(BIDI_CONTROLS)
    lines = []
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        out = words[0]
        for w in words[1:]:
            out += w if is_cjk(out[-1]) and is_cjk(w[0]) else " " + w
        lines.append(out)
    return "\n".join(lines)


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
        return None


def size_bucket(row):
    size, scale = int(row["size"]), row["scale"]
    if scale != "1x":
        return f"size {size} px at {scale}"
    if size <= 13:
        return "size 10-13 px"
    if size <= 16:
        return "size 14-16 px"
    return "size 17-24 px"


def keys_of(row):
    lang, group = row["languages"], corpus.script_group(row["languages"])
    keys = ["all", "script " + group, "style " + row["style"]]
    if row["style"] == "ui":
        keys += ["UI text", "ui: script " + group, "ui: language " + lang]
        if group == "latin":
            keys.append("UI text, Latin")
    if group != "mixed":
        keys.append("language " + lang)
    else:
        keys.append("mixed " + lang)
    source = row["framing"] if row["framing"].startswith("app ") else "rendered"
    keys.append("source " + source)
    if source == "rendered":
        keys += [size_bucket(row), "theme " + row["theme"], "antialiasing " + row["aa"],
                 "framing " + row["framing"]]
    return keys


def load_runs(results):
    """{recognizer: {run: {"texts": {crop: text}, "times": {crop: s}, "meta": {}}}}"""
    runs = {}
    for rec in sorted(os.listdir(results)):
        d = os.path.join(results, rec)
        if not os.path.isdir(d) or rec == "warm-up":
            continue
        for run in sorted(os.listdir(d)):
            rd = os.path.join(d, run)
            if not os.path.isfile(os.path.join(rd, "meta.json")):
                continue
            texts = {}
            for f in os.listdir(os.path.join(rd, "texts")):
                texts[f[:-4]] = read(os.path.join(rd, "texts", f))
            times = {}
            with open(os.path.join(rd, "times.tsv")) as f:
                for line in f:
                    stem, t = line.split("\t")
                    times[stem] = float(t)
            with open(os.path.join(rd, "meta.json")) as f:
                meta = json.load(f)
            runs.setdefault(rec, {})[run] = {"texts": texts, "times": times, "meta": meta}
    return runs


def order_recognizers(names):
    first = [n for n in names if n == "quillet-ocr"]
    last = [n for n in names if n.startswith("tesseract")]
    return first + sorted(n for n in names if n not in first + last) + last


def pct(errors, chars):
    return "-" if not chars else "%.2f %%" % (100.0 * errors / chars)


def quantile(values, q):
    v = sorted(values)
    if not v:
        return None
    k = (len(v) - 1) * q
    lo = int(k)
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (k - lo)


def ms(x):
    return "-" if x is None else "%.0f" % (1000 * x)


def main():
    out = sys.argv[1]
    corpus_dir = os.path.join(out, "corpus")
    rows = corpus.read_index(corpus_dir)
    half = corpus.halves(corpus.read_cases())
    runs = load_runs(os.path.join(out, "results"))
    recs = order_recognizers(list(runs))
    stems = {r["file"][:-4]: r for r in rows}
    truth = {s: normalize(read(os.path.join(corpus_dir, s + ".gt.txt")) or "") for s in stems}
    # Only crops every recognizer ran (a run may be limited to one half).
    scored = [s for s in stems if all(s in runs[r]["1core"]["texts"] for r in recs)]

    cer = defaultdict(lambda: [0, 0, 0])  # (key, half, rec) -> errors, chars, crops
    per_crop = defaultdict(list)
    for s in scored:
        row = stems[s]
        h = half[row["case"]]
        for rec in recs:
            got = normalize(runs[rec]["1core"]["texts"][s] or "")
            e = distance(truth[s], got)
            per_crop[rec].append((e / max(1, len(truth[s])), h, s))
            for k in keys_of(row):
                for hh in (h, "both"):
                    c = cer[(k, hh, rec)]
                    c[0] += e
                    c[1] += len(truth[s])
                    c[2] += 1

    print("# Recognition benchmark\n")
    dev = sum(1 for s in scored if half[stems[s]["case"]] == "dev")
    print(f"{len(scored)} crops ({dev} development, {len(scored) - dev} held-out) of "
          f"{len(set(stems[s]['case'] for s in scored))} texts; {os.cpu_count()} CPUs, "
          f"load average {os.getloadavg()[0]:.1f} at the end.\n")
    for rec in recs:
        cpus = "; ".join(f"{name} on CPUs {run['meta']['cpus']}"
                         for name, run in runs[rec].items())
        meta = runs[rec]["1core"]["meta"]
        print(f"- {rec}: {meta.get('tool', 'tesseract, all 14 models')} ({cpus}, load "
              f"average {meta.get('load_average', 0):.1f} after the 1-CPU run)")
    print()

    print("## Character error rate (lower is better)\n")
    print("Each cell: held-out / development (crops in the held-out half).\n")
    all_keys = {k for (k, _, _) in cer}
    order = ["all", "UI text", "UI text, Latin"]
    order += ["script " + g for g in corpus.GROUPS]
    order += ["language " + lang for lang in corpus.LANGUAGES]
    order += sorted(k for k in all_keys if k.startswith("mixed "))
    order += sorted(k for k in all_keys if k.startswith("style "))
    order += sorted(k for k in all_keys if k.startswith(("size ", "theme ", "antialiasing ",
                                                          "framing ", "source ")))
    def table(keys):
        print("| group | " + " | ".join(recs) + " |")
        print("|---|" + "---|" * len(recs))
        for k in keys:
            if k not in all_keys:
                continue
            cells = []
            for rec in recs:
                ho, dv = cer[(k, "held-out", rec)], cer[(k, "dev", rec)]
                cells.append(f"{pct(ho[0], ho[1])} / {pct(dv[0], dv[1])} ({ho[2]})")
            print(f"| {k.removeprefix('ui: ')} | " + " | ".join(cells) + " |")
        print()

    table(order)
    print("### UI text only (menus, buttons, dialogs: five lines, no function words)\n")
    table(["UI text", "UI text, Latin"] + ["ui: script " + g for g in corpus.GROUPS]
          + ["ui: language " + lang for lang in corpus.LANGUAGES])

    print("## Time per crop (ms): warm, one process for all crops, models loaded\n")
    print("p50 / p95 over the crops of each script group (both halves). quillet-ocr runs: "
          "`taskset` on 1 and on 4 CPUs. tesseract all14: one process per crop on 1 CPU, "
          "which loads all 14 models each time; the second figure subtracts its median model "
          "loading (a blank image).\n")
    header = []
    for rec in recs:
        if rec.startswith("tesseract"):
            header += [f"{rec} per process", f"{rec} minus loading"]
        else:
            header += [f"{rec} 1 CPU", f"{rec} 4 CPUs"]
    print("| group | crops | " + " | ".join(header) + " |")
    print("|---|---|" + "---|" * len(header))
    groups = [("all", lambda r: True),
              ("5-line crops", lambda r: r["style"] == "ui"),
              ("5-line crops, Latin", lambda r: r["style"] == "ui"
               and corpus.script_group(r["languages"]) == "latin")]
    groups += [(g, (lambda g: lambda r: corpus.script_group(r["languages"]) == g)(g))
               for g in corpus.GROUPS]
    for name, pick in groups:
        crops = [s for s in scored if pick(stems[s])]
        if not crops:
            continue
        cells = []
        for rec in recs:
            if rec.startswith("tesseract"):
                run = runs[rec]["1core"]
                t = [run["times"][s] for s in crops if s in run["times"]]
                load = run["meta"].get("model_load_s", 0)
                cells.append(f"{ms(quantile(t, .5))} / {ms(quantile(t, .95))}")
                tl = [x - load for x in t]
                # Loading measured on a busier machine than the crops were: no estimate.
                if tl and quantile(tl, .5) < 0:
                    cells.append("- (loading slower than a crop)")
                else:
                    cells.append(f"{ms(quantile(tl, .5))} / {ms(quantile(tl, .95))}")
            else:
                for run_name in ("1core", "4cores"):
                    run = runs[rec].get(run_name)
                    t = [run["times"][s] for s in crops if run and s in run["times"]]
                    cells.append(f"{ms(quantile(t, .5))} / {ms(quantile(t, .95))}")
        print(f"| {name} | {len(crops)} | " + " | ".join(cells) + " |")
    print()

    print("## Cold time, memory, stability\n")
    print("| measure | " + " | ".join(recs) + " |")
    print("|---|" + "---|" * len(recs))
    cells = []
    for rec in recs:
        cold = runs[rec].get("cold")
        if cold:
            cells.append(f"{ms(statistics.median(cold['times'].values()))} ms "
                         f"(range {ms(min(cold['times'].values()))}-"
                         f"{ms(max(cold['times'].values()))}, n={len(cold['times'])})")
        elif rec.startswith("tesseract"):
            cells.append(f"{ms(runs[rec]['1core']['meta'].get('model_load_s'))} ms loading alone")
        else:
            cells.append("-")
    print("| cold: new process, one crop, 1 CPU | " + " | ".join(cells) + " |")
    for run_name, label in (("1core", "peak RSS, all crops, 1 CPU"),
                            ("4cores", "peak RSS, all crops, 4 CPUs")):
        cells = []
        for rec in recs:
            run = runs[rec].get(run_name)
            cells.append("%.0f MB" % (run["meta"]["peak_rss_kb"] / 1024) if run else "-")
        print(f"| {label} | " + " | ".join(cells) + " |")
    cells = []
    for rec in recs:
        one, four = runs[rec].get("1core"), runs[rec].get("4cores")
        if not four:
            cells.append("-")
            continue
        differ = sum(1 for s in scored if normalize(one["texts"].get(s) or "")
                     != normalize(four["texts"].get(s) or ""))
        cells.append(f"{differ} of {len(scored)}")
    print("| crops read differently on 1 and 4 CPUs | " + " | ".join(cells) + " |")
    cells = []
    for rec in recs:
        empty = sum(1 for s in scored if not normalize(runs[rec]["1core"]["texts"][s] or ""))
        cells.append(str(empty))
    print("| crops with no text | " + " | ".join(cells) + " |")
    print()

    for rec in recs[:2]:
        print(f"## Worst crops for {rec}\n")
        for c, h, s in sorted(per_crop[rec], reverse=True)[:12]:
            got = normalize(runs[rec]["1core"]["texts"][s] or "").replace("\n", " ¦ ")
            print(f"- {100 * c:.1f} % {s} ({h}): `{got[:90]}`")
        print()


if __name__ == "__main__":
    main()
