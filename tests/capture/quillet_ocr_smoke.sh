#!/bin/sh
# quillet-ocr on its fixtures: the text of a dark-theme crop (exit 0), "No text found" for a
# blank crop (exit 1), a clear message for a file that is not an image (exit 2).
# Usage: quillet_ocr_smoke.sh QUILLET_OCR FIXTURE_DIR
set -u
OCR=$1 DIR=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$OCR" "$DIR/two_lines_dark.png"); rc=$?
[ $rc -eq 0 ] || fail "text: exit $rc"
[ "$out" = "$(printf 'Recent files\nOpen the file from the menu')" ] || fail "text: got '$out'"

err=$("$OCR" "$DIR/blank.png" 2>&1 >/dev/null); rc=$?
[ $rc -eq 1 ] || fail "blank: exit $rc"
[ "$err" = "No text found" ] || fail "blank: stderr '$err'"

err=$("$OCR" "$0" 2>&1 >/dev/null); rc=$?
[ $rc -eq 2 ] || fail "not an image: exit $rc"
case $err in *"cannot read"*) ;; *) fail "not an image: stderr '$err'" ;; esac

"$OCR" >/dev/null 2>&1; rc=$?
[ $rc -eq 2 ] || fail "no arguments: exit $rc"
"$OCR" --lang eng "$DIR/blank.png" >/dev/null 2>&1; rc=$?
[ $rc -eq 2 ] || fail "--lang: exit $rc"
echo ok
