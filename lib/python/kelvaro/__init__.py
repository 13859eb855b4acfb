"""Kelvaro's arithmetic for platinum resistance thermometers (Pt100, Pt500,
Pt1000 and any R0): the Callendar-Van Dusen equation with the IEC 60751
coefficients or a certificate's, its exact inverse, the IEC 60751 tolerance
classes and a curve fitted to calibration points, with the numbers, digits
and words of kelvaro-cli.

The conversions work like numpy's ufuncs: scalars, lists and arrays of any
shape, broadcast against array-valued r0 and lead. The arguments are named
after kelvaro-cli's options (coef=, cvd=, lead=, unit=, window=, digits=).
A value outside the conversion's range gives NaN, or with errors="raise" a
ValueError with kelvaro-cli's reason; a refused argument gives a ValueError
that names the argument ("r0 must be above 0, got -5"). Large arrays are converted on two
threads (threads= chooses), with the interpreter's lock released. t2r and r2t give the
correctly rounded double: the one nearest the exact value of the equation
(or of its exact inverse) at the double given, with the sensor's decimals
taken exactly; an exact 0 is 0.0, not -0.0.

>>> kelvaro.t2r(25)
109.73465625
>>> kelvaro.r2t([18.52, 138.5055], r0=100)
array([-200.00018504,  100.        ])
>>> kelvaro.r2t(138.5055)
100.00000000000003
>>> kelvaro.t2r_text(20, r0=1000)
'1077.94'
"""

import functools
import operator

import numpy as np

from . import _kelvaro

__all__ = ["t2r", "r2t", "t2r_text", "r2t_text", "tolerance", "valid", "fit", "Fit",
           "__version__"]
__version__ = _kelvaro.version()

_UNITS = {"C": 0, "F": 1, "K": 2}
_CLASSES = {"AA": 0, "A": 1, "B": 2, "C": 3}
_ELEMENTS = {"wire": 0, "film": 1}


def _choice(table, name, value):
    key = value.upper() if isinstance(value, str) and name != "element" else value
    if key not in table:
        raise ValueError(f"{name}: {value!r}: give " + ", ".join(map(str, table)))
    return table[key]


@functools.lru_cache(maxsize=256)
def _sensor(r0, coef, cvd, lead, unit, window):
    curve, coefficients = 0, (0.0, 0.0, 0.0)
    if coef is not None and cvd is not None:
        raise ValueError("give coef or cvd, not both")
    if coef is not None:
        curve, coefficients = 1, coef
    elif cvd is not None:
        curve, coefficients = 2, cvd
    return _kelvaro.Sensor(r0, curve, coefficients, lead, _choice(_UNITS, "unit", unit), window)


def _three(name, values):
    if values is None:
        return None
    values = tuple(float(v) for v in values)
    if len(values) != 3:
        raise ValueError(f"{name}: give three numbers, not {len(values)}")
    return values


def _r0(r0, type):
    if type is not None:
        if r0 is not None:
            raise ValueError("give r0 or type, not both")
        if str(type) not in ("100", "500", "1000"):
            raise ValueError(f'type: "{type}": give 100, 500 or 1000, or any other nominal '
                             "resistance as r0")
        return float(type)
    return 100.0 if r0 is None else r0


