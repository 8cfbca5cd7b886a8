from typing import Literal, Optional, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

Kind = Literal["wiener", "wiener2", "line", "line2", "bridge", "bridge2"]
Unknown = Literal["C", "A", "B", "D"]
Errors = Literal["nan", "raise"]
Scalar = Union[float, int, np.floating, np.integer]
ArrayLike = npt.ArrayLike

kinds: Tuple[str, ...]

class ComputationError(ArithmeticError):
    code: int
    message: str
    index: Optional[Tuple[int, ...]]

@overload
def prob(kind: Kind, A: Scalar, B: Scalar, C: Scalar, D: Scalar = 0.0, *,
         precise: bool = False, crossing: bool = False, errors: Errors = "nan",
         threads: Optional[int] = None) -> float: ...
@overload
def prob(kind: Kind, A: ArrayLike, B: ArrayLike, C: ArrayLike, D: ArrayLike = 0.0, *,
         precise: bool = False, crossing: bool = False, errors: Errors = "nan",
         threads: Optional[int] = None) -> Union[float, npt.NDArray[np.float64]]: ...

@overload
def solve(kind: Kind, unknown: Unknown, *, P: Optional[Scalar] = None,
          Q: Optional[Scalar] = None, A: Optional[Scalar] = None, B: Optional[Scalar] = None,
          C: Optional[Scalar] = None, D: Optional[Scalar] = None, precise: bool = False,
          errors: Errors = "nan", threads: Optional[int] = None) -> float: ...
@overload
def solve(kind: Kind, unknown: Unknown, *, P: Optional[ArrayLike] = None,
          Q: Optional[ArrayLike] = None, A: Optional[ArrayLike] = None,
          B: Optional[ArrayLike] = None, C: Optional[ArrayLike] = None,
          D: Optional[ArrayLike] = None, precise: bool = False, errors: Errors = "nan",
          threads: Optional[int] = None) -> Union[float, npt.NDArray[np.float64]]: ...

LineArg = Union[None, ArrayLike, Tuple[Optional[ArrayLike], Optional[ArrayLike]]]
GeneralUnknown = Literal["lower-c", "lower-d", "upper-c", "upper-d", "A", "B", "drift"]

def general(A: ArrayLike, B: ArrayLike, lower: LineArg = None, upper: LineArg = None, *,
            drift: ArrayLike = 0.0, scale: ArrayLike = 1.0, start: ArrayLike = 0.0,
            end: Optional[ArrayLike] = None, horizon: ArrayLike = 1.0, crossing: bool = False,
            errors: Errors = "nan",
            threads: Optional[int] = None) -> Union[float, npt.NDArray[np.float64]]: ...

def general_solve(unknown: GeneralUnknown, *, P: Optional[ArrayLike] = None,
                  Q: Optional[ArrayLike] = None, A: Optional[ArrayLike] = None,
                  B: Optional[ArrayLike] = None, lower: LineArg = None, upper: LineArg = None,
                  drift: ArrayLike = 0.0, scale: ArrayLike = 1.0, start: ArrayLike = 0.0,
                  end: Optional[ArrayLike] = None, horizon: ArrayLike = 1.0, errors: Errors = "nan",
                  threads: Optional[int] = None) -> Union[float, npt.NDArray[np.float64]]: ...
