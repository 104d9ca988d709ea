#!/usr/bin/env python3
"""Lists the headers whose declarations are defined only in .cpp files of other names, so that a
header is named for what its file holds. The platforms' folders are left out, and a hub (one header
over several files of a part, as cli/Subcommands.h) shows here as it is meant: by its files.

Usage: tools/misnamed-headers.py [ROOT]; the last line counts them. It reads the text only, with
simple patterns: a row is a place to look, not a verdict."""
import pathlib, re, sys
from collections import defaultdict

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
DIRS = ("base", "screen", "link", "modes", "core", "cli", "pc", "sim")
FREE = re.compile(r'^(?!\s)(?!(?:inline|constexpr|static|template|using|typedef|return|friend|#|//|namespace|enum|struct|class|extern "C")\b)'
                  r'[\w:<>,\*&\s]*?\b(~?\w+)\s*\([^;{]*\)\s*(?:const\s*)?(?:noexcept\s*)?;')
MEMBER = re.compile(r'^\s+(?!(?:inline|constexpr|static constexpr|template|using|typedef|return|friend|//)\b)'
                    r'(?:virtual\s+|static\s+|explicit\s+)?[\w:<>,\*&\s]*?\b(~?\w+)\s*\([^;{=]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?;')
EXTERN = re.compile(r'^extern\s+(?!"C")[\w:<>,\*&\s\(\)]*?\b(\w+)\s*(?:\[[^\]]*\])?\s*;')
CLASS = re.compile(r'^\s*(?:class|struct)\s+(\w+)\b[^;]*$')


def declared(header: pathlib.Path):
    names = set()
    cls = []
    for line in header.read_text(errors="replace").splitlines():
        m = CLASS.match(line)
        if m and not line.rstrip().endswith(";"):
            cls.append((len(line) - len(line.lstrip()), m.group(1)))
        if line.strip().startswith("};"):
            indent = len(line) - len(line.lstrip())
            while cls and cls[-1][0] >= indent:
                cls.pop()
        if "= default" in line or "= delete" in line or "= 0" in line:
            continue
        m = FREE.match(line) or EXTERN.match(line)
        if m and not cls:
            names.add(m.group(1))
            continue
        m = MEMBER.match(line)
        if m and cls:
            names.add(cls[-1][1] + "::" + m.group(1))
    return names


def defines(cpp: pathlib.Path, name: str) -> bool:
    text = cpp.read_text(errors="replace")
    pattern = re.compile(r'^(?!\s)[^;\n]*?(?<![\w:])' + re.escape(name) + r'\s*(\(|=|\[|;|\{)', re.M)
    for m in pattern.finditer(text):
        line = text[m.start():text.find("\n", m.start())]
        if line.lstrip().startswith(("//", "#", "return")):
            continue
        if "::" not in name and m.group(1) == "(":
            # a call at file level is no definition; a definition's line has a return type before the name
            head = line[: line.find(name)].strip()
            if not head:
                continue
        return True
    return False


def main():
    headers = sorted(p for d in DIRS for p in (root / d).rglob("*.h"))
    sources = sorted(p for d in DIRS for p in (root / d).rglob("*.cpp"))
    found = []
    for h in headers:
        rel = h.relative_to(root)
        if "posix" in rel.parts or "windows" in rel.parts:
            continue
        names = declared(h)
        if not names:
            continue
        inc = f'#include "{rel.as_posix()}"'
        where = defaultdict(set)
        for cpp in sources:
            text = cpp.read_text(errors="replace")
            if inc not in text:
                continue
            for n in names:
                if defines(cpp, n):
                    where[cpp.relative_to(root).as_posix()].add(n)
        if not where:
            continue
        own = {c for c in where if pathlib.PurePath(c).stem == h.stem}
        if not own:
            found.append((rel.as_posix(), sorted(where)))
    for header, cpps in found:
        print(f"{header}: {', '.join(cpps)}")
    print(f"{len(found)} headers defined only in files of other names")


main()
