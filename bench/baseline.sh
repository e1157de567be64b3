#!/bin/sh
# Builds a fixed earlier version of Quillet to compare with: a git worktree of COMMIT under
# BUILD_DIR, built there once. Prints the baseline's build directory.
#   bench/baseline.sh BUILD_DIR [COMMIT]
set -eu
BUILD=$(cd "${1:?usage: baseline.sh BUILD_DIR [COMMIT]}" && pwd)
COMMIT=${2:-fdc1239}
HERE=$(cd "$(dirname "$0")" && pwd)
DIR=$BUILD/baseline-$COMMIT
if [ ! -d "$DIR/src" ]; then
    git -C "$HERE/.." worktree add --detach "$DIR/src" "$COMMIT" >&2
fi
cmake -S "$DIR/src" -B "$DIR/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$DIR/build" -j "${JOBS:-4}" --target quillet quillet-ocr quillet_resources e2e_text_window >&2
echo "$DIR/build"
