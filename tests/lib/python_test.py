"""The Python module kelvaro against kelvaro-cli, run as a program: the same
texts, refusals and fit; the values against the exact value of the
equation rounded once (exact_reference.py); numpy's broadcasting and
shapes; the interpreter's lock released while an array is converted.
Usage: python_test.py KELVARO_CLI (PYTHONPATH naming the module)."""
import doctest
import subprocess
import sys
import threading
import time
import unittest

import numpy as np

import kelvaro
from exact_reference import Curve

CLI = sys.argv.pop(1) if __name__ == "__main__" else "kelvaro-cli"


def cli(*args, input=None):
    run = subprocess.run([CLI, *map(str, args)], input=input, capture_output=True, text=True)
    return run.returncode, run.stdout, run.stderr


def Text(value):
    """A value as kelvaro-cli reads it: the shortest text of its double
    (numpy 2 writes a scalar's repr as "np.float64(...)")."""
    return repr(float(value))


def cli_column(*args):
    """The result column of a --csv conversion."""
    status, out, err = cli(*args)
    assert status == 0, err
    return [line.split(",")[1] for line in out.splitlines()[1:]]


class Conversions(unittest.TestCase):
    # kelvaro-cli's options, and the same as the module's keyword arguments.
    SENSORS = [
        ([], {}),
        (["--type", "1000"], {"type": 1000}),
        (["--r0", "123.4", "--unit", "F"], {"r0": 123.4, "unit": "F"}),
        (["--coef", "0.0039092,-5.8e-07,-4.2e-12", "--lead", "0.25", "--unit", "K"],
         {"coef": (0.0039092, -5.8e-07, -4.2e-12), "lead": 0.25, "unit": "K"}),
        (["--cvd", "0.00385,1.4999,0.10863", "--r0", "500"],
         {"cvd": (0.00385, 1.4999, 0.10863), "r0": 500}),
    ]

    def test_texts_and_values_are_kelvaro_clis(self):
        rng = np.random.default_rng(20261216)
        for options, kwargs in self.SENSORS:
            with self.subTest(options=options):
                r0 = kelvaro.t2r(0, **dict(kwargs, unit="C")) - kwargs.get("lead", 0)
                celsius = rng.uniform(-200, 850, 12)
                unit = kwargs.get("unit", "C")
                t = np.round(celsius * 1.8 + 32 if unit == "F" else
                             celsius + 273.15 if unit == "K" else celsius, 3)
                r = np.round(rng.uniform(0.19, 3.9, 12) * r0, 4) + kwargs.get("lead", 0)
                for digits in (0, 3, 9, 18):
                    self.assertEqual(
                        list(kelvaro.t2r_text(t, digits=digits, **kwargs)),
                        cli_column("t2r", "--csv", "--digits", digits, *options, "--",
                                   *map(Text, t)))
                    self.assertEqual(
                        list(kelvaro.r2t_text(r, digits=digits, **kwargs)),
                        cli_column("r2t", "--csv", "--digits", digits, *options, "--",
                                   *map(Text, r)))

    # The settings of the exact comparison: every unit, IEC 60751, a
    # certificate's coefficients, alpha, delta and beta, leads, and random
    # R0 and leads (drawn below).
    ROUNDED = SENSORS + [
        ([], {"r0": 123.4, "lead": 0.0123, "unit": "F"}),
        ([], {"r0": 500, "unit": "K"}),
    ]

    def test_values_are_the_exact_values_correctly_rounded(self):
        rng = np.random.default_rng(20261218)
        settings = [kwargs for _, kwargs in self.ROUNDED] + [
            {"r0": float(rng.uniform(0.5, 20000)), "lead": float(rng.uniform(0, 5)), "unit": unit}
            for unit in "CFK"]
        for kwargs in settings:
            with self.subTest(**kwargs):
                curve = Curve(**kwargs)
                unit = kwargs.get("unit", "C")
                celsius = rng.uniform(-200, 850, 400)
                t = (celsius * 1.8 + 32 if unit == "F" else
                     celsius + 273.15 if unit == "K" else celsius)
                r = kelvaro.t2r(t, **kwargs)
                self.assertEqual([x for x, got in zip(t, r) if curve.t2r(x) != got], [])
                # Resistances beside those, and their temperatures.
                r = r * (1 + rng.uniform(-1e-12, 1e-12, r.size))
                back = kelvaro.r2t(r, **kwargs)
                self.assertEqual([x for x, got in zip(r, back) if curve.r2t(x, got) != got], [])

    def test_values_where_the_last_bit_was_wrong_or_is_hard(self):
        dyadic = {"coef": (2**-10, 0, 0), "r0": 1}  # R = 1 + t/1024: exact halfway points
        rows = [
            (False, 36.984513840575055, {}, -156.55951713579333),
            (False, 100, {}, 0.0),
            (False, 1000, {"type": 1000}, 0.0),
            (False, 100.75, {"r0": 100.5, "lead": 0.25}, 0.0),
            (False, 100, {"unit": "F"}, 32.0),
            (True, 25, {}, 109.73465625),
            (True, 500 + 2**-43, dyadic, 1.48828125),
            (True, 500 + 3 * 2**-43, dyadic, 1.48828125 + 2**-51),
            (False, 123.4123, {"r0": 123.4, "lead": 0.0123}, None),
            (False, np.nextafter(123.4, 0), {"r0": 123.4}, None),
            (True, np.nextafter(32, 0), {"unit": "F", "r0": 123.4}, None),
        ]
        for to_ohm, given, kwargs, expected in rows:
            with self.subTest(to_ohm=to_ohm, given=given, **kwargs):
                curve = Curve(**kwargs)
                got = (kelvaro.t2r if to_ohm else kelvaro.r2t)(given, **kwargs)
                exact = curve.t2r(given) if to_ohm else curve.r2t(given, got)
                self.assertEqual((got, np.signbit(got)), (exact, np.signbit(exact)))
                if expected is not None:
                    self.assertEqual((got, np.signbit(got)), (expected, np.signbit(expected)))

    def test_window_texts_are_kelvaro_clis(self):
        t = [-200, -0.5, 20, 25.1, 419.527, 849.9]
        self.assertEqual(list(kelvaro.t2r_text(t, type=1000, window=True)),
                         cli_column("t2r", "--csv", "--window", "--type", "1000", "--", *t))
        r = [185, 1000, 1077.93, 3900]
        self.assertEqual(list(kelvaro.r2t_text(r, type=1000, window=True)),
                         cli_column("r2t", "--csv", "--window", "--type", "1000", "--", *r))

    def test_shapes_broadcast_like_a_ufunc(self):
        t = np.array([[0.0, 100.0], [200.0, 25.0]])
        self.assertEqual(kelvaro.t2r(t).shape, (2, 2))
        self.assertIsInstance(kelvaro.t2r(25), float)
        self.assertEqual(kelvaro.t2r([25]).shape, (1,))
        by_r0 = kelvaro.t2r(25, r0=[100, 500, 1000])
        np.testing.assert_array_equal(by_r0, [kelvaro.t2r(25, r0=r0) for r0 in (100, 500, 1000)])
        grid = kelvaro.t2r(t[:, :1], r0=[100, 1000], lead=[[0.5], [0]])
        self.assertEqual(grid.shape, (2, 2))
        self.assertEqual(grid[0, 1], kelvaro.t2r(0, r0=1000, lead=0.5))
        self.assertEqual(grid[1, 0], kelvaro.t2r(200, r0=100))
        # Beyond the size that two threads share, in order; on any number of
        # threads the same.
        many = np.linspace(-200, 850, 100001)
        np.testing.assert_array_equal(kelvaro.t2r(many)[::997],
                                      [kelvaro.t2r(x) for x in many[::997]])
        for threads in (1, 3, 256):
            np.testing.assert_array_equal(kelvaro.t2r(many, threads=threads), kelvaro.t2r(many))
        np.testing.assert_array_equal(kelvaro.r2t(many / 3 + 100, threads=5),
                                      kelvaro.r2t(many / 3 + 100))
        for threads in (0, 257, 1.5, "2"):
            with self.assertRaises(ValueError):
                kelvaro.t2r(many, threads=threads)

    def test_outside_the_range_is_nan_or_kelvaro_clis_refusal(self):
        result = kelvaro.t2r([0, 850.1, -300])
        self.assertFalse(np.isnan(result[0]))
        self.assertTrue(np.isnan(result[1:]).all())
        status, _, err = cli("t2r", "850.1")
        with self.assertRaises(ValueError) as raised:
            kelvaro.t2r([0, 850.1], errors="raise")
        self.assertEqual(f'kelvaro-cli: argument 1: "850.1": {raised.exception}\n', err)
        _, _, err = cli("r2t", "--type", "500", "10")
        with self.assertRaises(ValueError) as raised:
            kelvaro.r2t_text(10, type=500)
        self.assertEqual(f'kelvaro-cli: argument 1: "10": {raised.exception}\n', err)
        # Refusals name the parameters, never kelvaro-cli's options.
        for kwargs, said in [
                ({"r0": -5}, "r0 must be above 0, got -5"),
                ({"lead": -1}, "lead must be from 0 to 1e9, got -1"),
                ({"coef": (-3.9e-3, 0, 0)}, "coefficients: the curve does not rise over "
                 "\u2212200.1 \u2026 850.1 \u00b0C, so a resistance there has no single temperature"),
                ({"r0": 100, "type": 100}, "give r0 or type, not both"),
                ({"coef": (1, 2, 3), "cvd": (1, 2, 3)}, "give coef or cvd, not both")]:
            with self.subTest(kwargs=kwargs):
                with self.assertRaises(ValueError) as raised:
                    kelvaro.t2r(25, **kwargs)
                self.assertEqual(str(raised.exception), said)
                self.assertNotIn("--", str(raised.exception))
        with self.assertRaises(ValueError):
            kelvaro.t2r(25, errors="ignore")
        with self.assertRaises(ValueError):
            kelvaro.t2r(25, unit="R")

    def test_the_lock_is_released_while_an_array_converts(self):
        values = np.linspace(18.5, 390.5, 3_000_000)
        ticks = []
        done = threading.Event()

        def tick():
            while not done.is_set():
                ticks.append(time.perf_counter())
                time.sleep(0.001)

        ticker = threading.Thread(target=tick)
        ticker.start()
        time.sleep(0.01)
        before = len(ticks)
        kelvaro.r2t(values)
        during = len(ticks) - before
        done.set()
        ticker.join()
        self.assertGreater(during, 3)


