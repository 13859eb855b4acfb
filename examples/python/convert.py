"""Converts temperatures to resistances (t2r) or resistances to temperatures
(r2t) of a Pt100, a whole numpy array at once, and writes them as
`kelvaro-cli t2r --csv --digits N` does:
    python3 convert.py t2r 4 25 -38.83 419.527
"""
import sys

import numpy as np

import kelvaro


def main(args):
    if len(args) < 2 or args[0] not in ("t2r", "r2t"):
        print("usage: convert.py t2r|r2t DIGITS VALUE...", file=sys.stderr)
        return 2
    to_ohm, digits = args[0] == "t2r", int(args[1])
    print("T_C,R_ohm" if to_ohm else "R_ohm,T_C")
    status = 0
    given = []
    for text in args[2:]:
        try:
            float(text)
            given.append(text)
        except ValueError:
            print(f'convert.py: "{text}": not a number', file=sys.stderr)
            status = 1
    values = np.array([float(v) for v in given])
    # The values, NaN outside the range; the texts as kelvaro-cli writes them.
    converted = kelvaro.t2r(values) if to_ohm else kelvaro.r2t(values)
    for text, value, result in zip(given, values, converted):
        if np.isnan(result):
            try:
                (kelvaro.t2r if to_ohm else kelvaro.r2t)(value, errors="raise")
            except ValueError as error:
                print(f'convert.py: "{text}": {error}', file=sys.stderr)
            status = 1
            continue
        written = kelvaro.t2r_text(value, digits=digits) if to_ohm else \
            kelvaro.r2t_text(value, digits=digits)
        print(f"{text},{written}")
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
