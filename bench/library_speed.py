"""libkelvaro's speed, side by side: the Python module's t2r and r2t over a
numpy array of 10^7 values against the same conversion in plain numpy
(double precision: the closed form above 0 degC, Newton steps below), the
module on two threads against one (blocks below the size it splits), and the
C call of one value against the core's routine (library_bench).
Usage: library_speed.py LIBRARY_BENCH (PYTHONPATH naming the module)."""
import subprocess
import sys
import time

import numpy as np

import kelvaro

A, B, C = 3.9083e-3, -5.775e-7, -4.183e-12
N = 10_000_000


def numpy_t2r(t, r0=100.0):
    below = np.where(t < 0, C * (t - 100) * t ** 3, 0.0)
    return r0 * (1 + A * t + B * t * t + below)


def numpy_r2t(r, r0=100.0):
    ratio = r / r0
    t = (-A + np.sqrt(A * A - 4 * B * (1 - ratio))) / (2 * B)
    cold = t < 0
    tc, rc = t[cold], ratio[cold]
    for _ in range(4):  # Newton on the full equation below 0 degC
        f = 1 + A * tc + B * tc * tc + C * (tc - 100) * tc ** 3 - rc
        df = A + 2 * B * tc + C * (4 * tc - 300) * tc * tc
        tc = tc - f / df
    t[cold] = tc
    return t


def best(f, repeat=3):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return min(times)


def one_thread(f, values, block=8192):
    out = np.empty_like(values)
    for i in range(0, values.size, block):
        out[i:i + block] = f(values[i:i + block])
    return out


def main():
    rng = np.random.default_rng(1)
    t = rng.uniform(-200, 850, N)
    r = numpy_t2r(t)
    worst = max(np.max(np.abs(kelvaro.t2r(t) - numpy_t2r(t))),
                np.max(np.abs(kelvaro.r2t(r) - numpy_r2t(r.copy()))))
    print(f"10^7 values, Pt100 (largest difference module - numpy: {worst:.1e})")
    print(f"{'':24}{'kelvaro (2 threads)':>22}{'kelvaro (1 thread)':>20}{'plain numpy':>14}")
    for name, module, plain, values in [("t2r", kelvaro.t2r, numpy_t2r, t),
                                        ("r2t", kelvaro.r2t, numpy_r2t, r)]:
        two = best(lambda: module(values))
        one = best(lambda: one_thread(module, values))
        base = best(lambda: plain(values.copy()))
        print(f"{name:24}{two:>20.3f} s{one:>18.3f} s{base:>12.3f} s"
              f"   ({two / base:.2f}x, {1e9 * two / N:.0f} ns/value)")
    print()
    subprocess.run([sys.argv[1], "--benchmark_repetitions=3",
                    "--benchmark_report_aggregates_only=true"], check=True)


if __name__ == "__main__":
    main()
