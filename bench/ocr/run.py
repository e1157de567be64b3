#!/usr/bin/env python3
"""Recognition benchmark: renders the corpus, captures real applications under Xvfb, runs
every recognizer on every crop and writes the report (bench/README.md explains the figures).

    bench/ocr/run.py BUILD_DIR [--baseline QUILLET_OCR] [--out DIR] [--cpus 8-11]
                     [--no-apps] [--no-cli] [--only dev|held-out]

Recognizers, side by side in one run:
  quillet-ocr        BUILD_DIR's quillet-ocr: all crops in one process (models stay loaded, as
                     in the program), once on one core and once on four (taskset);
  baseline           another quillet-ocr (--baseline), the same two runs;
  tesseract all14    the tesseract CLI with all 14 models (-l ara+eng+...), one process per
                     crop, each on one core.
Each quillet-ocr also gets cold runs: a fresh process for one crop of each script group.
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import corpus  # noqa: E402

ALL14 = "ara+eng+fra+deu+spa+ita+por+rus+chi_sim+chi_tra+jpn+kor+tur+nld"


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def cpu_list(cpus_text):
    cpus = []
    for part in cpus_text.split(","):
        lo, _, hi = part.partition("-")
        cpus += list(range(int(lo), int(hi or lo) + 1))
    return cpus


def find_tool(build, name):
    """BUILD's own executable: the baseline's build and the bench's output below BUILD are
    not searched."""
    for root, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if not d.startswith(("baseline-", "bench-"))]
        if name in files and os.access(os.path.join(root, name), os.X_OK):
            return os.path.join(root, name)
    return None


def wait_child(p):
    """Waits for the process and returns its peak resident memory in kB (its own, not its
    children's)."""
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_maxrss


def run_batch(tool, images, cpus, env):
    """One quillet-ocr process for all images on the given CPUs. Returns per-image (seconds,
    text) in order and the peak RSS. A crop's time runs from the previous crop's result to its
    own: reading the file, recognition, writing the text."""
    names = {img: i for i, img in enumerate(images)}
    assert len(names) == len(images), "each image once per batch"
    cmd = ["taskset", "-c", ",".join(map(str, cpus)), tool, "--", *images]
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                         stdin=subprocess.DEVNULL)
    times, texts = [None] * len(images), [""] * len(images)
    last, current = start, None
    for raw in p.stdout:
        now = time.perf_counter()
        line = raw.decode("utf-8", "replace").rstrip("\n")
        if line.startswith("==> ") and line.endswith(" <==") and line[4:-4] in names:
            current = names[line[4:-4]]
            times[current], last = now - last, now
            continue
        done = next((img for img in (line.split(": ", 1)[0],) if img in names), None)
        if done is not None and (line.endswith("No text found") or ": OCR error" in line):
            i = names[done]
            times[i], last, current = now - last, now, None
            continue
        if current is not None:
            texts[current] += line + "\n"
    rss = wait_child(p)
    return times, texts, rss


def run_cold(tool, image, cpus, env):
    cmd = ["taskset", "-c", ",".join(map(str, cpus)), tool, "--", image]
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = p.stdout.read()
    rss = wait_child(p)
    return time.perf_counter() - start, out.decode("utf-8", "replace"), rss


def save(out_dir, rows, times, texts, meta):
    os.makedirs(os.path.join(out_dir, "texts"), exist_ok=True)
    with open(os.path.join(out_dir, "times.tsv"), "w") as f:
        for row, t in zip(rows, times):
            if t is not None:
                f.write(f"{row['file'][:-4]}\t{t:.4f}\n")
    for row, text in zip(rows, texts):
        with open(os.path.join(out_dir, "texts", row["file"][:-4] + ".txt"), "w",
                  encoding="utf-8") as f:
            f.write(text)
    with open(os.path.join(out_dir, "meta.json"), "w") as f:
        json.dump(meta, f, indent=1)


