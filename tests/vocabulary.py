#!/usr/bin/env python3
"""Fails when a list of kinds or an error number is written by hand in the
sources of the front ends, the library or the double-precision engine: they
come from the table of kinds (api/vocabulary.h) and the table of errors
(core/errors.h, core/errors.cpp).

A list of kinds is three or more kind names in a row on one line, separated
by punctuation, blanks, "and" or "or". An error number is a number of the
error table standing alone in code or in a string (comments are not read:
they may explain a number), nor are the examples of a docstring (a doctest,
its lines from ">>>" to the next blank line, is a test). Tests and the
generated reference tables are not scanned; nor are the single engine's folders, where 101 is also the index of
a series' term.

usage: vocabulary.py SOURCE_DIR
"""
import os
import re
import sys

SCANNED = ["api", "calc", "console", "core", "inverse", "precise", "python"]
SUFFIXES = (".cpp", ".h", ".inc", ".py", ".pyi")
TABLES = {"api/vocabulary.h", "core/errors.h", "core/errors.cpp"}

# Files another owner is changing now, with what they still hold; each entry
# goes when its file takes the tables.
PENDING = {
}


def kind_names(top):
    text = open(os.path.join(top, "api/vocabulary.h")).read()
    table = text[text.index("kKindTable[] = {"):]
    table = table[:table.index("};")]
    return set(re.findall(r'\{"(\w+)",', table))


def error_numbers(top):
    text = open(os.path.join(top, "core/errors.h")).read()
    return set(re.findall(r"inline constexpr int k\w+ =\s*(\d+);", text))


def code_of(line, python):
    """The line without its comment (a // or # outside a string)."""
    quote = None
    for i, c in enumerate(line):
        if quote:
            if c == "\\":
                continue
            if c == quote:
                quote = None
        elif c in "\"'" and not (c == "'" and not python):
            quote = c
        elif python and c == "#":
            return line[:i]
        elif not python and line.startswith("//", i):
            return line[:i]
    return line


def kind_lists(code, kinds):
    words = re.findall(r"[A-Za-z_][A-Za-z_0-9]*|\S", code)
    run = 0
    for w in words:
        if w in kinds:
            run += 1
            if run >= 3:
                return True
        elif w in ("and", "or") or not re.match(r"\w", w):
            continue
        else:
            run = 0
    return False


def main():
    top = sys.argv[1]
    kinds = kind_names(top)
    numbers = error_numbers(top)
    assert len(kinds) >= 8 and len(numbers) >= 17, (kinds, numbers)
    number = re.compile(r"(?<![\w.])(" + "|".join(sorted(numbers)) + r")(?![\w.])")
    found = []
    for folder in SCANNED:
        for root, dirs, files in os.walk(os.path.join(top, folder)):
            dirs[:] = [d for d in dirs if d not in ("reference", "tests", "__pycache__")]
            for name in sorted(files):
                path = os.path.relpath(os.path.join(root, name), top)
                if not name.endswith(SUFFIXES) or "_test." in name or path in TABLES:
                    continue
                if path in PENDING:
                    continue
                in_block = False
                in_doctest = False
                for n, line in enumerate(open(os.path.join(top, path), errors="replace"), 1):
                    python = name.endswith((".py", ".pyi"))
                    if python:
                        in_doctest = (line.lstrip().startswith(">>>")
                                      or (in_doctest and line.strip() != ""))
                        if in_doctest:
                            continue
                    else:
                        # /* ... */ blocks are comments too
                        if in_block:
                            if "*/" not in line:
                                continue
                            line = line[line.index("*/") + 2:]
                            in_block = False
                        if "/*" in line and "*/" not in line:
                            line = line[:line.index("/*")]
                            in_block = True
                    code = code_of(line, python)
                    if kind_lists(code, kinds):
                        found.append(f"{path}:{n}: a list of kinds: {line.strip()}")
                    m = number.search(code)
                    if m:
                        found.append(f"{path}:{n}: error number {m.group(1)}: {line.strip()}")
    for f in found:
        print(f)
    if found:
        print("vocabulary: take the kinds from kKindTable (api/vocabulary.h) and the error numbers "
              "from core/errors.h")
        return 1
    # The pending files exist (an entry outlives its file only by mistake).
    for path in PENDING:
        if not os.path.exists(os.path.join(top, path)):
            print(f"vocabulary: {path} is gone: drop it from PENDING")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
