#!/bin/sh
# Every benchmark, one after the other, for BUILD_DIR's programs beside a fixed baseline
# (bench/baseline.sh builds it from its commit). Usage: bench/run-all.sh BUILD_DIR
# Environment: BASELINE_COMMIT (default fdc1239), BENCH_CPUS (four CPUs, default 8-11), or
# BENCH_CONCURRENT=1 with twelve BENCH_CPUS to run the three recognizers at the same time.
set -eu
BUILD=$(cd "${1:?usage: run-all.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
COMMIT=${BASELINE_COMMIT:-fdc1239}
"$HERE/../tools/install-deps.sh" "$HERE/packages.txt"
BASE=$("$HERE/baseline.sh" "$BUILD" "$COMMIT")
BASE_OCR=$(find "$BASE/src" -name quillet-ocr -type f -perm -u+x | head -n1)
python3 "$HERE/ocr/run.py" "$BUILD" --baseline "$BASE_OCR" \
    --baseline-label "baseline $COMMIT" --cpus "${BENCH_CPUS:-8-11}" \
    ${BENCH_CONCURRENT:+--concurrent}
for build in "$BUILD" "$BASE"; do
    echo "## The program: $build"
    python3 "$HERE/app/run.py" "$build"
done
