#!/usr/bin/python3
"""Cuts the shipped fonts down to the characters the game can show.

    tools/cut_fonts.py            writes assets/fonts/ from the system's Debian font packages
                                  (tools/setup.sh fonts installs them first)
    tools/cut_fonts.py --check    exit status 1 when a text uses a character no cut face has

The characters come from every language file and every string of the scenes, plus a base set
(printable ASCII, Latin-1, the ellipsis the layout cuts lines with), each with what a shaper may
draw in its place (its canonical and compatibility decompositions, a few substitutes). Each script face (Noto, from
fonts-noto-core and fonts-noto-cjk) keeps the letters of its script and the ASCII punctuation and
digits, so a run of one script is shaped by one font; the DejaVu faces (fonts-dejavu-core and
-extra) keep the rest. Chinese, Japanese and Korean write many of the same characters with
different shapes: each of those languages gets a cut of its own Noto CJK face, named
NotoSansCJK-Regular.CODE.otf after its language file, holding what that language's texts use
(its file, and its own name in the language choosers); CJK characters of any other text go to the
Simplified Chinese cut. Run it again after changing a language file: a test fails while the
committed fonts lack a character a text uses, or a CJK language's face lacks one of its own.
"""
import argparse
import json
import pathlib
import sys
import unicodedata

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

ROOT = pathlib.Path(__file__).resolve().parent.parent
FONTS = ROOT / "assets" / "fonts"

DEJAVU = pathlib.Path("/usr/share/fonts/truetype/dejavu")
NOTO = pathlib.Path("/usr/share/fonts/truetype/noto")
NOTO_CJK = pathlib.Path("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc")

# The label faces: the game's own four, which take every character no script face claims.
LABEL_FACES = ["DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique", "DejaVuSans-BoldOblique"]

# Script faces: output name, source, collection index, the code point ranges it owns.
SCRIPT_FACES = [
    ("NotoSansArabic-Regular.ttf", NOTO / "NotoSansArabic-Regular.ttf", None,
     [(0x0600, 0x06FF), (0x0750, 0x077F), (0x08A0, 0x08FF), (0xFB50, 0xFDFF), (0xFE70, 0xFEFF)]),
    ("NotoSansHebrew-Regular.ttf", NOTO / "NotoSansHebrew-Regular.ttf", None, [(0x0590, 0x05FF), (0xFB1D, 0xFB4F)]),
    ("NotoSansDevanagari-Regular.woff2", NOTO / "NotoSansDevanagari-Regular.ttf", None,
     [(0x0900, 0x097F), (0xA8E0, 0xA8FF), (0x1CD0, 0x1CFF)]),
    ("NotoSansThai-Regular.ttf", NOTO / "NotoSansThai-Regular.ttf", None, [(0x0E00, 0x0E7F)]),
]

# The ranges the CJK faces own, and each CJK language's face: language file code, collection index.
CJK_RANGES = [(0x1100, 0x11FF), (0x2E80, 0x2FDF), (0x3000, 0x30FF), (0x3130, 0x318F), (0x31F0, 0x31FF),
              (0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xAC00, 0xD7AF), (0xF900, 0xFAFF), (0xFF00, 0xFFEF)]
CJK_LANGUAGES = {"ja": 0, "ko": 1, "zh-Hans": 2, "zh-Hant": 3}
# CJK characters of texts in no CJK language.
CJK_DEFAULT = "zh-Hans"


def cjk_face(code):
    return f"NotoSansCJK-Regular.{code}.woff2"


# The faces that were shipped under other names before: a cut removes them.
FORMER = ["NotoSansCJKsc-Regular.otf", "NotoSansDevanagari-Regular.ttf"]
FONT_SUFFIXES = (".ttf", ".otf", ".woff2")


