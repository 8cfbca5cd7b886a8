"""python3 -m bcross: the version, or one probability or solve.

    python3 -m bcross                                   the version and usage
    python3 -m bcross prob wiener 1 2 1                 kind A B C [D]
    python3 -m bcross solve wiener C P=0.5 A=0 B=1      kind unknown NAME=VALUE...
    python3 -m bcross prob line2 0.5 1.5 1 0.3 --crossing
    python3 -m bcross prob wiener 1 2 1 --engine=single  the single-precision engine

The double-precision engine is the default (--precise, the older spelling,
names it too). Exit status as bcross-calc's: 0 success, 1 a computation
error, 2 a usage error (an unknown kind, P or Q outside [0, 1], ...).
"""

import sys

from . import ComputationError, __version__, kinds, prob, solve

USAGE = (f"bcross {__version__}: boundary-crossing probabilities of the Wiener process and the "
         "Brownian bridge\n"
         "usage: python3 -m bcross prob KIND A B C [D] [--engine=precise|single] [--crossing]\n"
         "       python3 -m bcross solve KIND UNKNOWN P=.. (or Q=..) A=.. B=.. C=.. [D=..] "
         "[--engine=precise|single]\n"
         f"kinds: {', '.join(kinds)}; in Python: import bcross; help(bcross)")


def main(argv=None):
    args = list(sys.argv[1:] if argv is None else argv)
    flags = {a for a in args if a.startswith("--")}
    words = [a for a in args if not a.startswith("--")]
    engines = {f"--engine={name}": name for name in ("precise", "single")}
    engines["--precise"] = "precise"
    chosen = {engines[f] for f in flags if f in engines}
    engine = chosen.pop() if len(chosen) == 1 else "precise"
    if (not words or flags - set(engines) - {"--crossing"} or len(chosen) > 1
            or words[0] not in ("prob", "solve")):
        print(USAGE, file=sys.stdout if not words and not flags else sys.stderr)
        return 0 if not words and not flags else 2
    try:
        if words[0] == "prob" and len(words) in (5, 6):
            value = prob(words[1], *map(float, words[2:]), engine=engine,
                         crossing="--crossing" in flags, errors="raise")
        elif words[0] == "solve" and len(words) >= 4 and "--crossing" not in flags:
            named = dict(w.split("=", 1) for w in words[3:])
            value = solve(words[1], words[2], **{k: float(v) for k, v in named.items()},
                          engine=engine, errors="raise")
        else:
            print(USAGE, file=sys.stderr)
            return 2
    except ComputationError as error:
        print(f"bcross: {error}", file=sys.stderr)
        return 1
    except (ValueError, TypeError) as error:  # a usage error, as the calculator's (exit 2)
        print(f"bcross: {error}", file=sys.stderr)
        return 2
    print(repr(value))
    return 0


if __name__ == "__main__":
    sys.exit(main())
