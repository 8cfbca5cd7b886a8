#!/usr/bin/env python3
"""Writes the package's type stub with the Literals of the kinds and the
unknowns made from the table of kinds (api/vocabulary.h): the source stub
names them as plain strings (`Kind = str`), the built and installed one as
Literal[...] of the table's rows, in their order.

usage: stub.py VOCABULARY_H SOURCE_STUB OUTPUT_STUB
"""
import re
import sys


def rows(header):
    """(name, general, double-precision unknowns) of each row of kKindTable."""
    text = open(header).read()
    table = text[text.index("kKindTable[] = {"):]
    table = table[table.index("{") + 1:table.index("\n};")]
    starts = list(re.finditer(r'\{"(\w+)",\s*(true|false),', table))
    for i, start in enumerate(starts):
        end = starts[i + 1].start() if i + 1 < len(starts) else len(table)
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', table[start.end():end])
        yield start.group(1), start.group(2) == "true", strings[-1].split(",")


def literal(names):
    return "Literal[" + ", ".join(f'"{n}"' for n in names) + "]"


def main():
    header, source, output = sys.argv[1:]
    table = list(rows(header))
    kinds = [name for name, general, _ in table if not general]
    unknowns, general_unknowns = [], []
    for _, general, offered in table:
        chosen = general_unknowns if general else unknowns
        chosen += [u for u in offered if u not in chosen]
    made = {"Kind": literal(kinds), "Unknown": literal(unknowns),
            "GeneralUnknown": literal(general_unknowns)}
    stub = open(source).read()
    for name, value in made.items():
        stub, n = re.subn(rf"^{name} = str\b.*$", f"{name} = {value}", stub, flags=re.M)
        assert n == 1, f"{source}: no line '{name} = str'"
    with open(output, "w") as f:
        f.write(stub)


if __name__ == "__main__":
    main()
