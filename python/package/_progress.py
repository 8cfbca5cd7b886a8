"""progress=True: a bar for a long call, tqdm's where tqdm is installed,
otherwise a line on standard error rewritten in place. The C++ loop calls
update(done, total) a few times a second once a call has run for a tenth of
a second, so a short call shows nothing."""

import sys
import time


class Bar:
    def __init__(self):
        self._bar = None  # made at the first update: a short call makes none
        self._line = None
        self._start = time.monotonic()
        self._total = 0
        self._done = 0

    def update(self, done, total):
        self._done, self._total = done, total
        if self._bar is None and self._line is None:
            try:
                from tqdm import tqdm
            except ImportError:
                self._line = ""
            else:
                self._bar = tqdm(total=total, unit=" elements", unit_scale=True, file=sys.stderr)
        if self._bar is not None:
            self._bar.update(done - self._bar.n)
        else:
            self._write()

    def _write(self):
        elapsed = time.monotonic() - self._start
        share = self._done / self._total if self._total else 1.0
        text = f"bcross: {self._done:,} of {self._total:,} elements ({share:.0%}), {elapsed:.1f} s"
        if 0 < share < 1:
            text += f", about {elapsed * (1 - share) / share:.0f} s left"
        # blanks over what remains of a longer line before
        sys.stderr.write("\r" + text + " " * max(0, len(self._line) - len(text)))
        sys.stderr.flush()
        self._line = text

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if self._bar is None and self._line is None:
            return
        if kind is None:
            self._done = self._total  # the call ended: every element is done
        if self._bar is not None:
            self._bar.update(self._done - self._bar.n)
            self._bar.close()
        else:
            self._write()
            sys.stderr.write("\n")
            sys.stderr.flush()
