#!/usr/bin/env python3
"""Fails when a file includes across the layers.

Core files (src/<subsystem>/) use the C++ library, POSIX and ICU only, and no adapter. An adapter
(src/adapters/<technology>/) uses its own technology, the core, and the adapters it builds on.
The composition roots (src/*.cpp) may use everything.

    check-layers.py SRC_DIR
"""
import pathlib
import re
import sys

# Angle-bracket includes that belong to one technology.
TECHNOLOGIES = {
    "qt": re.compile(r"^Q|^qt"),
    "xcb": re.compile(r"^xcb/|^X11/"),
    "tesseract": re.compile(r"^tesseract/|^leptonica/|^allheaders\.h$"),
    "canberra": re.compile(r"^canberra\.h$"),
    "wayland": re.compile(r"^wayland-|^xkbcommon/"),
    "glib": re.compile(r"^glib|^gio/|^gdk|^gtk"),
}

# For each adapter: the technologies it may include and the adapters it may build on.
ADAPTERS = {
    "posix": (set(), set()),
    "qt": ({"qt"}, {"posix"}),
    "widgets": ({"qt"}, {"qt"}),
    "x11": ({"qt", "xcb"}, {"qt"}),
    "tesseract": ({"tesseract"}, set()),
    "canberra": ({"canberra"}, set()),
    "wayland": ({"qt", "wayland"}, {"qt"}),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def technology_of(header):
    for name, pattern in TECHNOLOGIES.items():
        if pattern.search(header):
            return name
    return None


def problems_in(path, src):
    parts = path.relative_to(src).parts
    if len(parts) == 1:
        return []  # a composition root
    adapter = parts[1] if parts[0] == "adapters" else None
    if adapter is not None and adapter not in ADAPTERS:
        return [f"{path}: src/adapters/{adapter}/ is no known adapter (add it to {__file__})"]
    allowed_tech, allowed_adapters = ADAPTERS.get(adapter, (set(), set()))
    where = f"the {adapter} adapter" if adapter else "core code"
    found = []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        bracket, header = match.groups()
        tech = technology_of(header)
        if tech and tech not in allowed_tech:
            found.append(f"{path}:{number}: {where} must not include <{header}> ({tech})")
        if bracket == '"' and header.startswith("adapters/"):
            other = header.split("/")[1]
            if other != adapter and other not in allowed_adapters:
                found.append(f"{path}:{number}: {where} must not include \"{header}\"")
        if bracket == '"' and "/" not in header and adapter is None:
            found.append(f"{path}:{number}: core includes name their folder: \"{header}\"")
    return found


def main():
    src = pathlib.Path(sys.argv[1]).resolve()
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix in (".h", ".cpp") and path.is_file():
            found += problems_in(path, src)
    for line in found:
        print(line, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
