from typing import Literal, Optional, Sequence, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

_Scalar = Union[float, int]
_ArrayLike = npt.ArrayLike
_Unit = Literal["C", "F", "K", "c", "f", "k"]
_Class = Literal["AA", "A", "B", "C"]
_Three = Sequence[float]

@overload
def t2r(t: _Scalar, r0: Optional[_Scalar] = ..., *, type: Optional[int] = ...,
        coef: Optional[_Three] = ..., cvd: Optional[_Three] = ..., lead: _Scalar = ...,
        unit: _Unit = ..., window: bool = ...,
        errors: Literal["nan", "raise"] = ..., threads: Optional[int] = ...) -> float: ...
@overload
def t2r(t: _ArrayLike, r0: Optional[_ArrayLike] = ..., *, type: Optional[int] = ...,
        coef: Optional[_Three] = ..., cvd: Optional[_Three] = ..., lead: _ArrayLike = ...,
        unit: _Unit = ..., window: bool = ...,
        errors: Literal["nan", "raise"] = ...,
        threads: Optional[int] = ...) -> Union[float, npt.NDArray[np.float64]]: ...
@overload
def r2t(r: _Scalar, r0: Optional[_Scalar] = ..., *, type: Optional[int] = ...,
        coef: Optional[_Three] = ..., cvd: Optional[_Three] = ..., lead: _Scalar = ...,
        unit: _Unit = ..., window: bool = ...,
        errors: Literal["nan", "raise"] = ..., threads: Optional[int] = ...) -> float: ...
@overload
def r2t(r: _ArrayLike, r0: Optional[_ArrayLike] = ..., *, type: Optional[int] = ...,
        coef: Optional[_Three] = ..., cvd: Optional[_Three] = ..., lead: _ArrayLike = ...,
        unit: _Unit = ..., window: bool = ...,
        errors: Literal["nan", "raise"] = ...,
        threads: Optional[int] = ...) -> Union[float, npt.NDArray[np.float64]]: ...
def t2r_text(t: _ArrayLike, r0: Optional[_Scalar] = ..., *, digits: int = ...,
             type: Optional[int] = ..., coef: Optional[_Three] = ...,
             cvd: Optional[_Three] = ..., lead: _Scalar = ..., unit: _Unit = ...,
             window: bool = ...) -> Union[str, npt.NDArray[np.object_]]: ...
def r2t_text(r: _ArrayLike, r0: Optional[_Scalar] = ..., *, digits: int = ...,
             type: Optional[int] = ..., coef: Optional[_Three] = ...,
             cvd: Optional[_Three] = ..., lead: _Scalar = ..., unit: _Unit = ...,
             window: bool = ...) -> Union[str, npt.NDArray[np.object_]]: ...
def tolerance(t: _ArrayLike, cls: _Class = ..., *, ohms: bool = ...,
              r0: Optional[_Scalar] = ..., type: Optional[int] = ...,
              coef: Optional[_Three] = ...,
              cvd: Optional[_Three] = ...) -> Union[float, npt.NDArray[np.float64]]: ...
def valid(t: _ArrayLike, cls: _Class = ..., *,
          element: Literal["wire", "film"] = ...) -> Union[bool, npt.NDArray[np.bool_]]: ...

class Fit:
    r0: float
    a: float
    b: float
    c: float
    c_fitted: bool
    covariance: Optional[npt.NDArray[np.float64]]
    residuals_ohm: npt.NDArray[np.float64]
    residuals_celsius: npt.NDArray[np.float64]
    dof: int
    k: float
    stated: bool
    best_class: Optional[str]
    nominal_r0: int
    verdicts: dict[str, dict[str, object]]
    text: str
    csv: str
    def uncertainty(self, t: _ArrayLike) -> Union[float, npt.NDArray[np.float64]]: ...

def fit(t: _ArrayLike, r: _ArrayLike, u_t: Optional[_ArrayLike] = ...,
        u_r: Optional[_ArrayLike] = ..., *, lead: _Scalar = ..., unit: _Unit = ...,
        type: Optional[int] = ..., element: Literal["wire", "film"] = ...) -> Fit: ...