def bench_quillet(label, tool, rows, corpus_dir, results, cpus, env):
    """Warm runs on one core and on four, then cold runs."""
    # First one crop of each language, untimed, so that every model has been read once; then
    # every crop in a fixed shuffled order (languages interleaved, as captures come).
    warm = {}
    for row in rows:
        if row["languages"] in corpus.LANGUAGES and row["framing"] == "tight":
            warm.setdefault(row["languages"], row)
    order = list(rows)
    random.Random(12).shuffle(order)
    warm_rows = list(warm.values())
    # Copies of the warm-up crops under other names: each image once per batch.
    warm_dir = os.path.join(results, label, "warm-up")
    os.makedirs(warm_dir, exist_ok=True)
    warm_images = []
    for row in warm_rows:
        dst = os.path.join(warm_dir, "warm-" + row["file"])
        shutil.copyfile(os.path.join(corpus_dir, row["file"]), dst)
        warm_images.append(dst)
    images = warm_images + [os.path.join(corpus_dir, r["file"]) for r in order]
    for name, use in (("1core", cpus[:1]), ("4cores", cpus[:4])):
        log(f"{label}: {len(order)} crops in one process on CPUs {use}")
        start = time.perf_counter()
        times, texts, rss = run_batch(tool, images, use, env)
        wall = time.perf_counter() - start
        n = len(warm_images)
        save(os.path.join(results, label, name), order, times[n:], texts[n:],
             {"cpus": use, "peak_rss_kb": rss, "wall_s": wall, "warm_up_s": sum(
                 t for t in times[:n] if t), "tool": tool,
              "load_average": os.getloadavg()[0]})
        log(f"  {wall:.0f} s, peak RSS {rss / 1024:.0f} MB")
    # Cold: a fresh process per crop, three crops of each script group, on one core.
    picks = {}
    for row in order:
        g = corpus.script_group(row["languages"])
        if row["framing"] == "tight" and len(picks.setdefault(g, [])) < 3:
            picks[g].append(row)
    cold_rows, cold_times, cold_texts, cold_rss = [], [], [], 0
    for g, rs in picks.items():
        for row in rs:
            t, text, rss = run_cold(tool, os.path.join(corpus_dir, row["file"]), cpus[:1], env)
            cold_rows.append(row)
            cold_times.append(t)
            cold_texts.append(text)
            cold_rss = max(cold_rss, rss)
    save(os.path.join(results, label, "cold"), cold_rows, cold_times, cold_texts,
         {"cpus": cpus[:1], "peak_rss_kb": cold_rss})


