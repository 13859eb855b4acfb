"""Evaluates each argument as a Python expression over the module kelvaro
(and numpy as np) and writes "expression = value", or the exception's type
and words it raised. Values are written so that numpy's version does not
show: floats as repr(float), arrays as lists, a text holding newlines as it
is."""
import sys

import numpy as np

import kelvaro


def shown(value):
    if isinstance(value, np.ndarray):
        return "[" + ", ".join(shown(v) for v in value.tolist()) + "]"
    if isinstance(value, (list, tuple)):
        return "[" + ", ".join(shown(v) for v in value) + "]"
    if isinstance(value, dict):
        return "{" + ", ".join(f"{k!r}: {shown(v)}" for k, v in value.items()) + "}"
    if isinstance(value, (bool, np.bool_)):
        return repr(bool(value))
    if isinstance(value, (float, np.floating)):
        return repr(float(value))
    if isinstance(value, (int, np.integer)):
        return repr(int(value))
    if isinstance(value, str) and "\n" in value:
        return "\n" + value
    return repr(value)


# One namespace, so that "(f := kelvaro.fit(...))" names a value for the
# expressions after it.
names = {"kelvaro": kelvaro, "np": np}
for expression in sys.argv[1:]:
    try:
        result = shown(eval(expression, names))
    except Exception as error:  # every refusal, in its own words
        result = f"{type(error).__name__}: {error}"
    print(f"{expression} = {result}")