def _convert(to_ohm, x, r0, type, coef, cvd, lead, unit, window, errors, threads):
    if errors not in ("nan", "raise"):
        raise ValueError(f'errors: {errors!r}: give "nan" or "raise"')
    if threads is not None:
        try:
            count = operator.index(threads)
        except TypeError:
            count = 0
        if not 1 <= count <= 256:
            raise ValueError(f"threads: {threads!r}: give a whole number from 1 to 256, or None")
        threads = count
    coef, cvd = _three("coef", coef), _three("cvd", cvd)
    values = np.asarray(x, dtype=np.float64)
    r0s = np.asarray(_r0(r0, type), dtype=np.float64)
    leads = np.asarray(lead, dtype=np.float64)
    shape = np.broadcast_shapes(values.shape, r0s.shape, leads.shape)
    values = np.ascontiguousarray(np.broadcast_to(values, shape)).reshape(-1)
    result = np.empty(values.size)
    # One sensor for each different (r0, lead); usually there is one. The
    # values of each pair are found by one sort, not a pass per pair.
    if r0s.ndim or leads.ndim:
        pairs, which = np.unique(
            np.stack([np.broadcast_to(r0s, shape).reshape(-1),
                      np.broadcast_to(leads, shape).reshape(-1)], axis=1),
            axis=0, return_inverse=True)
        order = np.argsort(which.reshape(-1), kind="stable")
        bounds = np.searchsorted(which.reshape(-1)[order], np.arange(len(pairs) + 1))
        groups = [order[bounds[i]:bounds[i + 1]] for i in range(len(pairs))]
    else:
        pairs, groups = np.array([[float(r0s), float(leads)]]), [slice(None)]
    for (one_r0, one_lead), chosen in zip(pairs, groups):
        sensor = _sensor(float(one_r0), coef, cvd, float(one_lead), unit, bool(window))
        converted, refused = sensor.convert(to_ohm, values[chosen], threads or 0)
        if refused and errors == "raise":
            first = values[chosen][np.isnan(converted)][0]
            sensor.value(to_ohm, float(first))  # raises ValueError with kelvaro-cli's reason
        result[chosen] = converted
    result = result.reshape(shape)
    return float(result) if result.ndim == 0 else result


def t2r(t, r0=None, *, type=None, coef=None, cvd=None, lead=0.0, unit="C", window=False,
        errors="nan", threads=None):
    """Resistance in ohms (leads included) at temperature t (in unit): the
    full equation's exact value at the double t, correctly rounded to a
    double (kelvaro-cli t2r's value before its rounding to --digits). r0: the nominal resistance (default 100), or type= 100, 500,
    1000; coef=(A, B, C) or cvd=(alpha, delta, beta) from a certificate;
    lead: the leads' resistance (2-wire); unit: "C", "F" or "K"; window:
    the window's results (rounded to hundredths). t from -200.1 up to below
    850.1 degC; outside NaN, or ValueError with errors="raise". threads:
    how many threads convert an array (1: none but the caller's; None: two
    from 16384 values)."""
    return _convert(True, t, r0, type, coef, cvd, lead, unit, window, errors, threads)


def r2t(r, r0=None, *, type=None, coef=None, cvd=None, lead=0.0, unit="C", window=False,
        errors="nan", threads=None):
    """Temperature (in unit) at resistance r in ohms (leads included): the
    exact inverse of the equation at the double r, correctly rounded. The
    arguments as for t2r; r from R(-200.1 degC) to R(850.1 degC), limits
    included (18.5 to 390.5 ohms for Pt100)."""
    return _convert(False, r, r0, type, coef, cvd, lead, unit, window, errors, threads)


def _texts(to_ohm, x, digits, r0, type, coef, cvd, lead, unit, window):
    sensor = _sensor(float(_r0(r0, type)), _three("coef", coef), _three("cvd", cvd), float(lead),
                     unit, bool(window))
    values = np.asarray(x, dtype=np.float64)
    texts = [sensor.text(to_ohm, float(v), int(digits)) for v in values.reshape(-1)]
    return texts[0] if values.ndim == 0 else np.array(texts, dtype=object).reshape(values.shape)


def t2r_text(t, r0=None, *, digits=2, type=None, coef=None, cvd=None, lead=0.0, unit="C",
             window=False):
    """The resistance as kelvaro-cli t2r writes it for t's shortest decimal
    text (repr(t)): exact, rounded half away from zero to digits decimals
    (0 to 18), or the window's text with window=True. A str for a scalar,
    an object array of str otherwise; ValueError outside the range."""
    return _texts(True, t, digits, r0, type, coef, cvd, lead, unit, window)


def r2t_text(r, r0=None, *, digits=2, type=None, coef=None, cvd=None, lead=0.0, unit="C",
             window=False):
    """The temperature as kelvaro-cli r2t writes it for r's shortest decimal
    text; see t2r_text."""
    return _texts(False, r, digits, r0, type, coef, cvd, lead, unit, window)


