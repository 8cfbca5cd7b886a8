#!/usr/bin/env python3
"""Writes the end-to-end console fixtures (one folder per run: in, out, err,
status and, for CTRL-BREAK runs, break).

The expected bytes are derived here from the console rules, not recorded from
the program: every record starts with the line movement of its carriage-control
character and has no line end of its own; the standard output of a run that
ends gets one final CR LF; the error stream gets the ending's text. Probability
and parameter values are written as the six-decimal results the routines are
tested to give (see the unit tests); everything else is text.

Run it from anywhere: python3 tests/e2e/make_fixtures.py
"""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))

MOVES = {" ": "\r\n", "0": "\r\n\r\n", "1": "\f\r", "+": "\r"}


class Run:
    def __init__(self):
        self.out = ""
        self.err = ""
        self.inp = ""
        self.status = None
        self.break_after = None

    # --- console records -----------------------------------------------
    def rec(self, text):
        if text == "":
            self.out += "\r\n"
        else:
            self.out += MOVES.get(text[0], "\r\n") + text[1:]

    def type(self, line, end="\n"):
        self.inp += line + end

    # --- endings ---------------------------------------------------------
    def stop(self):
        self.err += "\r\nExecution terminated : 0\r\n"
        self.out += "\r\n"
        self.status = 0

    def fail(self, line, routine, number, calls):
        """An input failure or the end of input: report, CR LF, status 255.
        calls: (routine, step) pairs from the caller outwards."""
        self.err += "\r\nError at line %d in %-8s  Error number %d\r\n" % (line, routine, number)
        for name, step in calls:
            self.err += "Called at %-8s + 0x%05X\r\n" % (name, step)
        self.out += "\r\n"
        self.status = 255

    def function_failure(self, function, number, calls):
        self.err += "\r\nError in %-8s  Error number %d\r\n" % (function, number)
        for name, step in calls:
            self.err += "Called at %-8s + 0x%05X\r\n" % (name, step)

    def interrupt(self):
        self.break_after = self.out
        self.err += "\r\nExecution terminated because of CTRL-BREAK\r\n"
        self.out += "\r\n"
        self.status = 254


# --- the main menu ------------------------------------------------------------
MENU = [
    "  THE FOLLOWING OPTIONS ARE AVAILABLE:",
    "  1 : COMPUTE PROBABILITY OF A WIENER  PROCESS",
    "  2 : COMPUTE PROBABILITY OF A BROWNIAN BRIDGE",
    "  3 : GIVEN PROBABILITY LEVEL, COMPUTE PARAMETER",
    "            SELECTED OF A WIENER PROCESS",
    "  4 : GIVEN PROBABILITY LEVEL, COMPUTE PARAMETER",
    "            SELECTED OF A BROWNIAN BRIDGE",
    "  5 : STOP.",
    "",
]
MAIN = ("BPMAIN", 6)  # the dialogs are called from step 6 of the main program


def start():
    r = Run()
    r.rec(" THIS PROGRAM HAS BEEN DEVELOPED AT THE ")
    r.rec("      VERANTIS.")
    r.rec("")
    menu(r)
    return r


def menu(r):
    for t in MENU:
        r.rec(t)
    r.rec(" ENTER OPTION (1-5)")


def option(r, line):
    """Types a menu answer that is rejected: only the prompt is repeated."""
    r.type(line)
    r.rec(" ENTER OPTION (1-5)")


# --- the probability dialogs ----------------------------------------------------
OR = "               OR"
REPEAT = " WOULD YOU LIKE TO TRY ANOTHER PARAMETERS?(Y OR N)"
ERROR = " ERROR OCCURS, ERROR NUMBER = "

WIENER_TEXTS = dict(
    kind0=" ENTER 0 FOR P = PROB{    W(T)<C : A<T<B }",
    kind1=" ENTER 1 FOR P = PROB{ -C<W(T)<C : A<T<B }",
    c=" ENTER  C  ( > 0 ) , C = ",
    a=" ENTER  A  ( >=0 ) , A = ",
    b=" ENTER  B  ( > A ) , B = ",
)
BRIDGE_TEXTS = dict(
    kind0=" ENTER 0 FOR P = PROB{    B(T)<C : A<T<B }",
    kind1=" ENTER 1 FOR P = PROB{ -C<B(T)<C : A<T<B }",
    c=" ENTER  C  (   > 0   ) , C = ",
    a=" ENTER  A  ( 0<=A< B ) , A = ",
    b=" ENTER  B  ( A< B<=1 ) , B = ",
)


