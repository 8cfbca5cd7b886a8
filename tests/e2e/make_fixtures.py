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
import struct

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


def float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def halvings_onto_zero(x1):
    """The bisection steps from [0, x1] when every midpoint lies above P:
    XM = X0 - (X0 - X1)/2 halves X1 (exactly, in REAL) until it rounds onto 0."""
    steps = 0
    while True:
        steps += 1
        x1_next = float32(0.0 - (0.0 - x1) / 2.0)
        if x1_next == 0.0:
            return steps
        x1 = x1_next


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

# === the probability dialogs ======================================================
WIENER = ("WWIN", 6)   # WWIN calls the routines from its step 6
BRIDGE = ("BBIN", 6)


def dialog_run(option, texts, passes, reports=()):
    """A run through one dialog: passes of (kind, C, A, B, result); each
    answered Y but the last. reports: failure reports on the error stream."""
    r = start()
    r.type(option)
    for k, (kind, c, a, b, result) in enumerate(passes):
        probability_pass(r, texts, kind, c, a, b, result,
                         answer="Y" if k < len(passes) - 1 else "N")
    return back_to_menu_and_stop(r, reports)


def back_to_menu_and_stop(r, reports):
    """The reports written on the way, the menu again, and option 5."""
    for function, number, calls in reports:
        r.function_failure(function, number, calls)
    menu(r)
    r.type("5")
    r.stop()
    return r


# Every kind of window, one-sided.
fixture("wiener_one_sided_windows", dialog_run("1", WIENER_TEXTS, [
    ("0", "1", "0", "0", "    1.000000"),       # the single time 0
    ("0", "-3", "0", "0", "    0.000000"),      # ... but not below a level C <= 0
    ("0", "2", "4", "4", "    0.841345"),       # the single time 4: PHI(1)
    ("0", "1.959964", "0", "1", "    0.950000"),  # reflection principle
    ("0", "1", "1", "2", "    0.577980"),       # quadrature
    ("0", "5", "0.01", "1", "    0.999999"),    # upper limit 50, capped at 8
    ("0", "1", "1", "0.5", 101),
    ("0", "1", "-1", "2", 101),
    ("0", "1", "1", "1.0001", "    0.839402"),  # a short window: exact 0.8394018
]))

# Two-sided; kinds 1 to 9 all mean two-sided, an empty line one-sided.
fixture("wiener_two_sided_windows", dialog_run("1", WIENER_TEXTS, [
    ("1", "1", "0", "0", "    1.000000"),
    ("1", "1", "1", "1", "    0.682690"),
    ("1", "1", "0", "1", "    0.370777"),
    ("9", "2", "0", "1", "    0.908999"),
    ("1", "1", "1", "2", "    0.172199"),
    ("5", "1", "2", "1", 101),
    ("", "1", "1", "2", "    0.577980"),
]))

# The first term of the series fails for Q of about 123 and the sum goes on from 0.
fixture("wiener_two_sided_exponential_report", dialog_run("1", WIENER_TEXTS, [
    ("1", "0.1", "0", "1", "    0.000000"),
], reports=[("EXP", 1008, [("WPAS0B", 3), ("WWAS", 3), WIENER, MAIN])]))

# Boundaries that exclude the start and empty bands hold with probability 0,
# decided before any formula, so nothing reaches the error stream; a negative
# level after time 0 is a boundary like any other.
fixture("wiener_excluded_start", dialog_run("1", WIENER_TEXTS, [
    ("0", "-1", "0", "1", "    0.000000"),
    ("0", "0", "0", "1", "    0.000000"),
    ("0", "-1", "0.5", "1", "    0.025171"),
    ("1", "-1", "0", "1", "    0.000000"),
    ("1", "0", "0", "1", "    0.000000"),      # the series' first exponential would fail
    ("1", "-1", "0.5", "1", "    0.000000"),
    ("1", "-1", "2", "2", "    0.000000"),
]))

# Where the plain series and quadratures were wrong: a wide band
# from time 0 (the series stopped at 101 terms above 1), a narrow band on a
# late window, a level far above the normal bulk of a late window.
fixture("wiener_sound_values", dialog_run("1", WIENER_TEXTS, [
    ("1", "100", "0", "1", "    1.000000"),
    ("1", "1000", "0", "1", "    1.000000"),
    ("1", "0.01", "1", "5", "    0.000000"),
    ("0", "8", "1", "2", "    1.000000"),
    ("0", "706.92", "0.31936", "0.34225", "    1.000000"),
]))

# Only an upper-case Y repeats, whatever follows it.
r = start()
r.type("1")
probability_pass(r, WIENER_TEXTS, "0", "1", "0", "0", "    1.000000", answer="Yes")
probability_pass(r, WIENER_TEXTS, "0", "1", "0", "0", "    1.000000", answer="y")
menu(r)
r.type("1")
probability_pass(r, WIENER_TEXTS, "0", "1", "0", "0", "    1.000000", answer=" Y")
menu(r)
r.type("1")
probability_pass(r, WIENER_TEXTS, "0", "1", "0", "0", "    1.000000", answer="")
menu(r)
r.type("5")
r.stop()
fixture("wiener_repeat_question", r)

