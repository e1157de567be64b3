#!/bin/sh
# OCR benchmark: quillet-ocr against the tesseract CLI (-l eng, and all 14 languages) on
# rendered screen-like images, in one run. Usage: bench/ocr/run.sh BUILD_DIR [OUT_DIR]
set -eu
BUILD=$(cd "${1:?usage: run.sh BUILD_DIR [OUT_DIR]}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=${2:-$BUILD/bench-ocr}
OCR=$BUILD/src/quillet-ocr
RENDER=$BUILD/bench/quillet-ocr-render-corpus
ALL14=ara+eng+fra+deu+spa+ita+por+rus+chi_sim+chi_tra+jpn+kor+tur+nld
# Every recognizer gets one core's worth of OpenMP, as quillet-ocr sets for itself.
export OMP_THREAD_LIMIT=1

for tool in "$OCR" "$RENDER"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (cmake --build $BUILD)" >&2; exit 2; }
done
command -v tesseract >/dev/null || { echo "the tesseract CLI is missing (package tesseract-ocr)" >&2; exit 2; }

rm -rf "$OUT"
mkdir -p "$OUT/results"
CORPUS=$OUT/corpus
QT_QPA_PLATFORM=offscreen "$RENDER" "$HERE/corpus.tsv" "$CORPUS" 2>/dev/null
IMAGES=$(cut -f1 "$CORPUS/index.tsv")

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", b - a }'; }

# quillet-ocr: one process for the whole set, as the program keeps its models loaded.
R="$OUT/results/quillet-ocr"
mkdir -p "$R"
set --
for i in $IMAGES; do set -- "$@" "$CORPUS/$i"; done
start=$(now)
/usr/bin/time -v -o "$R/time-v.txt" "$OCR" "$@" >"$R/all.txt" 2>"$R/stderr.txt" || true
end=$(now)
elapsed "$start" "$end" >"$R/total.txt"
sed -n 's/.*Maximum resident set size (kbytes): //p' "$R/time-v.txt" >"$R/rss.txt"
# Split the "==> IMAGE <==" sections into one file per image.
awk -v dir="$R" '/^==> .* <==$/ { f = $2; sub(/.*\//, "", f); sub(/\.png$/, ".txt", f);
    out = dir "/" f; printf "" > out; next } out { print >> out }' "$R/all.txt"

# The tesseract CLI, one call per image, default page segmentation.
cli() {
    label=$1 langs=$2
    R="$OUT/results/$label"
    mkdir -p "$R"
    maxrss=0
    start=$(now)
    for i in $IMAGES; do
        /usr/bin/time -f %M -o "$R/rss1" tesseract "$CORPUS/$i" "$R/${i%.png}" -l "$langs" \
            >/dev/null 2>&1 || true
        r=$(tail -n1 "$R/rss1")
        [ "$r" -gt "$maxrss" ] && maxrss=$r
    done
    end=$(now)
    elapsed "$start" "$end" >"$R/total.txt"
    echo "$maxrss" >"$R/rss.txt"
    rm -f "$R/rss1"
}
cli "tesseract -l eng" eng
cli "tesseract -l all14" "$ALL14"

python3 "$HERE/evaluate.py" "$CORPUS" "$OUT/results" | tee "$OUT/report.txt"

# Warm recognition of one 5-line crop on one core: eleven readings minus one, over ten.
WARM=$CORPUS/warm_5_lines.png
if [ -f "$WARM" ]; then
    set --
    for n in 1 2 3 4 5 6 7 8 9 10 11; do set -- "$@" "$WARM"; done
    s=$(now); taskset -c 0 "$OCR" "$WARM" >/dev/null 2>&1 || true; e=$(now)
    one=$(elapsed "$s" "$e")
    s=$(now); taskset -c 0 "$OCR" "$@" >/dev/null 2>&1 || true; e=$(now)
    eleven=$(elapsed "$s" "$e")
    awk -v one="$one" -v eleven="$eleven" \
        'BEGIN { printf "warm 5-line crop on one core: %.3f s\n", (eleven - one) / 10 }' \
        | tee -a "$OUT/report.txt"
fi