def i3(n):
    s = "%d" % n
    return "***" if len(s) > 3 else s.rjust(3)


def probability_pass(r, texts, kind, c, a, b, result, answer="N"):
    """One pass: result is the 12-character F12.6 field or an error number."""
    r.rec(texts["kind0"])
    r.rec(OR)
    r.rec(texts["kind1"])
    r.type(kind)
    r.rec(texts["c"])
    r.type(c)
    r.rec(texts["a"])
    r.type(a)
    r.rec(texts["b"])
    r.type(b)
    if isinstance(result, int):
        r.rec(ERROR + i3(result))
    else:
        assert len(result) == 12, result
        r.rec(" GIVEN PARAMETERS, PROBABILITY = " + result)
    r.rec(REPEAT)
    if answer is not None:
        r.type(answer)


# --- the parameter dialogs --------------------------------------------------------
PROMPT_P = " ENTER  P  ( 0<P<1 ) , P = "
PROMPT_A = " ENTER  A  ( >=0 ) , A = "
PROMPT_B = " ENTER  B  ( > A ) , B = "
PROMPT_C = " ENTER  C  ( > 0 ) , C = "
PROMPT_C_PLAIN = " ENTER  C , C = "
PROMPT_D = " ENTER  D , D = "

WIENER_KINDS = [
    " ENTER 0 FOR P = PROB{    W(T)<C : A<T<B }", OR,
    " ENTER 1 FOR P = PROB{ -C<W(T)<C : A<T<B }", OR,
    " ENTER 2 FOR P = PROB{ W(T)<C+DT : A<T<B }", OR,
    " ENTER 3 FOR P = P{-C-DT<W(T)<C+DT:A<T<B }",
]
BRIDGE_KINDS = [BRIDGE_TEXTS["kind0"], OR, BRIDGE_TEXTS["kind1"]]


def option_table(r, lines):
    """lines: (letter, number) pairs; the first is C."""
    for k, (letter, number) in enumerate(lines):
        if k == 0:
            r.rec(" TO CALCULATE  C , ENTER OPTION = " + number)
        else:
            r.rec(" " * 15 + letter + " " * 18 + number)
    r.rec("  OPTION = ")


ONE_SIDED = [("C", "1"), ("A", "2"), ("B", "3")]
TWO_SIDED = [("C", "4"), ("A", "5"), ("B", "6")]
LINE = [("C", "7"), ("D", "8")]
BAND = [("C", "9"), ("D", "10")]
WIENER_TABLES = {0: ONE_SIDED, 1: TWO_SIDED, 2: LINE, 3: BAND}


def wiener_reads(jopt):
    if jopt in (1, 4):
        return [PROMPT_A, PROMPT_B, PROMPT_C_PLAIN]
    if jopt in (7, 9):
        return [PROMPT_A, PROMPT_B, PROMPT_D]
    if jopt in (2, 5):
        return [PROMPT_C, PROMPT_B]
    if jopt == 8 or jopt >= 10:
        return [PROMPT_A, PROMPT_B, PROMPT_C_PLAIN]
    return [PROMPT_C, PROMPT_A]


def bridge_reads(jopt):
    if jopt in (1, 4):
        return [PROMPT_A, PROMPT_B]
    if jopt in (2, 5):
        return [PROMPT_C, PROMPT_B]
    return [PROMPT_C, PROMPT_A]


def progress(r, steps):
    for i in range(1, steps + 1):
        r.rec("+ THE COMPUTATIONS ARE IN PROGRESS, ITERATION NO. =" + ("%d" % i).rjust(5))