def bench_cli(rows, corpus_dir, results, cpus, env):
    """tesseract with all 14 models, one process per crop, each pinned to one CPU, as many at a
    time as CPUs given. Also times the CLI on a blank image: its model loading alone."""
    label = "tesseract all14"
    out_dir = os.path.join(results, label, "1core")
    tmp = os.path.join(out_dir, "raw")
    os.makedirs(tmp, exist_ok=True)
    blank = os.path.join(tmp, "blank.png")
    subprocess.run(["convert", "-size", "32x32", "xc:white", blank], check=True)
    load = []
    for _ in range(3):
        t0 = time.perf_counter()
        p = subprocess.Popen(["taskset", "-c", str(cpus[0]), "tesseract", blank, "stdout", "-l",
                              ALL14], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             env=env)
        wait_child(p)
        load.append(time.perf_counter() - t0)
    log(f"{label}: {len(rows)} crops, {len(cpus)} at a time")
    times, texts, peaks = [None] * len(rows), [""] * len(rows), [0]
    pending = list(enumerate(rows))
    lock = threading.Lock()

    def worker(cpu):
        while True:
            with lock:
                if not pending:
                    return
                i, row = pending.pop(0)
            stem = os.path.join(tmp, row["file"][:-4])
            t0 = time.perf_counter()
            p = subprocess.Popen(["taskset", "-c", str(cpu), "tesseract",
                                  os.path.join(corpus_dir, row["file"]), stem, "-l", ALL14],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            rss = wait_child(p)
            times[i] = time.perf_counter() - t0
            with lock:
                peaks[0] = max(peaks[0], rss)
            try:
                with open(stem + ".txt", encoding="utf-8", errors="replace") as f:
                    texts[i] = f.read().replace("\f", "")
            except FileNotFoundError:
                texts[i] = ""

    threads = [threading.Thread(target=worker, args=(cpu,)) for cpu in cpus]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    peak = peaks[0]
    save(out_dir, rows, times, texts,
         {"cpus": cpus, "peak_rss_kb": peak, "model_load_s": sorted(load)[1],
          "load_average": os.getloadavg()[0]})
    shutil.rmtree(tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--baseline", help="another quillet-ocr to run beside BUILD's")
    parser.add_argument("--baseline-label", default="baseline")
    parser.add_argument("--out", help="default: BUILD/bench-ocr")
    parser.add_argument("--cpus", default="8-11",
                        help="four CPUs for the runs (taskset list); twelve with --concurrent")
    parser.add_argument("--concurrent", action="store_true",
                        help="run quillet-ocr, the baseline and the CLI at the same time, each "
                             "on four of the CPUs (faster; they share memory bandwidth)")
    parser.add_argument("--no-apps", action="store_true", help="rendered crops only")
    parser.add_argument("--no-cli", action="store_true")
    parser.add_argument("--no-quillet", action="store_true", help="baseline and CLI only")
    parser.add_argument("--only", choices=("dev", "held-out"),
                        help="run one half of the corpus only")
    parser.add_argument("--every", type=int, default=1, metavar="N",
                        help="every Nth crop only, for a quick look")
    opts = parser.parse_args()
    build = os.path.abspath(opts.build)
    out = os.path.abspath(opts.out or os.path.join(build, "bench-ocr"))
    cpus = cpu_list(opts.cpus)
    if len(cpus) < (12 if opts.concurrent else 4):
        parser.error("--cpus needs four CPUs, twelve with --concurrent")
    tool = find_tool(build, "quillet-ocr")
    render = find_tool(build, "quillet-ocr-render-corpus")
    if not render or (not tool and not opts.no_quillet):
        sys.exit(f"quillet-ocr or quillet-ocr-render-corpus missing in {build}: build first")
    if not opts.no_cli and not shutil.which("tesseract"):
        sys.exit("the tesseract CLI is missing (package tesseract-ocr)")

    corpus_dir = os.path.join(out, "corpus")
    results = os.path.join(out, "results")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(results)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("OMP_THREAD_LIMIT", None)  # quillet-ocr sets its own; the CLI gets one below
    subprocess.run([render, corpus.CORPUS, corpus_dir], check=True, env=env,
                   stderr=subprocess.DEVNULL)
    if not opts.no_apps:
        # Debian's Python, which has Debian's python3-pil.
        python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
        subprocess.run([python, os.path.join(HERE, "apps.py"), corpus_dir], check=True)
    rows = corpus.read_index(corpus_dir)
    half = corpus.halves(corpus.read_cases())
    if opts.only:
        rows = [r for r in rows if half[r["case"]] == opts.only]
    rows = rows[::opts.every]
    log(f"{len(rows)} crops")

    jobs = []
    if not opts.no_quillet:
        jobs.append(lambda use: bench_quillet("quillet-ocr", tool, rows, corpus_dir, results,
                                              use, env))
    if opts.baseline:
        jobs.append(lambda use: bench_quillet(opts.baseline_label, os.path.abspath(opts.baseline),
                                              rows, corpus_dir, results, use, env))
    if not opts.no_cli:
        jobs.append(lambda use: bench_cli(rows, corpus_dir, results, use,
                                          dict(env, OMP_THREAD_LIMIT="1")))
    if opts.concurrent:
        threads = [threading.Thread(target=job, args=(cpus[4 * k:4 * k + 4],))
                   for k, job in enumerate(jobs)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    else:
        for job in jobs:
            job(cpus[:4])
    report = subprocess.run([sys.executable, os.path.join(HERE, "evaluate.py"), out],
                            check=True, capture_output=True, text=True).stdout
    with open(os.path.join(out, "report.md"), "w", encoding="utf-8") as f:
        f.write(report)
    print(report)


if __name__ == "__main__":
    main()
