#!/bin/sh
# Every benchmark, one after the other. Usage: bench/run-all.sh BUILD_DIR
set -eu
BUILD=${1:?usage: run-all.sh BUILD_DIR}
HERE=$(cd "$(dirname "$0")" && pwd)
"$HERE/ocr/run.sh" "$BUILD"
