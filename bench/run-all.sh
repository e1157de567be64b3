#!/bin/sh
# Every benchmark, one after the other, for BUILD_DIR's programs beside a fixed baseline
# (bench/baseline.sh builds it from its commit). Usage: bench/run-all.sh BUILD_DIR
# Environment: BASELINE_COMMIT (default fdc1239), BENCH_CPUS (four CPUs, default 8-11).
set -eu
BUILD=$(cd "${1:?usage: run-all.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
COMMIT=${BASELINE_COMMIT:-fdc1239}
"$HERE/../tools/install-deps.sh" "$HERE/packages.txt"
BASE=$("$HERE/baseline.sh" "$BUILD" "$COMMIT")
python3 "$HERE/ocr/run.py" "$BUILD" --baseline "$BASE/src/capture/quillet-ocr" \
    --baseline-label "baseline $COMMIT" --cpus "${BENCH_CPUS:-8-11}"
for build in "$BUILD" "$BASE"; do
    echo "## The program: $build"
    python3 "$HERE/app/run.py" "$build"
done
