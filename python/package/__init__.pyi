from typing import Any, Literal, Optional, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

from . import ddm as ddm

__version__: str

# The kinds and unknowns as Literals of the table of kinds: the build writes
# them (python/stub.py) into the stub it installs; here they are strings.
Kind = str
Unknown = str
GeneralUnknown = str
Errors = Literal["nan", "raise", "warn"]
Engine = Literal["precise", "single"]
Scalar = Union[float, int, np.floating, np.integer]
ArrayLike = npt.ArrayLike
# An ndarray, or the type of the inputs (a masked array, a pandas Series or
# DataFrame, a dask array, an xarray DataArray); with return_errors=True a
# pair (values, error numbers).
Result = Any
Out = Optional[npt.NDArray[Any]]

kinds: Tuple[str, ...]

# An IntEnum of the error numbers by name (Error.WIENER_WINDOW == 101, ...).
Error: Any
def meaning(number: int) -> str: ...

class ComputationError(ArithmeticError):
    code: int
    message: str
    index: Optional[Tuple[int, ...]]

@overload
def prob(kind: Kind, A: Scalar, B: Scalar, C: Scalar, D: Scalar = 0.0, *,
         engine: Engine = "precise", crossing: bool = False, out: None = None,
         where: Literal[True] = True, errors: Errors = "nan",
         return_errors: Literal[False] = False, threads: Optional[int] = None,
         progress: bool = False, precise: Optional[bool] = None) -> float: ...
@overload
def prob(kind: Kind, A: Any, B: Any, C: Any, D: Any = 0.0, *, engine: Engine = "precise",
         crossing: bool = False, out: Out = None, where: Any = True, errors: Errors = "nan",
         return_errors: bool = False, threads: Optional[int] = None,
         progress: bool = False, precise: Optional[bool] = None) -> Result: ...

@overload
def solve(kind: Kind, unknown: Unknown, *, P: Optional[Scalar] = None,
          Q: Optional[Scalar] = None, A: Optional[Scalar] = None, B: Optional[Scalar] = None,
          C: Optional[Scalar] = None, D: Optional[Scalar] = None, engine: Engine = "precise",
          out: None = None, where: Literal[True] = True, errors: Errors = "nan",
          return_errors: Literal[False] = False, threads: Optional[int] = None,
          progress: bool = False, precise: Optional[bool] = None) -> float: ...
@overload
def solve(kind: Kind, unknown: Unknown, *, P: Any = None, Q: Any = None, A: Any = None,
          B: Any = None, C: Any = None, D: Any = None, engine: Engine = "precise", out: Out = None,
          where: Any = True, errors: Errors = "nan", return_errors: bool = False,
          threads: Optional[int] = None, progress: bool = False,
          precise: Optional[bool] = None) -> Result: ...

LineArg = Union[None, ArrayLike, Tuple[Optional[ArrayLike], Optional[ArrayLike]]]

def general(A: Any, B: Any, lower: LineArg = None, upper: LineArg = None, *,
            drift: Any = 0.0, scale: Any = 1.0, start: Any = 0.0, end: Any = None,
            horizon: Any = 1.0, crossing: bool = False, out: Out = None, where: Any = True,
            errors: Errors = "nan", return_errors: bool = False,
            threads: Optional[int] = None, progress: bool = False) -> Result: ...

def general_solve(unknown: GeneralUnknown, *, P: Any = None, Q: Any = None, A: Any = None,
                  B: Any = None, lower: LineArg = None, upper: LineArg = None,
                  drift: Any = 0.0, scale: Any = 1.0, start: Any = 0.0, end: Any = None,
                  horizon: Any = 1.0, out: Out = None, where: Any = True,
                  errors: Errors = "nan", return_errors: bool = False,
                  threads: Optional[int] = None, progress: bool = False) -> Result: ...

# A curved boundary: a vectorised callable of t, or (knot times, knot values).
CurveArg = Union[None, Any, Tuple[ArrayLike, ArrayLike]]

def curve(T: Any, *, upper: CurveArg = None, lower: CurveArg = None, A: Any = 0.0, drift: Any = 0.0,
          scale: Any = 1.0, start: Any = 0.0, rtol: Any = 1e-9, crossing: bool = False,
          return_error: bool = False, out: Out = None, where: Any = True, errors: Errors = "nan",
          return_errors: bool = False, threads: Optional[int] = None, progress: bool = False) -> Result: ...
def first_passage(lower: LineArg = None, upper: LineArg = None, *, drift: Any = 0.0,
                  scale: Any = 1.0, start: Any = 0.0) -> FirstPassage: ...
