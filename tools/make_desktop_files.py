#!/usr/bin/env python3
"""Fills a desktop entry or AppStream metainfo template with the texts of every language file.

    make_desktop_files.py LANGUAGES_DIR TEMPLATE OUT

A template line holding {{KEY}} (a key of the language files) is written once with the English
text, then once per other language: `Name[de]=...` in a desktop entry, `<name xml:lang="de">` in
metainfo. A language added to the folder is in the next build's files with no edit here.
"""
import re
import sys
from pathlib import Path
from xml.sax.saxutils import escape

PLACEHOLDER = re.compile(r"\{\{([A-Z0-9_]+)\}\}")
DEFAULT = "en"
# The language files are named by language tags; desktops and software centres want locale names.
SCRIPTS = {"zh-Hans": "zh_CN", "zh-Hant": "zh_TW"}
SCRIPT_MODIFIERS = {"Latn": "latin", "Cyrl": "cyrillic"}


def fail(message):
    print(f"make_desktop_files.py: {message}", file=sys.stderr)
    sys.exit(1)


def locale_name(tag):
    if tag in SCRIPTS:
        return SCRIPTS[tag]
    parts = tag.replace("_", "-").split("-")
    name, modifier = parts[0].lower(), ""
    for part in parts[1:]:
        if len(part) == 4 and part.title() in SCRIPT_MODIFIERS:
            modifier = "@" + SCRIPT_MODIFIERS[part.title()]
        elif len(part) in (2, 3):
            name += "_" + part.upper()
        else:
            fail(f"language file {tag}.txt: \"{part}\" is neither a region nor a known script")
    return name + modifier


def read_language(path):
    # Read as the game reads them: a byte-order mark is no part of a key, and a line with no = or
    # starting with # holds none.
    texts = {}
    for line in path.read_text(encoding="utf-8-sig").splitlines():
        key, sep, text = line.partition("=")
        if sep and not line.startswith("#"):
            texts.setdefault(key, text.strip())
    return texts


def languages(folder):
    found = {p.stem: read_language(p) for p in sorted(folder.glob("*.txt"))}
    if DEFAULT not in found:
        fail(f"{folder}: no {DEFAULT}.txt")
    return [(DEFAULT, found.pop(DEFAULT))] + sorted(found.items())


def text_for(texts, key, xml):
    text = texts[key]
    # The language files write a line break as \n; a software centre's paragraph has none.
    return escape(text.replace("\\n", " ")) if xml else text


def expand(line, langs, xml, template):
    keys = PLACEHOLDER.findall(line)
    if not keys:
        return [line]
    out = []
    for code, texts in langs:
        missing = [key for key in keys if key not in texts]
        if missing:
            if code == DEFAULT:
                fail(f"{code}.txt has no {', '.join(missing)} (asked for by {template.name})")
            # Desktops show the English text where a translation is missing.
            print(f"make_desktop_files.py: warning: {code}.txt has no {', '.join(missing)}; "
                  f"{template.name} shows English there", file=sys.stderr)
            continue
        filled = PLACEHOLDER.sub(lambda m: text_for(texts, m.group(1), xml), line)
        if code != DEFAULT:
            locale = locale_name(code)
            if xml:
                filled = re.sub(r"<(\w+)", lambda m: f'<{m.group(1)} xml:lang="{locale}"', filled, count=1)
            else:
                filled = re.sub(r"^([A-Za-z0-9-]+)=", lambda m: f"{m.group(1)}[{locale}]=", filled, count=1)
        out.append(filled)
    return out


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    folder, template, out = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    langs = languages(folder)
    xml = template.name.endswith((".xml", ".xml.in"))
    lines = []
    for line in template.read_text(encoding="utf-8").splitlines():
        lines += expand(line, langs, xml, template)
    part = out.with_name(out.name + ".part")
    part.write_text("\n".join(lines) + "\n", encoding="utf-8")
    part.replace(out)


if __name__ == "__main__":
    main()