def parameter_pass(r, bridge, kind, jopt, p, values, steps, result, answer="N",
                   jopt_text=None):
    """One pass of INWW (bridge False) or INBB: values in the order of the
    reads; steps progress records; result the F12.6 field or an error number."""
    for t in BRIDGE_KINDS if bridge else WIENER_KINDS:
        r.rec(t)
    r.type(str(kind))
    if bridge:
        option_table(r, ONE_SIDED if kind == 0 else TWO_SIDED)
    elif kind in WIENER_TABLES:
        option_table(r, WIENER_TABLES[kind])
    r.type(str(jopt) if jopt_text is None else jopt_text)
    r.rec(PROMPT_P)
    r.type(p)
    prompts = bridge_reads(jopt) if bridge else wiener_reads(jopt)
    assert len(prompts) == len(values), (jopt, values)
    for prompt, value in zip(prompts, values):
        r.rec(prompt)
        r.type(value)
    progress(r, steps)
    if isinstance(result, int):
        r.rec(ERROR + i3(result))
    else:
        assert len(result) == 12, result
        r.rec(" GIVEN PROBABILITY, PARAMETER = " + result)
    r.rec(REPEAT)
    if answer is not None:
        r.type(answer)


# --- writing --------------------------------------------------------------------
FIXTURES = {}


def fixture(name, run):
    assert run.status is not None, name
    FIXTURES[name] = run


def write_all():
    for entry in os.listdir(HERE):
        path = os.path.join(HERE, entry)
        if os.path.isdir(path):
            shutil.rmtree(path)
    for name, run in sorted(FIXTURES.items()):
        d = os.path.join(HERE, name)
        os.makedirs(d)
        for file, text in (("in", run.inp), ("out", run.out), ("err", run.err),
                           ("status", "%d\n" % run.status)):
            with open(os.path.join(d, file), "wb") as f:
                f.write(text.encode("latin-1"))
        if run.break_after is not None:
            with open(os.path.join(d, "break"), "wb") as f:
                f.write(run.break_after.encode("latin-1"))


# === the main menu =================================================================

r = start()
r.type("5")
r.stop()
fixture("menu_start_and_stop", r)

r = start()
for line in ["0", "7", " ", "", " 1", "9", "6"]:
    option(r, line)
r.type("5")
r.stop()
fixture("menu_rejected_options", r)

# CR LF line ends from a terminal behave as LF line ends from a pipe.
r = start()
r.type("0", end="\r\n")
r.rec(" ENTER OPTION (1-5)")
r.type("5", end="\r\n")
r.stop()
fixture("menu_crlf_line_ends", r)

r = start()
r.type("5xyz")
r.stop()
fixture("menu_first_character_counts", r)

for name, line, number in [("menu_letter", "x", 2514), ("menu_lone_sign", "-", 2530),
                           ("menu_plus_sign", "+", 2530), ("menu_star", "*", 2514)]:
    r = start()
    r.type(line)
    r.fail(4, "BPMAIN", number, [])
    fixture(name, r)

r = start()
r.fail(4, "BPMAIN", -1, [])
fixture("menu_end_of_input", r)

r = start()
option(r, "0")
r.type("\x1a")
r.fail(4, "BPMAIN", -1, [])
fixture("menu_ctrl_z_line", r)

# An input that ends without a line end still counts as a line.
r = start()
r.inp += "5"
r.stop()
fixture("menu_last_line_without_line_end", r)

r = start()
r.type("1" * 1024)  # the longest line: accepted, option 1... counts by its first character
r.out = r.out  # option 1 opens the Wiener dialog, which then meets the end of input
r.rec(WIENER_TEXTS["kind0"])
r.rec(OR)
r.rec(WIENER_TEXTS["kind1"])
r.fail(2, "WWIN", -1, [MAIN])
fixture("menu_line_of_1024_characters", r)

r = start()
r.type("5" * 1025)
r.fail(4, "BPMAIN", 3024, [])
fixture("menu_line_of_1025_characters", r)

r = start()
r.interrupt()
fixture("menu_ctrl_break", r)

# "12" selects option 1; the dialog returns to the menu, shown without the banner.
r = start()
r.type("12")
probability_pass(r, WIENER_TEXTS, "0", "1", "0", "0", "    1.000000")
menu(r)
r.type("5")
r.stop()
fixture("menu_again_after_dialog", r)

if __name__ == "__main__":
    write_all()
