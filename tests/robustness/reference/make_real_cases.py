#!/usr/bin/env python3
"""Decimal fields of at most 12 characters and the REAL each must convert to,
rounded to nearest (ties to even) with exact rational arithmetic, so that the
table does not rest on the C library's strtof. Writes real_cases.inc.

The cases crowd where a conversion goes wrong: next to the midpoints between
two floats (8 and 9 significant digits), at the overflow threshold
2^128 - 2^103, in the subnormal range and at half the smallest subnormal.
"""
import random
import struct
from fractions import Fraction
from pathlib import Path

TOP = Fraction(2) ** 128 - Fraction(2) ** 103  # from here on: infinity


def to_float_bits(x: Fraction) -> int:
    if x == 0:
        return 0
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** e > x:
        e -= 1
    e = max(e, -126)
    ulp = Fraction(2) ** (e - 23)
    q = x / ulp
    n = q.numerator // q.denominator
    rest = q - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    value = n * ulp
    if value >= Fraction(2) ** 128:
        return 0x7F800000
    return struct.unpack("<I", struct.pack("<f", float(value)))[0]


def decimal_value(text: str) -> Fraction:
    mantissa, _, exponent = text.partition("E")
    whole, _, frac = mantissa.partition(".")
    digits = int((whole + frac) or "0")
    power = int(exponent or "0") - len(frac)
    return digits * Fraction(10) ** power


def shortest_near(x: Fraction, digits: int) -> str:
    """x rounded to `digits` significant digits, written as <digits>E<power>."""
    power = len(str(x.numerator // x.denominator)) - digits if x >= 1 else 0
    while Fraction(10) ** (power + digits) <= x:
        power += 1
    while Fraction(10) ** (power + digits - 1) > x:
        power -= 1
    m = round(x / Fraction(10) ** power)
    return f"{m}E{power}"


def main():
    rng = random.Random(20240611)
    fields = {"3.4028235E38", "3.4028236E38", "340282356E30", "340282357E30", "7.006492E-46",
              "7.006493E-46", "1.4E-45", "1.17549435E-38", "1.1754942E-38", "16777217", "16777219",
              "33554435", "0.1", "9.9999995", "99999.9999995"[:12]}
    for _ in range(300):  # next to a midpoint between two floats
        bits = rng.randrange(1, 0x7F7FFFFF)
        f = Fraction(struct.unpack("<f", struct.pack("<I", bits))[0])
        e = f.numerator.bit_length() - f.denominator.bit_length()
        if Fraction(2) ** e > f:
            e -= 1
        mid = f + Fraction(2) ** (max(e, -126) - 24)
        for digits in (8, 9):
            text = shortest_near(mid, digits)
            if len(text) <= 12:
                fields.add(text)
    for _ in range(200):  # anywhere in the range, subnormals included
        digits = rng.randrange(1, 8)
        text = f"{rng.randrange(10 ** (digits - 1), 10 ** digits)}E{rng.randrange(-52, 40)}"
        if len(text) <= 12:
            fields.add(text)
    lines = [
        "// Made by make_real_cases.py: a field and the bits of the REAL it converts to.",
    ]
    for text in sorted(fields):
        lines.append(f'{{"{text}", 0x{to_float_bits(decimal_value(text)):08X}u}},')
    Path(__file__).with_name("real_cases.inc").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