class Tolerances(unittest.TestCase):
    def test_classes_at_temperatures(self):
        np.testing.assert_allclose(kelvaro.tolerance([-100, 0, 100], "A"), [0.35, 0.15, 0.35])
        self.assertAlmostEqual(kelvaro.tolerance(100, "B"), 0.8)
        self.assertTrue(np.isnan(kelvaro.tolerance(900, "B")))
        slope = (kelvaro.t2r(100.001) - kelvaro.t2r(99.999)) / 0.002
        self.assertAlmostEqual(kelvaro.tolerance(100, "B", ohms=True), 0.8 * slope, places=9)
        np.testing.assert_array_equal(kelvaro.valid([-60, -50, 500, 501], "B", element="film"),
                                      [False, True, True, False])
        with self.assertRaises(ValueError):
            kelvaro.tolerance(0, "D")


class Fits(unittest.TestCase):
    POINTS = ([-40, 0, 50, 150, 250], [84.2707, 100.0012, 119.4008, 157.3331, 194.1018])

    def test_the_fit_is_kelvaro_clis(self):
        t, r = self.POINTS
        lines = "".join(f"{a} {b} 0.01 0.0005\n" for a, b in zip(t, r))
        for options, kwargs in [([], {}), (["--element", "film", "--type", "100"],
                                           {"element": "film", "type": 100})]:
            with self.subTest(options=options):
                fit = kelvaro.fit(t, r, u_t=0.01, u_r=0.0005, **kwargs)
                _, out, _ = cli("fit", *options, input=lines)
                self.assertEqual(fit.text, out)
                _, out, _ = cli("fit", "--csv", *options, input=lines)
                self.assertEqual(fit.csv, out)
                written = out.strip().split(",")
                self.assertEqual(f"{fit.r0:.7f}", written[0])
                self.assertEqual(fit.best_class or "none", written[10])
                self.assertEqual(fit.covariance.shape, (4, 4))
                self.assertEqual(f"{np.sqrt(fit.covariance[0, 0]):.1e}", written[4])
                self.assertEqual(len(fit.residuals_ohm), 5)
                self.assertTrue(fit.stated)
                self.assertEqual(set(fit.verdicts), {"AA", "A", "B", "C"})

    def test_a_class_outside_the_calibrated_range_is_not_applicable(self):
        fit = kelvaro.fit([260, 350, 450, 600], [197.7, 229.67, 264.18, 313.71])
        self.assertEqual(fit.verdicts["AA"]["verdict"], "not applicable")
        self.assertEqual(fit.verdicts["B"]["verdict"], "met")

    def test_no_fit_is_refused_in_kelvaro_clis_words(self):
        _, _, err = cli("fit", input="0 100\n100 138.5\n")
        with self.assertRaises(ValueError) as raised:
            kelvaro.fit([0, 100], [100, 138.5])
        self.assertEqual(f"kelvaro-cli: {raised.exception}\n", err)


class Docstrings(unittest.TestCase):
    def test_the_examples_in_the_docstrings_hold(self):
        result = doctest.testmod(kelvaro, extraglobs={"kelvaro": kelvaro},
                                 optionflags=doctest.NORMALIZE_WHITESPACE)
        self.assertGreater(result.attempted, 0)
        self.assertEqual(result.failed, 0)


if __name__ == "__main__":
    unittest.main()
