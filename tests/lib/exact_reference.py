"""The library's doubles from exact arithmetic, independent of the library:
the equation at the double given, with the decimals of the sensor (R0,
the leads, A, B and C or alpha, delta and beta, IEC 60751's values, 5/9 and
273.15) taken exactly, and rounded once to the nearest double, ties to
even. Python's int and Fraction do the arithmetic; float(Fraction) rounds
correctly."""
import math
import struct
from fractions import Fraction

IEC = (Fraction("3.9083e-3"), Fraction("-5.775e-7"), Fraction("-4.183e-12"))


class Curve:
    """A sensor as the library's arguments give it; each double stands for
    its shortest decimal text, as the library reads it."""

    def __init__(self, r0=100.0, coef=None, cvd=None, lead=0.0, unit="C", type=None):
        def exact(x):
            return Fraction(repr(float(x)))

        self.r0 = exact(r0 if type is None else type)
        self.lead = exact(lead)
        self.unit = unit
        if coef is not None:
            self.a, self.b, self.c = map(exact, coef)
        elif cvd is not None:
            alpha, delta, beta = map(exact, cvd)
            self.a = alpha * (1 + delta / 100)
            self.b = -alpha * delta / 10**4
            self.c = -alpha * beta / 10**8
        else:
            self.a, self.b, self.c = IEC

    def celsius(self, t):
        if self.unit == "F":
            return (t - 32) * Fraction(5, 9)
        if self.unit == "K":
            return t - Fraction("273.15")
        return t

    def resistance(self, celsius):
        """R at an exact temperature (degC), leads included."""
        ratio = 1 + self.a * celsius + self.b * celsius * celsius
        if celsius < 0:
            ratio += self.c * (celsius - 100) * celsius**3
        return self.r0 * ratio + self.lead

    def t2r(self, t):
        """The double nearest the exact resistance at the double t."""
        return float(self.resistance(self.celsius(Fraction(t))))

    def r2t(self, r, estimate):
        """The double nearest the exact temperature (in the unit) at which
        the curve gives the double r; estimate: a double near it (the
        library's answer), from which the search starts. The curve rises,
        so the temperature lies below a value where r lies below its
        resistance."""
        r = Fraction(r)

        def below(key):  # whether the exact temperature lies below a double
            return r < self.resistance(self.celsius(Fraction(_value(key))))

        # The largest double at or below the temperature: step out from the
        # estimate by doubling steps, then bisect.
        start = _key(estimate if math.isfinite(estimate) else 0.0)
        step = 1
        if below(start):
            high, low = start, start - step
            while below(low):
                high, step = low, step * 2
                low = start - step
        else:
            low, high = start, start + step
            while not below(high):
                low, step = high, step * 2
                high = start + step
        while high - low > 1:
            middle = (low + high) // 2
            if below(middle):
                high = middle
            else:
                low = middle
        middle = self.celsius((Fraction(_value(low)) + Fraction(_value(high))) / 2)
        order = (r > self.resistance(middle)) - (r < self.resistance(middle))
        if order == 0:  # exactly halfway: the even one
            return _value(low if low % 2 == 0 else high)
        return _value(high if order > 0 else low)


def _key(x):
    """Doubles as integers in their order, -0.0 and +0.0 alike (0)."""
    bits = int.from_bytes(struct.pack(">d", x), "big")
    magnitude = bits & ((1 << 63) - 1)
    return -magnitude if bits >> 63 else magnitude


def _value(key):
    bits = key if key >= 0 else (1 << 63) | -key
    return struct.unpack(">d", bits.to_bytes(8, "big"))[0]