# A value that does not convert ends the run with the report of the read.
for name, lines, step, number in [
        ("wiener_bad_level", ["0", "1,5"], 3, 2519),
        ("wiener_bad_kind", ["x"], 2, 2514),
        ("wiener_power_out_of_range", ["0", "1", ".1E-32768"], 4, 4000),
        ("wiener_end_at_window_end", ["0", "1", "0"], 5, -1)]:
    r = start()
    r.type("1")
    prompts = [WIENER_TEXTS["c"], WIENER_TEXTS["a"], WIENER_TEXTS["b"]]
    r.rec(WIENER_TEXTS["kind0"])
    r.rec(OR)
    r.rec(WIENER_TEXTS["kind1"])
    for k, line in enumerate(lines):
        r.type(line)
        if k < len(lines) - 1 or number == -1:
            r.rec(prompts[k])
    r.fail(step, "WWIN", number, [MAIN])
    fixture(name, r)

r = start()
r.type("1")
probability_pass(r, WIENER_TEXTS, "0", "1", "0", "0", "    1.000000", answer=None)
r.fail(8, "WWIN", -1, [MAIN])
fixture("wiener_end_at_repeat_question", r)

# The bridge: every kind of window, the window checks, time reversal.
fixture("bridge_one_sided_windows", dialog_run("2", BRIDGE_TEXTS, [
    ("0", "1", "0", "1", "    0.864665"),
    ("0", "1", "0", "0.8", "    0.867496"),
    ("0", "1", "0.2", "1", "    0.867496"),     # time reversal of [0, 0.8]
    ("0", "1", "0.3", "0.6", "    0.902356"),
    ("0", "1", "0", "0", "    1.000000"),
    ("0", "1", "1", "1", "    1.000000"),
    ("0", "1", "0.5", "0.5", "    0.977250"),   # PHI(2)
    ("0", "1", "-0.0", "0.5", "    0.909582"),  # -0.0 is the start 0
    ("0", "1", "0", "1.0000001", 102),
    ("0", "1", "0.6", "0.3", 102),
]))

fixture("bridge_two_sided_windows", dialog_run("2", BRIDGE_TEXTS, [
    ("1", "1", "0", "1", "    0.730000"),
    ("1", "0.5", "0", "1", "    0.036055"),
    ("1", "1", "0", "0.7", "    0.752318"),
    ("1", "1", "0.3", "1", "    0.752318"),
    ("1", "1", "0.2", "0.6", "    0.786582"),
    ("1", "1", "0.5", "0.5", "    0.954500"),   # 2*PHI(2) - 1
    ("1", "1", "0", "0", "    1.000000"),
    ("1", "1", "-0.0000001", "0.5", 102),
]))

# Narrow two-sided bands of the bridge, where 100 terms did not converge.
fixture("bridge_narrow_bands", dialog_run("2", BRIDGE_TEXTS, [
    ("1", "0.02", "0", "1", "    0.000000"),
    ("1", "0.01", "0", "0.5", "    0.000000"),
]))

# The bridge is pinned to 0 at times 0 and 1: a level C <= 0 over a window
# that reaches either, or a band of half-width C <= 0, holds with probability
# 0; a negative level inside (0, 1) is a boundary like any other. A start so
# small that 1 - A rounds to 1 is the whole interval.
fixture("bridge_excluded_start", dialog_run("2", BRIDGE_TEXTS, [
    ("0", "-0.5", "0", "1", "    0.000000"),
    ("0", "-0.5", "0", "0.5", "    0.000000"),
    ("0", "0", "0.2", "1", "    0.000000"),
    ("0", "-0.5", "0.2", "0.6", "    0.009595"),
    ("1", "-0.5", "0", "1", "    0.000000"),
    ("1", "-0.5", "0.2", "0.6", "    0.000000"),
    ("1", "0", "0.5", "0.5", "    0.000000"),
    ("0", "1", "1E-8", "1", "    0.864665"),
    ("1", "1", "1E-8", "1", "    0.730000"),
]))

# exp(-2*C*C) fails for C = 7; the probability is 1 to REAL precision.
fixture("bridge_exponential_report", dialog_run("2", BRIDGE_TEXTS, [
    ("0", "7", "0", "1", "    1.000000"),
], reports=[("EXP", 1008, [("BB01", 1), ("BBPR", 4), BRIDGE, MAIN])]))

# === the parameter dialogs ========================================================
WW = ("INWW", 7)   # the solvers are called from step 7 of the dialogs
BB = ("INBB", 7)


def parameter_run(option, bridge, passes, reports=()):
    """passes of (kind, jopt, P, values, steps, result)."""
    r = start()
    r.type(option)
    for k, (kind, jopt, p, values, steps, result) in enumerate(passes):
        jopt_text = jopt if isinstance(jopt, str) else None
        parameter_pass(r, bridge, kind, jopt if isinstance(jopt, int) else -1, p, values,
                       steps, result, answer="Y" if k < len(passes) - 1 else "N",
                       jopt_text=jopt_text)
    return back_to_menu_and_stop(r, reports)