def tolerance(t, cls="B", *, ohms=False, r0=None, type=None, coef=None, cvd=None):
    """The IEC 60751 tolerance of class cls ("AA", "A", "B", "C") at t degC:
    +-(a + b|t|) in degC, or with ohms=True in ohms of the sensor's curve
    (r0, type, coef, cvd as for t2r). NaN outside -200.1 to 850.1 degC."""
    t = np.asarray(t, dtype=np.float64)
    sensor = _sensor(float(_r0(r0, type)), _three("coef", coef), _three("cvd", cvd), 0.0, "C",
                     False) if ohms else None
    celsius, in_ohms, _ = _kelvaro.tolerance(_choice(_CLASSES, "cls", cls), t.reshape(-1), sensor)
    result = (in_ohms if ohms else celsius).reshape(t.shape)
    return float(result) if result.ndim == 0 else result


def valid(t, cls="B", *, element="wire"):
    """Whether class cls may be claimed at t degC for the element ("wire"
    for wire-wound, "film"): True inside the class's range of validity."""
    t = np.asarray(t, dtype=np.float64)
    bit = 1 << _choice(_ELEMENTS, "element", element)
    _, _, validity = _kelvaro.tolerance(_choice(_CLASSES, "cls", cls), t.reshape(-1), None)
    result = ((validity & bit) != 0).reshape(t.shape)
    return bool(result) if result.ndim == 0 else result


class Fit:
    """A curve fitted to calibration points, as kelvaro-cli fit gives it.

    r0, a, b, c: the coefficients (c is IEC 60751's unless c_fitted);
    covariance: of R0, A, B, C (4x4), None where the fit has no uncertainty;
    residuals_ohm, residuals_celsius: per point, measured less fitted;
    dof, k, stated: degrees of freedom, the coverage factor of U, whether
    the uncertainties are the points' stated ones; uncertainty(t): U of the
    curve at t degC; best_class, nominal_r0, verdicts: the IEC 60751
    tolerance class met ("AA" .. "C" or None) and each class's verdict;
    text, csv: kelvaro-cli fit's output."""

    _VERDICTS = ("met", "not met", "undecided", "not applicable")
    _WHERE = (None, "range", "curve", "point")

    def __init__(self, result):
        self._result = result
        self.r0, self.a, self.b, self.c = result.coefficients()
        self.c_fitted = result.c_fitted()
        self.covariance = result.covariance()
        self.residuals_ohm, self.residuals_celsius = result.residuals()
        self.dof, self.k, self.stated = result.statistics()
        self.best_class, self.nominal_r0, classes = result.conformity()
        self.verdicts = {
            name: {"verdict": self._VERDICTS[verdict], "where": self._WHERE[where],
                   "point": point if where == 3 else None, "at": at, "deviation": deviation,
                   "u": u, "tolerance": tol}
            for name, verdict, where, point, at, deviation, u, tol in classes}
        self.text = result.text(False)
        self.csv = result.text(True)

    def uncertainty(self, t):
        """The expanded uncertainty U (degC) of the fitted curve at t degC."""
        t = np.asarray(t, dtype=np.float64)
        u = self._result.uncertainty(t.reshape(-1)).reshape(t.shape)
        return float(u) if u.ndim == 0 else u

    def __repr__(self):
        return (f"Fit(r0={self.r0!r}, a={self.a!r}, b={self.b!r}, c={self.c!r}, "
                f"best_class={self.best_class!r})")


def fit(t, r, u_t=None, u_r=None, *, lead=0.0, unit="C", type=None, element="wire"):
    """Fits R0, A, B and C to the points (t in unit, r in ohms with leads),
    with their standard uncertainties u_t (K) and u_r (ohms) where given
    (scalars or per point), as kelvaro-cli fit does; type: the nominal R0
    the classes are judged against (default: the nearest); element: "wire"
    or "film". ValueError with kelvaro-cli's reason where the points
    determine no curve."""
    t, r = np.asarray(t, dtype=np.float64), np.asarray(r, dtype=np.float64)
    if t.ndim != 1 or t.shape != r.shape:
        raise ValueError("t and r: two lists of points of the same length")
    points = np.zeros((t.size, 4))
    points[:, 0], points[:, 1] = t, r
    if u_t is not None:
        points[:, 2] = u_t
    if u_r is not None:
        points[:, 3] = u_r
    type_r0 = 0 if type is None else int(type)
    return Fit(_kelvaro.FitResult(points, _choice(_UNITS, "unit", unit), float(lead), type_r0,
                                  _choice(_ELEMENTS, "element", element)))
