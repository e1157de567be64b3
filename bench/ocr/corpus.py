"""The benchmark corpus: its cases, the fixed development / held-out split, and the groups
its figures are reported by. Shared by the runner, the application captures and the scorer."""
import hashlib
import os
from collections import defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus.txt")

LATIN = ("en", "fr", "de", "es", "it", "pt", "tr", "nl")
LANGUAGES = LATIN + ("ru", "ar", "zh-Hans", "zh-Hant", "ja", "ko")
GROUPS = ("latin", "cyrillic", "arabic", "han", "japanese", "korean", "mixed")


def script_group(languages):
    """The script group of a crop: one per script of its language, "mixed" for crops whose
    lines are in more than one script (Latin words inside a line do not make it mixed)."""
    if "+" in languages:
        return "mixed"
    if languages in LATIN:
        return "latin"
    return {"ru": "cyrillic", "ar": "arabic", "zh-Hans": "han", "zh-Hant": "han",
            "ja": "japanese", "ko": "korean"}[languages]


def read_cases(path=CORPUS):
    """[(id, languages, style, font, [lines])] in file order."""
    cases = []
    with open(path, encoding="utf-8") as f:
        for row in f:
            row = row.rstrip("\n")
            if row.startswith("== "):
                fields = [x.strip() for x in row[3:].split("|")]
                cases.append((fields[0], fields[1], fields[2], fields[3], []))
            elif cases and row.strip():
                cases[-1][4].append(row)
    return cases


def _rank(case_id):
    return hashlib.sha1(case_id.encode("utf-8")).hexdigest()


def halves(cases):
    """{case id: "dev" or "held-out"}. Within each group (a language's UI texts, a language's
    prose, and each other style as a whole) the cases are ordered by the SHA-1 of their id and
    alternate, first development then held-out; so every language and style has cases in both
    halves, and a case never changes half when others are added to another group. Crops of one case (all its renderings and application captures) share its
    half, so a text seen while developing never counts in the held-out figures."""
    by_group = defaultdict(list)
    for case_id, languages, style, _, _ in cases:
        key = (languages, style) if style in ("ui", "prose") else ("", style)
        by_group[key].append(case_id)
    half = {}
    for ids in by_group.values():
        for i, case_id in enumerate(sorted(ids, key=_rank)):
            half[case_id] = "dev" if i % 2 == 0 else "held-out"
    return half


def read_index(corpus_dir):
    rows = []
    with open(os.path.join(corpus_dir, "index.tsv"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            keys = ("file", "case", "languages", "style", "family", "size", "theme", "aa",
                    "scale", "framing")
            rows.append(dict(zip(keys, fields)))
    return rows