# Joiners and the marks between letters belong to whichever face shapes the run.
SHARED = set(range(0x20, 0x41)) | set(range(0x5B, 0x61)) | set(range(0x7B, 0x7F)) | {0xA0, 0x200C, 0x200D, 0x25CC}
# The label faces always keep ASCII, Latin-1, the layout's ellipsis, common quotes and dashes, and the
# direction marks the engine puts before drop-down rows.
BASE = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | {0x2026, 0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D,
                                                           0x200E, 0x200F}


def language_files():
    return sorted((ROOT / "assets" / "Resources" / "Languages").glob("*.txt"))


def texts_by_language():
    """Every text the game can show, as {language code or None: set of code points}."""
    chars = {}
    for file in language_files():
        own = chars.setdefault(file.stem, set())
        for line in file.read_text(encoding="utf-8").split("\n"):
            if line.startswith("#") or "=" not in line:
                continue
            own |= {ord(c) for c in line.split("=", 1)[1].replace("\\n", "\n")}

    def strings(value):
        if isinstance(value, str):
            yield value
        elif isinstance(value, list):
            for v in value:
                yield from strings(v)
        elif isinstance(value, dict):
            for v in value.values():
                yield from strings(v)

    def choosers(value):
        # A chooser's option i names the language myLangs[i] in its own words, and is drawn as such.
        if isinstance(value, dict):
            components = value.get("components")
            if isinstance(components, list):
                langs = next((c.get("myLangs") for c in components
                              if isinstance(c, dict) and str(c.get("type", "")).endswith("LangDropDown")), None)
                options = next((c.get("options") for c in components
                                if isinstance(c, dict) and c.get("type") in ("Dropdown", "RichDropdown")), None)
                if isinstance(langs, list) and isinstance(options, list):
                    for code, option in zip(langs, options):
                        if isinstance(code, str) and isinstance(option, str):
                            chars.setdefault(code, set()).update(ord(c) for c in option)
            for v in value.values():
                choosers(v)
        elif isinstance(value, list):
            for v in value:
                choosers(v)

    general = chars.setdefault(None, set())
    for file in sorted((ROOT / "assets" / "scenes").glob("*.json")):
        scene = json.loads(file.read_text(encoding="utf-8"))
        for s in strings(scene):
            general |= {ord(c) for c in s}
        choosers(scene)
    return {code: shaping_needs({c for c in cs if c >= 0x20}) for code, cs in chars.items()}


# What a shaper puts in a character's place beside its decompositions (HarfBuzz, and so the browsers):
# a non-breaking hyphen drawn as a hyphen, and the mirrored twin of a bracket in a right-to-left run.
SUBSTITUTES = {0x2011: {0x2010}, 0x2039: {0x203A}, 0x203A: {0x2039}, 0x2045: {0x2046}, 0x2046: {0x2045},
               0x207D: {0x207E}, 0x207E: {0x207D}, 0x208D: {0x208E}, 0x208E: {0x208D}}


def shaping_needs(chars):
    """The characters plus what a shaper may ask the font for instead: their canonical and
    compatibility decompositions (a browser splits Thai's SARA AM into NIKHAHIT and SARA AA) and
    the substitutes above."""
    out = set(chars)
    for c in chars:
        # A Hangul syllable splits into its jamo only where a font lacks the syllable, which a cut keeps.
        if 0xAC00 <= c <= 0xD7A3:
            continue
        for form in ("NFD", "NFKD"):
            out |= {ord(d) for d in unicodedata.normalize(form, chr(c))}
        out |= SUBSTITUTES.get(c, set())
    return {c for c in out if c >= 0x20}


def used_characters():
    return set().union(*texts_by_language().values())


def is_cjk(code_point):
    return any(lo <= code_point <= hi for lo, hi in CJK_RANGES)


def cjk_wanted(by_language):
    """The characters each CJK language's face keeps."""
    wanted = {code: {c for c in by_language.get(code, set()) if is_cjk(c)} for code in CJK_LANGUAGES}
    for code, cs in by_language.items():
        if code not in CJK_LANGUAGES:
            wanted[CJK_DEFAULT] |= {c for c in cs if is_cjk(c)}
    return wanted


