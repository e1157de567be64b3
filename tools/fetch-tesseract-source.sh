#!/usr/bin/env bash
# Fetches Debian's source package of Tesseract, of the version of the installed libtesseract5
# (apt's candidate when none is installed), and unpacks it with Debian's patches applied into
# DIR/tree; the downloaded files stay in DIR. apt-get source checks the archive's signatures
# and the files' hashes. When apt knows no source packages, this first adds a deb-src entry for
# the same mirrors and suites as the system's deb entries (/etc/apt/sources.list.d/
# debian.sources) and updates apt's lists, through sudo when not run as root. A tree unpacked
# completely by an earlier run is kept.
set -euo pipefail
dir="${1:?usage: fetch-tesseract-source.sh DIR}"
package=tesseract
version=$(dpkg-query -W -f='${source:Version}' libtesseract5 2>/dev/null || true)
wanted="$package${version:+=$version}"

mkdir -p "$dir"
cd "$dir"
[ -f tree/.unpacked ] && exit 0

known=$(apt-cache showsrc "$package" 2>/dev/null || true)
listed="Package: $package"
[ -z "$version" ] || listed="Version: $version"
if ! grep -q -x "$listed" <<<"$known"; then
  binary_entries=/etc/apt/sources.list.d/debian.sources
  source_entries=/etc/apt/sources.list.d/debian-src.sources
  if [ ! -r "$binary_entries" ]; then
    echo "apt knows no source package $wanted and there is no $binary_entries to take" \
         "a deb-src entry from: add one, or configure with -DQUILLET_TESSERACT_SOURCE=DIR" >&2
    exit 1
  fi
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Adding $source_entries: deb-src for the mirrors and suites of $binary_entries" >&2
  sed -e 's/^Types:.*/Types: deb-src/' "$binary_entries" | $sudo tee "$source_entries" >/dev/null
  $sudo apt-get update -qq
fi

rm -rf tree "$package"-*/
apt-get source --only-source -qq "$wanted"
unpacked=$(find . -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n1)
[ -n "$unpacked" ] || { echo "apt-get source left no $package-* directory in $dir" >&2; exit 1; }
mv "$unpacked" tree
touch tree/.unpacked
