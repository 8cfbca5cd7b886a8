"""bcross-calc batch's progress line: drawn on a terminal (a pseudo-terminal
here), erased at the end and before any other message, never written into a
file or a pipe unless --progress asks for it, and never on a terminal with
--no-progress. The records on standard output are the same in every case.

    progress_test.py BCROSS_CALC
"""
import os
import pty
import subprocess
import sys
import tempfile
import time
import unittest

CALC = sys.argv.pop(1) if len(sys.argv) > 1 else "bcross-calc"

HEADER = b"kind,A,B,C\n"
RECORD = b"wiener,0,1,1\n"
BAD = b"wiener,0,x,1\n"
ERASE = b"\r\x1b[K"


def screen(text):
    """What a terminal shows of `text`: CR returns to the start of the line,
    ESC [ K erases to its end."""
    lines, line, at = [], [], 0
    i = 0
    while i < len(text):
        if text.startswith(b"\x1b[K", i):
            del line[at:]
            i += 3
            continue
        c = text[i:i + 1]
        if c == b"\r":
            at = 0
        elif c == b"\n":
            lines.append(b"".join(line))
            line, at = [], 0
        else:
            line[at:at + 1] = [c]
            at += 1
        i += 1
    if line:
        lines.append(b"".join(line))
    return lines


def run(args, stderr, records=8, pause=0.1, tail=b""):
    """Runs `batch ARGS` with its input fed slowly (a record every `pause`
    seconds, so that the batch lasts long enough to draw its line) and
    `stderr` as its error stream; returns (status, standard output)."""
    with subprocess.Popen([CALC, "batch"] + args, stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, stderr=stderr) as p:
        p.stdin.write(HEADER)
        for _ in range(records):
            p.stdin.write(RECORD)
            p.stdin.flush()
            time.sleep(pause)
        p.stdin.write(tail)
        p.stdin.close()
        out = p.stdout.read()
        return p.wait(), out


def read_all(fd):
    data = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the terminal's other end is closed
            break
        if not chunk:
            break
        data += chunk
    return data


def on_terminal(args, **kw):
    main, side = pty.openpty()
    try:
        status, out = run(args, side, **kw)
    finally:
        os.close(side)
    err = read_all(main)
    os.close(main)
    return status, out, err


class ProgressLine(unittest.TestCase):
    def setUp(self):
        self.expected = subprocess.run(
            [CALC, "batch", "--no-progress"], input=HEADER + RECORD * 8,
            capture_output=True, check=True).stdout

    def test_drawn_on_a_terminal_and_erased(self):
        for jobs in ("1", "4"):
            with self.subTest(jobs=jobs):
                start = time.monotonic()
                status, out, err = on_terminal(["--jobs", jobs])
                seconds = time.monotonic() - start
                self.assertEqual(status, 0)
                self.assertEqual(out, self.expected)
                self.assertIn(b"bcross-calc: ", err)
                self.assertRegex(err, rb"\d+ requests, \d+/s, 0:0\d elapsed")
                # at most four a second (the first after a quarter), then the erasure
                self.assertLessEqual(err.count(ERASE), 4 * seconds + 1)
                self.assertTrue(err.endswith(ERASE), err)
                self.assertEqual(screen(err), [])

    def test_erased_before_a_message(self):
        status, out, err = on_terminal(["--jobs", "1"], tail=BAD)
        self.assertEqual(status, 1)
        self.assertEqual(screen(err),
                         [b"bcross-calc: 1 of 9 requests failed, the first on line 10"])

    def test_never_into_a_file_or_a_pipe(self):
        with tempfile.TemporaryFile() as f:
            self.assertEqual(run([], f), (0, self.expected))
            f.seek(0)
            self.assertEqual(f.read(), b"")
        r, w = os.pipe()
        status, out = run([], w)
        os.close(w)
        self.assertEqual((status, out), (0, self.expected))
        self.assertEqual(read_all(r), b"")
        os.close(r)

    def test_forced_on_and_off(self):
        status, out, err = on_terminal(["--no-progress"])
        self.assertEqual((status, out, err), (0, self.expected, b""))
        with tempfile.TemporaryFile() as f:
            self.assertEqual(run(["--progress"], f), (0, self.expected))
            f.seek(0)
            err = f.read()
        self.assertIn(b"requests, ", err)
        self.assertTrue(err.endswith(ERASE), err)

    def test_no_line_for_a_short_batch(self):
        status, out, err = on_terminal([], records=2, pause=0)
        self.assertEqual((status, err), (0, b""))


if __name__ == "__main__":
    unittest.main()