def owner(code_point):
    for name, _, _, ranges in SCRIPT_FACES:
        if any(lo <= code_point <= hi for lo, hi in ranges):
            return name
    return None


def load(source, index):
    # The source's own date stays in the cut, so a run on unchanged texts changes no file.
    if index is not None:
        return TTCollection(str(source), recalcTimestamp=False).fonts[index]
    return TTFont(str(source), recalcTimestamp=False)


def cut(source, index, wanted, target):
    font = load(source, index)
    cmap = font.getBestCmap()
    keep = sorted(c for c in wanted if c in cmap)
    options = subset.Options()
    # fontTools' default feature list holds every feature HarfBuzz applies by itself (Arabic joining,
    # Indic conjuncts, marks, kerning, CJK forms) and none of the optional stylistic sets.
    options.hinting = False  # drawn with light hinting, which FreeType does by itself
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]  # copyright, names, licence
    options.notdef_outline = True
    options.drop_tables += ["FFTM"]  # a font editor's timestamp
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=keep)
    subsetter.subset(font)
    # The big faces ship as WOFF2 (Brotli inside), which FreeType reads as it is: half the size.
    if target.suffix == ".woff2":
        font.flavor = "woff2"
    font.save(str(target))
    return set(keep)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="only check the committed fonts against the texts")
    args = parser.parse_args()

    by_language = texts_by_language()
    used = set().union(*by_language.values())
    wanted_cjk = cjk_wanted(by_language)

    if args.check:
        covered = {}
        for file in FONTS.iterdir():
            if file.suffix in FONT_SUFFIXES:
                covered[file.name] = set(TTFont(str(file)).getBestCmap())
        missing = sorted(c for c in used if not any(c in cs for cs in covered.values()))
        for c in missing:
            print(f"U+{c:04X} {chr(c)!r} is in a text but in no font of {FONTS}", file=sys.stderr)
        # A CJK character its own language's face lacks would be drawn with another language's shape.
        for code, cs in sorted(wanted_cjk.items()):
            own = covered.get(cjk_face(code), set())
            for c in sorted(cs - own):
                print(f"U+{c:04X} {chr(c)!r} is in a text in {code} but not in {cjk_face(code)}", file=sys.stderr)
                missing.append(c)
        return 1 if missing else 0

    wanted_by_script = {name: set() for name, _, _, _ in SCRIPT_FACES}
    label_chars = shaping_needs(BASE)
    for c in used:
        name = owner(c)
        if name:
            wanted_by_script[name].add(c)
        elif not is_cjk(c):
            label_chars.add(c)
    covered = set()
    for face in LABEL_FACES:
        source = DEJAVU / (face + ".ttf")
        covered |= cut(source, None, label_chars, FONTS / (face + ".ttf"))
    for name, source, index, _ in SCRIPT_FACES:
        covered |= cut(source, index, wanted_by_script[name] | SHARED, FONTS / name)
    for name in FORMER:
        (FONTS / name).unlink(missing_ok=True)
    for code, index in CJK_LANGUAGES.items():
        kept = cut(NOTO_CJK, index, wanted_cjk[code] | SHARED, FONTS / cjk_face(code))
        covered |= kept
        for c in sorted(wanted_cjk[code] - kept):
            print(f"U+{c:04X} {chr(c)!r} is in a text in {code} but not in its source face", file=sys.stderr)
    missing = sorted(c for c in used if c not in covered)
    for c in missing:
        print(f"U+{c:04X} {chr(c)!r} is in a text but in none of the source fonts", file=sys.stderr)
    for file in sorted(FONTS.iterdir()):
        if file.suffix in FONT_SUFFIXES:
            print(f"{file.name}: {file.stat().st_size} bytes")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
