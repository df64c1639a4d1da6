#!/usr/bin/python3
# The SciPy yardstick of regression_bench's exponential: the same 10^5 points, model and start,
# fitted by curve_fit(method="lm") with its covariance, as a user of SciPy would. One call warms
# SciPy up (imports, first allocations) before the timed ones. Prints the median time of several
# runs in ms and the fitted parameters. SciPy is no build dependency: run this by hand where
# python3-scipy is installed, in alternating rounds with
#   build/bench/regression_bench --benchmark_filter=exponential --benchmark_repetitions=5
import statistics
import sys
import time

import numpy as np
from scipy.optimize import curve_fit

POINTS = 100000
i = np.arange(1, POINTS + 1, dtype=float)
t = 5.0 * (i - 0.5) / POINTS
y = 4.0 * np.exp(-0.7 * t) + 1.0 + 0.01 * np.sin(3.3 * i + 0.3 * np.cos(0.7 * i))


def model(t, a, b, c):
    return a * np.exp(-b * t) + c


def fit():
    p, cov = curve_fit(model, t, y, p0=[2.0, 1.0, 0.0], method="lm")
    half_widths = 1.96 * np.sqrt(np.diag(cov))
    return p, half_widths


runs = int(sys.argv[1]) if len(sys.argv) > 1 else 9
fit()  # warm-up, not timed
times = []
for _ in range(runs):
    start = time.perf_counter()
    p, _ = fit()
    times.append((time.perf_counter() - start) * 1e3)
print(f"scipy curve_fit lm: median {statistics.median(times):.2f} ms over {runs} runs; "
      f"a={p[0]:.10g} b={p[1]:.10g} c={p[2]:.10g}")
