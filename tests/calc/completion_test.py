"""The shell completion of bcross-calc, asked of each shell as it completes
a command line: bash (COMP_WORDS, COMP_CWORD and the function, whose
COMPREPLY compgen made), zsh (the function with compadd and _files stood in
for) and fish (complete -C). The kinds and unknowns expected are read from
the table of kinds (api/vocabulary.h) and the rows of the calculator's own
families (calc/*.cpp: the first passage, curved boundaries). A shell that is
not installed is skipped.

    completion_test.py BCROSS_CALC api/vocabulary.h
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CALC, VOCABULARY = sys.argv.pop(1), sys.argv.pop(1)

_ROW = re.compile(r'\{"(\w+)", (?:true|false), Kind::\w+,.*?"([^"]*)"\},', re.S)
_sources = [pathlib.Path(VOCABULARY)]
_sources += sorted((pathlib.Path(VOCABULARY).parents[1] / "calc").glob("*.cpp"))
_rows = [row for source in _sources for row in _ROW.findall(source.read_text(encoding="utf-8"))]
KINDS = [name for name, _ in _rows]
UNKNOWNS = {name: unknowns.split(",") for name, unknowns in _rows}

# (the words typed, the last one being completed; what must be offered
# exactly, or (what must be among the offers, what must not)).
CASES = [
    (["pr"], ["prob"]),
    ([""], (["prob", "solve", "batch", "completion"], ["-A", "wiener"])),
    (["--"], (["--format", "--engine", "--reports", "--version", "--crossing"], ["-A", "--for"])),
    (["prob", ""], KINDS),
    (["--format", "csv", "solve", "wi"], [k for k in KINDS if k.startswith("wi")]),
    (["solve", "line", "--for", ""], UNKNOWNS["line"]),
    (["solve", "pinned", "--for", ""], UNKNOWNS["pinned"]),
    (["solve", "brownian", "-A", "0", "--for", ""], UNKNOWNS["brownian"]),
    (["--engine", ""], ["precise", "single"]),
    (["prob", "wiener", "--format", ""], ["plain", "csv", "json"]),
    (["--reports", ""], ["summary", "all", "none"]),
    (["prob", "line", "-"], (["-A", "-B", "-C", "-D", "--format", "--crossing"], ["-P", "--for"])),
    (["prob", "wiener", "-"], (["-A", "-B", "-C"], ["-D", "--lower"])),
    (["solve", "pinned", "--"], (["--for", "--lower", "--upper", "--end", "--horizon"], ["--drift"])),
    (["prob", "wiener", "-A", ""], []),
    (["batch", "--kind", ""], KINDS),
    (["batch", "--for", ""], ["C", "A", "B", "D"]),
    (["batch", "--"], (["--jobs", "--kind", "--for", "--progress", "--no-progress", "--format"],
                       ["--lower"])),
    (["completion", ""], ["bash", "zsh", "fish"]),
]


def script(shell):
    return subprocess.run([CALC, "completion", shell], capture_output=True, check=True,
                          text=True).stdout


def quoted(word):
    return "'" + word.replace("'", "'\\''") + "'"


class Completion(unittest.TestCase):
    def check(self, shell, offers):
        for (words, expected), offered in zip(CASES, offers):
            with self.subTest(shell=shell, words=words):
                if isinstance(expected, tuple):
                    among, never = expected
                    self.assertLessEqual(set(among), set(offered))
                    self.assertFalse(set(never) & set(offered))
                else:
                    self.assertEqual(sorted(set(offered)), sorted(expected))

    def run_shell(self, command, text):
        with tempfile.NamedTemporaryFile("w", suffix=".sh") as f:
            f.write(text)
            f.flush()
            out = subprocess.run(command + [f.name], capture_output=True, text=True, check=True)
        return [block.split("\n")[1:-1] for block in out.stdout.split("@@")[1:]]

    def test_bash(self):
        text = script("bash")
        for words, _ in CASES:
            line = ["bcross-calc"] + words
            text += ("COMP_WORDS=(%s); COMP_CWORD=%d; COMPREPLY=(); _bcross_calc\n"
                     "echo @@; printf '%%s\\n' \"${COMPREPLY[@]}\"\n"
                     % (" ".join(map(quoted, line)), len(line) - 1))
        text += "echo @@\n"
        offers = self.run_shell(["bash", "--norc"], text)
        self.check("bash", [[w for w in block if w] for block in offers])
        complete = subprocess.run(["bash", "--norc", "-c", script("bash") + "complete -p bcross-calc"],
                                  capture_output=True, text=True, check=True).stdout
        self.assertEqual(complete, "complete -F _bcross_calc bcross-calc\n")

    def test_unknown_shell_is_a_usage_error(self):
        for args in (["tcsh"], []):
            r = subprocess.run([CALC, "completion"] + args, capture_output=True, text=True)
            self.assertEqual((r.returncode, r.stdout), (2, ""))
            self.assertIn("see 'bcross-calc completion --help'", r.stderr)
            self.assertNotIn("kind", r.stderr)

    @unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
    def test_zsh(self):
        body = script("zsh").replace('_bcross_calc "$@"\n', "")
        self.assertTrue(body.startswith("#compdef bcross-calc\n"))
        text = body + ("compadd() { [[ $1 == -- ]] && shift; local w; "
                       "for w in \"$@\"; do [[ $w == ${PREFIX}* ]] && print -r -- $w; done }\n"
                       "_files() { }\n")
        for words, _ in CASES:
            line = ["bcross-calc"] + words
            text += ("words=(%s); CURRENT=%d; PREFIX=%s; print @@; _bcross_calc; print\n"
                     % (" ".join(map(quoted, line)), len(line), quoted(line[-1])))
        text += "print @@\n"
        offers = self.run_shell(["zsh", "-f"], text)
        self.check("zsh", [[w for w in block if w] for block in offers])

    @unittest.skipUnless(shutil.which("fish"), "fish is not installed")
    def test_fish(self):
        text = script("fish")
        for words, _ in CASES:
            line = " ".join(["bcross-calc"] + words)
            text += "echo @@; complete -C%s | string replace -r '\\t.*' ''; echo\n" % quoted(line)
        text += "echo @@\n"
        offers = self.run_shell(["fish", "--no-config"], text)
        self.check("fish", [[w for w in block if w] for block in offers])


if __name__ == "__main__":
    unittest.main()
