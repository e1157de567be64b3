#!/usr/bin/env python3
"""Writes the development half's UI, terminal and mixed texts in font families the corpus never
renders, in the format of corpus.txt, for `quillet-ocr-render-corpus --grid`: a check that the
recognition holds beyond the corpus's own families. Development half only.

usage: font_grid.py OUT.txt"""
import sys

import corpus

# Families per kind of text, each installed by bench/packages.txt; every case is written once
# per family of its kind.
FAMILIES = {
    "sans": ["Cantarell", "Liberation Sans", "FreeSans", "Roboto"],
    "serif": ["Liberation Serif", "FreeSerif"],
    "mono": ["Liberation Mono", "FreeMono"],
    "mixed": ["Liberation Sans", "Cantarell"],
    "ar": ["Amiri", "FreeSerif"],
    "zh-Hans": ["WenQuanYi Micro Hei", "Droid Sans Fallback"],
    "zh-Hant": ["WenQuanYi Micro Hei", "Droid Sans Fallback"],
    "ja": ["IPAPGothic", "Droid Sans Fallback"],
    "ko": ["NanumGothic", "UnDotum", "NanumBarunGothic"],
}


def families(languages, style, font):
    if "+" in languages and style == "mixed":
        return FAMILIES["mixed"]
    first = languages.split("+")[0]
    return FAMILIES.get(first) or FAMILIES.get(font) or FAMILIES["sans"]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cases = corpus.read_cases(corpus.CORPUS)
    half = corpus.halves(cases)
    out = ["# Development texts of the corpus in families it does not use (bench/ocr/font_grid.py).\n"]
    for case_id, languages, style, font, lines in cases:
        if half[case_id] != "dev" or style not in ("ui", "terminal", "mixed"):
            continue
        for i, family in enumerate(families(languages, style, font)):
            out.append(f"== f{i}-{case_id} | {languages} | {style} | {family}\n")
            out += [line + "\n" for line in lines]
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.writelines(out)


if __name__ == "__main__":
    main()