# Every problem of the Wiener solver, each under the kind that offers it.
fixture("inverse_wiener_problems", parameter_run("3", False, [
    (0, 1, "0.5", ["0", "1", "0"], 22, "    0.674490"),
    (0, 2, "0.5", ["0.5", "2"], 17, "    1.598923"),
    (0, 3, "0.5", ["1", "0.5"], 17, "    2.350178"),
    (1, 4, "0.9", ["0", "1", "0"], 13, "    1.959961"),
    (1, 5, "0.2", ["1", "2"], 16, "    1.176910"),
    (1, 6, "0.2", ["1", "0.5"], 24, "    1.594531"),
    (2, 7, "0.5", ["0", "1", "-6"], 21, "    6.082027"),   # a steeply falling line
    (2, 8, "0.5", ["0", "2", "0.5"], 19, "    0.582016"),
    (3, 9, "0.3", ["0", "1", "0.5"], 18, "    0.642426"),
    (3, 10, "0.3", ["0.5", "1.5", "1"], 22, "    0.100374"),
]))

# The kind only chooses the table; 5 shows none. Option 0 and 11 read their
# values and come back as 111.
fixture("inverse_wiener_options", parameter_run("3", False, [
    (5, 4, "0.5", ["0", "1", "0"], 22, "    1.148973"),
    (0, "", "0.5", ["1", "0"], 0, 111),
    (0, 11, "0.5", ["0", "1", "1"], 0, 111),
    (3, 0, "0.5", ["1", "0"], 0, 111),
]))

fixture("inverse_wiener_errors", parameter_run("3", False, [
    (0, 1, "0", ["0", "1", "0"], 0, "    0.000000"),     # P = 0: C = 0 at once
    (0, 1, "0.9", ["0", "100", "0"], 0, 131),
    (0, 3, "0.5", ["1", "65"], 0, 101),                  # the window [65, 64]
    (2, 7, "0.5", ["-1", "1", "0.5"], 0, 101),           # the line's window is checked
    (0, 1, "0.01", ["1", "2", "0"], 0, 131),             # the root is a negative level
    # At the single time 0 the probability jumps from 0 (C <= 0) to 1: the
    # interval narrows onto the jump until it cannot shrink.
    (2, 7, "0.5", ["0", "0", "0"], halvings_onto_zero(8.0), 133),
]))

# A band that closes inside the window for every level of the search interval
# (C + D*B < 0 up to C = 8), or from time 0 for every slope (C < 0): each
# evaluation is 0 at once, without a report.
fixture("inverse_wiener_closed_bands", parameter_run("3", False, [
    (3, 9, "0", ["0.5", "16", "-1"], 0, "    0.000000"),
    (3, 9, "0.3", ["0.5", "16", "-1"], 0, 131),
    (3, 10, "0.3", ["0", "1", "-1"], 0, 131),
]))

fixture("inverse_bridge_problems", parameter_run("4", True, [
    (0, 1, "0.9", ["0", "0.5"], 21, "    0.975681"),
    (0, 2, "0.95", ["1", "0.5"], 15, "    0.440689"),
    (0, 3, "0.9", ["1", "0"], 17, "    0.546608"), 
    (1, 4, "0.5", ["0", "1"], 22, "    0.827574"),
    (1, 5, "0.6", ["0.8", "0.7"], 18, "    0.384642"),
    (1, 6, "0.9", ["1", "0.2"], 18, "    0.349405"),
], reports=[("EXP", 1008, [("GWP0B", 3), ("BB0B", 2), ("BBPR", 4), ("INVBB", 4), BB, MAIN])]))

# The end evaluation at C = 8 forms exp(-128) once.
fixture("inverse_bridge_exponential_report", parameter_run("4", True, [
    (0, 1, "0.9", ["0", "1"], 19, "    1.072983"),
], reports=[("EXP", 1008, [("BB01", 1), ("BBPR", 4), ("INVBB", 4), BB, MAIN])]))

fixture("inverse_bridge_options_and_errors", parameter_run("4", True, [
    (7, 5, "0.5", ["1", "0.6"], 0, 132),                 # kind 7 shows options 4 to 6
    (0, 7, "0.5", ["1", "0"], 0, 112),
    (0, "", "0.5", ["1", "0"], 0, 112),
    (0, 3, "0.5", ["1", "1.5"], 0, 102),
    (1, 4, "0", ["0", "1"], 0, "    0.000000"),
]))

# A start so small that the reversed window rounds to [0, 1]: the solve of
# the whole interval, with its one exponential failure at C = 8.
fixture("inverse_bridge_start_near_zero", parameter_run("4", True, [
    (0, 1, "0.9", ["1E-8", "1"], 19, "    1.072983"),
], reports=[("EXP", 1008, [("BB01", 1), ("BBPR", 4), ("INVBB", 4), BB, MAIN])]))

if __name__ == "__main__":
    write_all()
