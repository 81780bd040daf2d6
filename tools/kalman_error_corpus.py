#!/usr/bin/python3
"""Measures every Kalman procedure's answers against their exact values over
a seeded corpus, kind by kind: the procedure, the kind of start (on the
series, a few steps off, across zero, far, at zero), with or without one
outlier, and the range of the parameters (ordinary, tiny and huge
variances, variances far apart, near the ends of the float range).

Usage (from the repository root, with the system CPython):
  kalman_error_corpus.py BIN_DIR            one table for BIN_DIR's nuvo-solve
  kalman_error_corpus.py BIN_DIR OTHER_BIN  both side by side, and every
                                            answer that is right in one and
                                            wrong or refused in the other
  kalman_error_corpus.py --extreme N BIN_DIR [OTHER_BIN]
                                            instead, N constant-velocity
                                            requests with every parameter
                                            drawn over the whole float range
  kalman_error_corpus.py --floor N BIN_DIR [OTHER_BIN]
                                            instead, N constant-velocity
                                            requests near the floor of the
                                            float range
  kalman_error_corpus.py --long N BIN_DIR [OTHER_BIN]
                                            instead, N constant-velocity
                                            requests over series of 500 to
                                            2,000 values whose covariance
                                            recursion cancels at every step
  kalman_error_corpus.py --draws N BIN_DIR [OTHER_BIN]
                                            instead, N requests of every Kalman
                                            procedure but the constant-velocity
                                            steady state, drawn as
                                            extreme_outcomes.py draws them (series
                                            of at most 40 values)
  kalman_error_corpus.py --last-outliers N BIN_DIR [OTHER_BIN]
                                            instead, N constant-velocity,
                                            local-level and smoother requests
                                            whose last measurement (in three
                                            of ten the last two) is an outlier
                                            of 3 to 300 orders of magnitude
  kalman_error_corpus.py --opposite-outliers N BIN_DIR [OTHER_BIN]
                                            instead, N constant-velocity
                                            requests with two outliers of
                                            opposite sign anywhere (in two of
                                            ten four alternating at the end),
                                            on a series whose own scale lies
                                            far from theirs (1e-300 beside
                                            1e150)
  kalman_error_corpus.py --scales-apart N BIN_DIR [OTHER_BIN]
                                            instead, N local-level and smoother
                                            requests with two outliers of
                                            opposite sign anywhere, or values
                                            near 1e-300 beside a few near 1e150
  kalman_error_corpus.py --gains-near-one N BIN_DIR [OTHER_BIN]
                                            instead, N local-level and smoother
                                            requests whose gains come near one:
                                            a diffuse prior (p0 1e4 to 1e12
                                            times r), or q 1e3 to 1e10 times r
                                            at every step; 3 to 60 values, on
                                            0 or on a level of their own
  kalman_error_corpus.py --long-outliers N BIN_DIR [OTHER_BIN]
                                            instead, N local-level filter and
                                            smoother request pairs over series
                                            of 4,096 to 20,000 values with two
                                            cancelling outliers of opposite
                                            sign among the last 20
  kalman_error_corpus.py --cancelling-steps N BIN_DIR [OTHER_BIN]
                                            instead, N kalman_step requests
                                            whose mean cancels: z near -m, r
                                            near p + q, q 1e-22 to 1e-7 of p,
                                            magnitudes from 1e-307 to 1e307
  kalman_error_corpus.py --small-q N BIN_DIR [OTHER_BIN]
                                            instead, N local-level filter and
                                            smoother request pairs over 10,000
                                            to 100,000 zeros with q from 0 to
                                            1e-12: each variance's and gain's
                                            worst error on its own value
  kalman_error_corpus.py --log-likelihoods N BIN_DIR [OTHER_BIN ...]
                                            instead, N local-level filter
                                            requests over 10,000 to 100,000
                                            zeros whose exact log-likelihood
                                            lies within 1e-13 of a boundary of
                                            its 12-digit rounding in half of
                                            them, within 1e-12 in a quarter:
                                            per build, those not written as its
                                            12-digit rounding
  kalman_error_corpus.py --subnormal-scale N BIN_DIR [OTHER_BIN ...]
                                            instead, N local-level filter and
                                            smoother requests over 5 to 40
                                            values of 1e-315 to 1e-308 (one
                                            near 1e-300 in three of ten): per
                                            build, the outputs not their exact
                                            value's nearest double and the
                                            answers with an assumption sentence
                                            beyond the procedure's own
                                            Both take any number of builds, and
                                            list every request where the first
                                            lies farther from the exact value
                                            than another.
  --seed S (default 43), before or after --extreme N, --floor N, --long N,
  --draws N, --last-outliers N, --opposite-outliers N, --scales-apart N,
  --gains-near-one N, --long-outliers N, --cancelling-steps N, --small-q N,
  --log-likelihoods N or --subnormal-scale N
                                            another corpus of the same kinds

Exact values follow each recursion in rational arithmetic
(fractions.Fraction) on the given doubles; the steady states come from their
closed forms in Decimal at 300 digits (tools/golden_kalman.py). An output's
error is relative to the exact value, or, for a value near zero, to the
data's scale: the series' typical step (the median |x_t - x_{t-1}|, its
largest magnitude where every step is 0), over dt for a velocity, and its
square for a variance; each procedure's outputs over 1e-12 and over 1e-9 of
their own exact value are counted besides. The log-likelihood, rounded to 12 digits by the
procedure, is checked to 1e-11. An answer is wrong when an output is off by
more than 1e-9; a refusal is counted apart, as is an exact value past the
float range (no double is the answer, so a refusal is right). The
constant-velocity filter's and kalman_step's outputs are also counted against
their own exact value (over 1e-12, over 1e-9) and against the specified plain
recursion in doubles (farther than it). The local-level filter's estimates and smoothed means are also measured against the plain
recursion in doubles on the given inputs: those farther from the exact value
than it are counted, with the first few requests.
"""
import decimal
import json
import math
import os
import random
import statistics
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from golden_kalman import (exact_constant_velocity, exact_constant_velocity_steady_state,  # noqa: E402
                           exact_local_level, exact_local_level_steady_state, exact_smoother, exact_update,
                           smoothed_pass, PI)

WRONG = 1e-9
SUBNORMAL_HALF = Fraction(2) ** -1075
LEVELS = [0.0, 1e6, -3.3e11, 1e12, 2.9e16, 1e-299]
STARTS = ["on", "steps off", "across zero", "far", "zero"]
RANGES = {
    # (q, r, p0) as multiples of the data's variation squared
    "ordinary": [(0.5, 2.0, 5.0), (1e-3, 1.0, 1.0), (10.0, 0.1, 100.0)],
    "gain near 0": [(1e-17, 1.0, 0.0), (1e-12, 1.0, 1e-6)],
    "gain near 1": [(1.0, 1e-10, 1e6), (1e10, 1.0, 1e20)],
    "tiny": [(5e-324, 5e-324, 5.0), (1e-300, 1e-300, 0.0)],
    "huge": [(1e300, 1e300, 1e300), (1.0, 1e300, 1e300)],
}
CV_STEPS = [1e-6, 1.0, 3000.0, 1e20, 1e77]


def variation(x):
    steps = [abs(b - a) for a, b in zip(x, x[1:]) if b != a]
    return statistics.median(steps) if steps else max(abs(v) for v in x) or 1.0


def series(rng, level, outlier):
    n = rng.choice([3, 12, 30])
    unit = abs(level) * 1e-12 if level and abs(level) < 1e-200 else 1.0
    x = [level + unit * round(rng.uniform(-5, 5), 2) for _ in range(n)]
    if outlier:
        x[rng.randrange(n)] += unit * rng.choice([-1, 1]) * 10.0 ** rng.randint(3, 9)
    return x


def start(kind, x, rng):
    first, step = x[0], variation(x)
    return {"on": first, "steps off": first + 3 * step, "across zero": -first if first else -1e9,
            "far": first + rng.choice([-1, 1]) * 1e15 * max(abs(first), step), "zero": 0.0}[kind]


def variance_scale(x):
    return variation(x) ** 2


def cases(rng):
    """(kind, key, inputs, exact outputs, scales) for each request."""
    for level in LEVELS:
        for outlier in (False, True):
            for kind in STARTS:
                for name, triples in RANGES.items():
                    x = series(rng, level, outlier)
                    s = variation(x)
                    m0 = start(kind, x, rng)
                    for q, r, p0 in triples:
                        if name in ("tiny", "huge"):
                            q, r, p0 = float(q), float(r), float(p0)
                        else:
                            q, r, p0 = q * s * s, r * s * s, p0 * s * s
                        if not all(math.isfinite(v) for v in (q, r, p0)) or r <= 0.0:
                            continue
                        tag = (kind, outlier, name)
                        est, var, K, ll, _ = exact_local_level(x, q, r, m0, p0)
                        yield (tag, "kalman_filter_local_level", {"x": x, "q": q, "r": r, "m0": m0, "p0": p0},
                               {"estimates": est, "variance": var[-1], "gain": K, "log_likelihood": ll},
                               {"estimates": s, "variance": s * s, "gain": 1.0})
                        xs, ps = exact_smoother(x, q, r, m0, p0)
                        yield (tag, "rts_smoother_local_level", {"x": x, "q": q, "r": r, "m0": m0, "p0": p0},
                               {"smoothed": xs, "first_variance": ps[0]}, {"smoothed": s, "first_variance": s * s})
                        if p0 > 0:
                            mean, variance, gain = exact_update(m0, p0, x[-1], r)
                            yield (tag, "kalman_update", {"m": m0, "p": p0, "z": x[-1], "r": r},
                                   {"mean": mean, "variance": variance, "gain": gain},
                                   {"mean": s, "variance": s * s, "gain": 1.0})
                    dt = rng.choice(CV_STEPS)
                    q, r, var0 = rng.choice(triples)
                    if name not in ("tiny", "huge"):
                        q, r, var0 = q * s * s / dt ** 4 if dt ** 4 < 1e300 else q, r * s * s, var0 * s * s
                    v0 = rng.choice([0.0, 1.0, s / dt, 1e12])
                    if all(math.isfinite(v) for v in (q, r, var0)) and r > 0.0:
                        exact = exact_constant_velocity(x, dt, q, r, m0, v0, var0)
                        yield (("%s, dt %g" % (kind, dt), outlier, name), "kalman_filter_constant_velocity",
                               {"x": x, "dt": dt, "q": q, "r": r, "p0": m0, "v0": v0, "var0": var0}, exact,
                               {"position": s, "velocity": s / dt, "p11": s * s, "p12": s * s / dt,
                                "p22": s * s / dt / dt})
    for q in (5e-324, 1e-300, 1e-13, 1.0, 1e13, 1e300, 1.7e308):
        for r in (5e-324, 1e-10, 1.0, 1e10, 1.7e308):
            yield (("-", False, "steady"), "kalman_steady_state_gain", {"q": q, "r": r},
                   exact_local_level_steady_state(q, r), {})
            for dt in (1e-6, 1.0, 1e3, 1e77, 1e300):
                yield (("dt %g" % dt, False, "steady"), "kalman_steady_state_constant_velocity",
                       {"dt": dt, "q": q, "r": r}, exact_constant_velocity_steady_state(dt, q, r), {})


def extreme_cases(rng, count):
    """Constant-velocity requests with short series on levels from 1e-300 to
    1e200, dt from 1e-300 to 1e300, variances from 5e-324 to 1.7e308, starts
    far and near, and an outlier in three of ten."""
    def wide(lo, hi):
        return 10.0 ** rng.uniform(lo, hi)
    for _ in range(count):
        n = rng.choice([1, 2, 3, 5, 8])
        level = rng.choice([0.0, 1.0, 1e6, -3e11, 1e-300, 1e200])
        unit = max(abs(level) * 1e-6, 1e-300) if level else 1.0
        x = [level + unit * round(rng.uniform(-5, 5), 2) for _ in range(n)]
        if rng.random() < 0.3:
            x[rng.randrange(n)] += unit * 10.0 ** rng.randint(3, 12)
        dt = wide(-300, 300) if rng.random() < 0.5 else rng.choice(CV_STEPS)
        q = rng.choice([0.0, 5e-324, wide(-320, 308)])
        r = rng.choice([5e-324, wide(-320, 308), 1.7e308])
        var0 = rng.choice([0.0, wide(-320, 308)])
        p0 = rng.choice([x[0], 0.0, -x[0], x[0] + rng.choice([-1, 1]) * wide(0, 30)])
        v0 = rng.choice([0.0, 1.0, wide(-300, 300) * rng.choice([-1, 1])])
        yield constant_velocity_case("extreme", x, dt, q, r, p0, v0, var0)


def floor_cases(rng, count):
    """Constant-velocity requests near the floor of the float range: one to
    five values on levels down to 1e-318, variances of a few smallest
    doubles beside ordinary and huge ones, starts and velocities that are
    subnormal or dwarf the series."""
    def wide(lo, hi):
        return 10.0 ** rng.uniform(lo, hi)
    for _ in range(count):
        n = rng.choice([1, 2, 3, 5])
        level = rng.choice([1e-300, 1e-305, 1e-310, 1e-318, 0.0, 1.0, 1e200])
        unit = max(abs(level) * rng.choice([1e-3, 1.0]), 5e-324) if level else rng.choice([1e-310, 1.0])
        x = [level + unit * round(rng.uniform(-5, 5), 2) for _ in range(n)]
        dt = rng.choice([wide(-300, 300), wide(-3, 12), 1.0])
        q = rng.choice([0.0, 5e-324, 1e-320, wide(-320, 308), wide(-320, -300)])
        r = rng.choice([5e-324, 1e-322, wide(-320, 308), wide(-320, -300), 1.7e308])
        var0 = rng.choice([0.0, 5e-324, wide(-320, 308), wide(-320, -300)])
        p0 = rng.choice([x[0], 0.0, -x[0], x[0] + rng.choice([-1, 1]) * wide(-300, 30)])
        v0 = rng.choice([0.0, 1.0, wide(-320, 300) * rng.choice([-1, 1])])
        if all(math.isfinite(v) for v in x):
            yield constant_velocity_case("floor", x, dt, q, r, p0, v0, var0)


def long_cases(rng, count):
    """Constant-velocity requests over random walks of 500 to 2,000 values
    where the covariance nearly fixes the velocity by the position (the
    acceleration's noise over a step 1e-3 to 1e12 times the measurement
    variance, which lies anywhere from 1e-100 to 1e100), an outlier in half
    of them: the plain covariance recursion's differences cancel at every
    step there, and its errors build up."""
    while count > 0:
        n = rng.choice([500, 1000, 2000])
        dt = 10.0 ** rng.uniform(-3, 30)
        r = 10.0 ** rng.uniform(-100, 100)
        q = r * 4 / dt ** 4 * 10.0 ** rng.uniform(-3, 12) if dt ** 4 < 1e290 else 0.0
        if not 1e-300 < q < 1e300:
            continue
        var0 = rng.choice([0.0, r, r * 1e6])
        x, level = [], 0.0
        for _ in range(n):
            level += round(rng.uniform(-5, 5), 2)
            x.append(level)
        outlier = rng.random() < 0.5
        if outlier:
            x[rng.randrange(n)] += 10.0 ** rng.randint(2, 8)
        count -= 1
        case = constant_velocity_case("long", x, dt, q, r, x[0], 0.0, var0, long_constant_velocity)
        yield (("%d values" % n, outlier, "long"),) + case[1:]


DRAWN_KEYS = ["kalman_update", "kalman_step", "kalman_steady_state_gain", "kalman_filter_constant_velocity",
              "kalman_filter_local_level", "rts_smoother_local_level"]


def drawn_cases(seed, count):
    """extreme_outcomes.py's draws for the Kalman procedures (every
    parameter over the whole float range, subnormals and 1.7e308, far
    starts, one outlier in three of ten), series of at most 40 values."""
    from extreme_outcomes import Draw
    draw = Draw(seed)
    while count > 0:
        request = draw.request()
        key, texts = request["key"], request["inputs"]
        if key not in DRAWN_KEYS or texts.get("x", "").count(",") >= 40:
            continue
        g = {k: [float(t) for t in v.split(", ")] if k == "x" else float(v) for k, v in texts.items()}
        # Requests the procedures do not take: a prior variance of 0 to update,
        # a steady state without process noise.
        if key == "kalman_update" and g["p"] <= 0 or key == "kalman_step" and g["p"] + g["q"] <= 0 or (
                key == "kalman_steady_state_gain" and g["q"] <= 0):
            continue
        count -= 1
        tag = ("drawn", False, "drawn")
        if key == "kalman_filter_constant_velocity":
            case = constant_velocity_case("drawn", g["x"], g["dt"], g["q"], g["r"], g["p0"], g["v0"], g["var0"])
            yield (tag,) + case[1:]
        elif key == "kalman_steady_state_gain":
            yield tag, key, g, exact_local_level_steady_state(g["q"], g["r"]), {}
        elif key in ("kalman_update", "kalman_step"):
            prior = Fraction(g["p"]) + Fraction(g.get("q", 0.0))
            mean, variance, gain = exact_update(g["m"], prior, g["z"], g["r"])
            exact = {"mean": mean, "variance": variance, "gain": gain} | (
                {"prior_variance": prior} if key == "kalman_step" else {})
            s = variation([g["m"], g["z"]])
            yield tag, key, g, exact, {"mean": s, "variance": s * s, "prior_variance": s * s, "gain": 1.0}
        elif key == "kalman_filter_local_level":
            est, var, K, ll, _ = exact_local_level(g["x"], g["q"], g["r"], g["m0"], g["p0"])
            s = variation(g["x"])
            yield (tag, key, g, {"estimates": est, "variance": var[-1], "gain": K, "log_likelihood": ll},
                   {"estimates": s, "variance": s * s, "gain": 1.0})
        else:
            xs, ps = exact_smoother(g["x"], g["q"], g["r"], g["m0"], g["p0"])
            s = variation(g["x"])
            yield tag, key, g, {"smoothed": xs, "first_variance": ps[0]}, {"smoothed": s, "first_variance": s * s}


def local_level_or_smoother_case(rng, tag, x, q, r, m0, p0, s):
    """A local-level filter or smoother request, one or the other at even
    odds, with its exact outputs and the scale s its values are measured on."""
    inputs = {"x": x, "q": q, "r": r, "m0": m0, "p0": p0}
    if rng.random() < 0.5:
        est, var, K, ll, _ = exact_local_level(x, q, r, m0, p0)
        return (tag, "kalman_filter_local_level", inputs,
                {"estimates": est, "variance": var[-1], "gain": K, "log_likelihood": ll},
                {"estimates": s, "variance": s * s, "gain": 1.0})
    xs, ps = exact_smoother(x, q, r, m0, p0)
    return (tag, "rts_smoother_local_level", inputs, {"smoothed": xs, "first_variance": ps[0]},
            {"smoothed": s, "first_variance": s * s})


def decimal_local_level(x, q, r, m0, p0):
    """The filter's estimates, last variance, gain and log-likelihood and the
    smoother's means and first variance, in Decimal at 400 digits with
    unbounded exponents: on series of thousands of values fractions would
    grow for hours, and the rounding here lies far below the doubles'."""
    with decimal.localcontext(decimal.Context(prec=400, Emax=10 ** 8, Emin=-10 ** 8)):
        D = decimal.Decimal
        two_pi = 2 * D("3.14159265358979323846264338327950288419716939937510582097494459230781640628620899862803482534211706798")
        q, r, m, p = D(q), D(r), D(m0), D(p0)
        means, variances, ll, K = [], [], D(0), D(0)
        for z in x:
            prior = p + q
            S = prior + r
            K = prior / S
            v = D(z) - m
            ll -= ((two_pi * S).ln() + v * v / S) / 2
            m = m + K * v
            p = prior * r / S
            means.append(m)
            variances.append(p)
        xs, ps = smoothed_pass(means, variances, q)
        F = Fraction
        return ([F(v) for v in means], F(variances[-1]), F(K), float(ll), [F(v) for v in xs], F(ps[0]))


def long_outlier_cases(rng, count):
    """Local-level filter and smoother requests over series of 4,096 to
    20,000 values with two outliers of opposite sign (1e3 to 1e150 times the
    series' scale) among their last 20 values, which cancel in the means
    after them."""
    while count > 0:
        n = rng.randint(4096, 20000)
        level = rng.choice([0.0, 100.0, 1e6, -3e11])
        x = [level + round(rng.uniform(-5, 5), 2) for _ in range(n)]
        size = 10.0 ** rng.uniform(3, 150)
        first = n - rng.randint(2, 20)
        second = rng.randint(first + 1, n - 1)
        x[first] += size
        x[second] -= size
        q, r = rng.choice([0.01, 0.5, 2.0]), rng.choice([0.1, 1.0, 4.0])
        m0, p0 = rng.choice([x[0], 0.0]), rng.choice([1.0, 1e6])
        est, var, K, ll, xs, first_variance = decimal_local_level(x, q, r, m0, p0)
        inputs = {"x": x, "q": q, "r": r, "m0": m0, "p0": p0}
        s = variation(x)
        tag = ("level %.0e" % level, True, "long, cancelling outliers")
        yield (tag, "kalman_filter_local_level", inputs,
               {"estimates": est, "variance": var, "gain": K, "log_likelihood": ll},
               {"estimates": s, "variance": s * s, "gain": 1.0})
        yield (tag, "rts_smoother_local_level", inputs, {"smoothed": xs, "first_variance": first_variance},
               {"smoothed": s, "first_variance": s * s})
        count -= 1


SMALL_Q = [0.0, 1e-20, 1e-18, 1e-16, 1e-15, 1e-14, 1e-13, 5e-13, 1e-12]


def decimal_variances(n, q, r, p0):
    """The last filtered variance and gain and the first smoothed variance of
    n values (they do not depend on the measurements), in Decimal at 400
    digits with unbounded exponents: fractions would grow for hours over
    100,000 steps, and 400 digits lie far below the doubles' rounding there."""
    with decimal.localcontext(decimal.Context(prec=400, Emax=10 ** 8, Emin=-10 ** 8)):
        D = decimal.Decimal
        q, r, p = D(q), D(r), D(p0)
        variances, K = [], D(0)
        for _ in range(n):
            prior = p + q
            K = prior / (prior + r)
            p = prior * r / (prior + r)
            variances.append(p)
        first = variances[-1]
        for P in reversed(variances[:-1]):
            predicted = P + q
            C = P / predicted if predicted > 0 else D(0)
            first = P + C * C * (first - predicted)
        return Fraction(variances[-1]), Fraction(K), Fraction(first)


def small_q_cases(rng, count):
    """Local-level filter and smoother requests over 10,000 to 100,000 zeros
    from m0 0 with a small q (0 to 1e-12, SMALL_Q in turn): the gains fall
    as 1 / t and the variances' roundings add up over the series, in the
    filter's last variance and gain and in the smoother's first variance,
    which its pass takes from every filtered one. The means stay 0."""
    for i in range(count):
        q = SMALL_Q[i % len(SMALL_Q)]
        n = rng.choice([10000, 20000, 40000, 70000, 100000])
        r, p0 = rng.choice([0.3, 1.0, 2.5, 1e-4]), rng.choice([7.0, 1.0, 1e6, 0.0])
        last, gain, first = decimal_variances(n, q, r, p0)
        x = [0.0] * n
        inputs = {"x": x, "q": q, "r": r, "m0": 0.0, "p0": p0}
        tag = ("q %g" % q, False, "small q, long")
        yield (tag, "kalman_filter_local_level", inputs, {"estimates": [0] * n, "variance": last, "gain": gain},
               {"estimates": 0.0, "variance": 0.0, "gain": 0.0})
        yield (tag, "rts_smoother_local_level", inputs, {"smoothed": [0] * n, "first_variance": first},
               {"smoothed": 0.0, "first_variance": 0.0})


def zeros_log_likelihood(draw):
    """The exact log-likelihood of n zeros from m0 0, to 60 digits: every
    innovation is 0 and the variances do not depend on the measurements, so
    it is -1/2 (n log 2 pi + log of the product of the S_t). The product in
    Decimal at 60 digits with unbounded exponents keeps the sum within some
    1e-53 of its value over 100,000 steps, fifty times as fast as a logarithm
    a step."""
    n, q, r, p0 = draw
    with decimal.localcontext(decimal.Context(prec=60, Emax=10 ** 9, Emin=-10 ** 9)):
        D = decimal.Decimal
        q, r, p, product = D(q), D(r), D(p0), D(1)
        for _ in range(n):
            prior = p + q
            S = prior + r
            product *= S
            p = prior * r / S
        return -(n * (2 * PI).ln() + product.ln()) / 2


def twelve_digits(ll):
    """The log-likelihood as the procedure writes it: the exact value rounded
    to 12 significant digits."""
    return float(format(decimal.Decimal(ll), ".12g"))


def boundary_distance(ll):
    """The distance of ll from the nearest boundary of its rounding to 12
    significant digits (a midpoint of two 12-digit neighbours), relative to
    ll."""
    with decimal.localcontext(decimal.Context(prec=90, Emax=10 ** 9, Emin=-10 ** 9)):
        x = abs(decimal.Decimal(ll))
        unit = decimal.Decimal(10) ** (x.adjusted() - 11)
        midpoint = ((x / unit - decimal.Decimal("0.5")).to_integral_value(decimal.ROUND_HALF_EVEN)
                    + decimal.Decimal("0.5")) * unit
        return float(abs(x - midpoint) / x)


NEAR_BOUNDARY = 1e-12
CLOSE_TO_BOUNDARY = 1e-13


def log_likelihood_cases(rng, count):
    """Local-level filter requests over 10,000 to 100,000 zeros from m0 0
    (q 0 or 1e-30 to 1e-3 of r, r 1e-3 to 1e4, p0 1e-8 to 1e4, all drawn
    log-uniform) whose log-likelihood, the sum of the series' terms, lies
    within CLOSE_TO_BOUNDARY of a boundary of its 12-digit rounding in half,
    within NEAR_BOUNDARY in a quarter, and anywhere in the rest: draws are
    made in batches of 30, their exact sums taken in three processes, and
    kept in the order drawn."""
    import multiprocessing
    close, near, ordinary = count // 2, count // 4, count - count // 2 - count // 4
    with multiprocessing.Pool(3) as pool:
        while close or near or ordinary:
            draws = []
            for _ in range(30):
                r = 10.0 ** rng.uniform(-3, 4)
                q = 0.0 if rng.random() < 0.2 else r * 10.0 ** rng.uniform(-30, -3)
                draws.append((rng.randint(10000, 100000), q, r, 10.0 ** rng.uniform(-8, 4)))
            for (n, q, r, p0), ll in zip(draws, pool.map(zeros_log_likelihood, draws)):
                distance = boundary_distance(ll)
                if close and distance < CLOSE_TO_BOUNDARY:
                    close -= 1
                elif near and CLOSE_TO_BOUNDARY <= distance < NEAR_BOUNDARY:
                    near -= 1
                elif ordinary:
                    ordinary -= 1
                else:
                    continue
                kind = ("under 1e-13" if distance < CLOSE_TO_BOUNDARY else "1e-13 to 1e-12" if distance < NEAR_BOUNDARY
                        else "1e-12 and over")
                yield ((kind, False, "q 0" if q == 0.0 else "q > 0"), "kalman_filter_local_level",
                       {"x": [0.0] * n, "q": q, "r": r, "m0": 0.0, "p0": p0}, {"log_likelihood": ll}, {})
                if not close and not near and not ordinary:
                    return


def subnormal_scale_cases(rng, count):
    """Local-level filter and smoother requests over 5 to 40 values of about
    1e-315 to 1e-308 of either sign, in three of ten with one near 1e-300 or
    -1e-300 among them: q 0, tiny (1e-323 to 1e-300) or ordinary (1e-3 to
    1e3), r ordinary, m0 0, p0 1 to 1e100. Estimates and smoothed means
    below the normal range, whose nearest double is the answer."""
    for _ in range(count):
        n = rng.randint(5, 40)
        x = [rng.choice([-1.0, 1.0]) * 10.0 ** rng.uniform(-315, -308) for _ in range(n)]
        larger = rng.random() < 0.3
        if larger:
            x[rng.randrange(n)] = rng.choice([-1.0, 1.0]) * 10.0 ** rng.uniform(-300.3, -299.7)
        kind = rng.choice(["q 0", "q tiny", "q ordinary"])
        q = {"q 0": 0.0, "q tiny": 10.0 ** rng.uniform(-323, -300), "q ordinary": 10.0 ** rng.uniform(-3, 3)}[kind]
        r, p0 = 10.0 ** rng.uniform(-3, 3), 10.0 ** rng.uniform(0, 100)
        tag = (kind, larger, "subnormal scale")
        yield local_level_or_smoother_case(rng, tag, x, q, r, 0.0, p0, 0.0)


# Outputs an answer repeats from a list: the final estimate, the first
# smoothed value.
REPEATED = {"estimate": ("estimates", -1), "first": ("smoothed", 0)}


def wanted(exact, name):
    """The exact value of an answer's output, None where there is none to
    compare (the log-likelihood is compared to its 12-digit rounding apart)."""
    if name in exact and name != "log_likelihood":
        return exact[name]
    listed, i = REPEATED.get(name, (None, 0))
    return exact[listed][i] if listed in exact else None


def nearest_double_misses(exact, answer):
    """(outputs, those not the exact value's nearest double, those of them
    below the normal range, whether the log-likelihood is not the exact
    value's 12-digit rounding) over an answer's outputs."""
    got = dict((name, value) for name, value, _ in answer["values"])
    outputs = misses = below = 0
    for name, value in got.items():
        want = wanted(exact, name)
        if want is None:
            continue
        for o, w in zip(value if isinstance(value, list) else [value], want if isinstance(want, list) else [want]):
            nearest = float(Fraction(w))
            outputs += 1
            if o != nearest:
                misses += 1
                below += abs(nearest) < sys.float_info.min
    ll = "log_likelihood" in exact and got.get("log_likelihood") != twelve_digits(exact["log_likelihood"])
    return outputs, misses, below, ll


def own_assumptions(bin_dir, keys):
    """{procedure: its assumptions on an ordinary request}: the sentences
    every answer of it carries."""
    example = {"x": [10.4, 11.1, 10.7, 11.9, 12.3], "q": 0.5, "r": 2.0, "m0": 10.0, "p0": 5.0}
    answers = solve(bin_dir, [(None, key, example, None, None) for key in keys])
    return {key: set(a["assumptions"]) for key, a in zip(keys, answers)}


def extra_sentences(answer, own):
    return [s for s in answer.get("assumptions", []) if s not in own]


def report_subnormal_scale(requests, builds, answers):
    keys = sorted({key for _, key, _, _, _ in requests})
    owns = [own_assumptions(b, keys) for b in builds]
    rows = {}
    for i, (tag, key, _, exact, _) in enumerate(requests):
        row = rows.setdefault((key, tag[0], "one near 1e-300" if tag[1] else "-"), [0] + [[0] * 6 for _ in builds])
        row[0] += 1
        for cell, a, own in zip(row[1:], (answer[i] for answer in answers), owns):
            if a["outcome"] != "SOLVED":
                cell[5] += 1
                continue
            outputs, misses, below, ll = nearest_double_misses(exact, a)
            extra = extra_sentences(a, own[key])
            for j, v in enumerate((outputs, misses, below, ll, bool(extra))):
                cell[j] += v
    print("| procedure | q | values | count |" + "".join(
        f" not nearest (below normal) of outputs / log-likelihood off / extra sentence / refused {b} |"
        for b in builds))
    print("|" + "---|" * (4 + len(builds)))
    for key in sorted(rows):
        print(f"| {' | '.join(key)} | {rows[key][0]} |" + "".join(
            f" {c[1]} ({c[2]}) of {c[0]} / {c[3]} / {c[4]} / {c[5]} |" for c in rows[key][1:]))
    for b, own, a in zip(builds, owns, answers):
        total = [sum(row[1 + builds.index(b)][j] for row in rows.values()) for j in range(6)]
        sentences = {s for (_, key, _, _, _), x in zip(requests, a) if x["outcome"] == "SOLVED"
                     for s in extra_sentences(x, own[key])}
        loose = sum(1 for s in sentences if "can be trusted only" in s or "vouches" in s)
        print(f"\n{b}: {total[1]} of {total[0]} outputs not the exact value's nearest double ({total[2]} below the "
              f"normal range), {total[3]} log-likelihoods off their 12-digit rounding, {total[4]} answers with an "
              f"extra assumption sentence ({len(sentences)} distinct, {loose} of them on loose outputs), "
              f"{total[5]} refused")
        for s in sorted(sentences)[:3]:
            print(f"  {s[:300]}")
    missed = []
    for (_, key, inputs, exact, _), a in zip(requests, answers[0]):
        for name, values, _ in a["values"] if a["outcome"] == "SOLVED" else []:
            want = wanted(exact, name)
            if want is not None:
                for value, w in zip(*([v] if not isinstance(v, list) else v for v in (values, want))):
                    if value != float(Fraction(w)):
                        missed.append((key, inputs, name, value, float(Fraction(w))))
    print(f"\noutputs of {builds[0]} not the exact value's nearest double (the first 10 of {len(missed)}):")
    for key, inputs, name, value, nearest in missed[:10]:
        print(f"  {name} {value!r}, not {nearest!r}: "
              f"{json.dumps({'key': key, 'inputs': {k: text(v) for k, v in inputs.items()}})}")
    report_farther(requests, builds, answers)


def output_gaps(exact, answer):
    """{(output, index): distance from the exact value} over an answer's
    outputs, the log-likelihood's from its 12-digit rounding."""
    if answer["outcome"] != "SOLVED":
        return None
    gaps = {}
    for name, value, _ in answer["values"]:
        if name == "log_likelihood" and name in exact:
            gaps[(name, 0)] = abs(Fraction(value) - Fraction(twelve_digits(exact[name])))
        elif wanted(exact, name) is not None:
            want = wanted(exact, name)
            for i, (o, w) in enumerate(zip(value if isinstance(value, list) else [value],
                                           want if isinstance(want, list) else [want])):
                gaps[(name, i)] = abs(Fraction(o) - Fraction(w)) if math.isfinite(o) else math.inf
    return gaps


def report_farther(requests, builds, answers):
    """Every request where the first build's answer lies farther from the
    exact value than another's in some output, or is refused where the other
    answers: the request in full where it is short."""
    for j in range(1, len(builds)):
        found = []
        for (_, key, inputs, exact, _), a, b in zip(requests, answers[0], answers[j]):
            ours, theirs = output_gaps(exact, a), output_gaps(exact, b)
            if theirs is None:
                continue
            farther = ["refused"] if ours is None else [
                f"{n}[{i}] {float(ours[(n, i)]):.3g} against {float(g):.3g}" for (n, i), g in theirs.items()
                if (n, i) in ours and ours[(n, i)] > g]
            if farther:
                found.append((key, inputs, farther))
        print(f"\n{len(found)} requests where {builds[0]} lies farther from the exact value than {builds[j]}:")
        for key, inputs, farther in found:
            shown = dict(inputs, x="%d zeros" % len(inputs["x"])) if not any(inputs["x"]) else inputs
            print(f"  {json.dumps({'key': key, 'inputs': {k: text(v) for k, v in shown.items()}})}: "
                  + ", ".join(farther[:4]) + (f" and {len(farther) - 4} more" if len(farther) > 4 else ""))


def report_log_likelihoods(requests, builds, answers):
    rows = {}
    for i, (tag, key, _, exact, _) in enumerate(requests):
        row = rows.setdefault((tag[0], tag[2]), [0, 0] + [[0, 0] for _ in builds])
        row[0] += 1
        row[1] += boundary_distance(exact["log_likelihood"]) < CLOSE_TO_BOUNDARY
        for cell, answer in zip(row[2:], answers):
            a = answer[i]
            if a["outcome"] != "SOLVED":
                cell[1] += 1
            else:
                cell[0] += nearest_double_misses(exact, a)[3]
    print("| distance to a 12-digit boundary | q | count | within 1e-13 |"
          + "".join(f" off the 12-digit rounding / refused {b} |" for b in builds))
    print("|" + "---|" * (4 + len(builds)))
    for key in sorted(rows):
        print(f"| {' | '.join(key)} | {rows[key][0]} | {rows[key][1]} |"
              + "".join(f" {c[0]} / {c[1]} |" for c in rows[key][2:]))
    within = sum(row[1] for row in rows.values())
    for j, b in enumerate(builds):
        off = sum(row[2 + j][0] for row in rows.values())
        refused = sum(row[2 + j][1] for row in rows.values())
        print(f"\n{b}: {off} of {len(requests)} log-likelihoods off the exact sum's 12-digit rounding, {refused} "
              f"refused; {within} exact sums within 1e-13 of a boundary")
    report_farther(requests, builds, answers)


def variance_and_gain_errors(requests, answers):
    """{(procedure, output): [requests, over 1e-12 of its own exact value,
    worst such error]} over the local-level variances and gains, and the
    requests (filter or smoother) with an output over 1e-12."""
    rows, over = {}, {}
    for (_, key, inputs, exact, _), answer in zip(requests, answers):
        if answer["outcome"] != "SOLVED":
            continue
        got = dict((name, value) for name, value, _ in answer["values"])
        worst = 0.0
        for name in ("variance", "gain", "first_variance"):
            if name not in exact:
                continue
            e = own_value_error(got[name], Fraction(exact[name]))
            row = rows.setdefault((key, name), [0, 0, 0.0])
            row[0] += 1
            row[1] += e > 1e-12
            row[2] = max(row[2], e)
            worst = max(worst, e)
        over[key] = over.get(key, 0) + (worst > 1e-12)
    return rows, over


def last_outlier_cases(rng, count):
    """Requests whose last measurement is an outlier (in three of ten the
    last two, alike or of alternate signs): a state near zero beside it is
    to be measured on the series' own steps."""
    def wide(lo, hi):
        return 10.0 ** rng.uniform(lo, hi)
    while count > 0:
        n = rng.choice([2, 3, 5, 8, 20])
        level = rng.choice([0.0, 1.0, 6.2, 1e6, -3e11, 1e-300, 1e100])
        unit = max(abs(level) * rng.choice([1e-6, 1e-12, 1e-3]), 1e-300) if level else 1.0
        x = [level + unit * round(rng.uniform(-5, 5), 2) for _ in range(n)]
        if rng.random() < 0.8:
            x[-1] = (level or 1.0) * rng.choice([-1, 1]) * 10.0 ** rng.randint(3, 300)
        if rng.random() < 0.3:
            x[-2] = x[-1] * rng.choice([1.0, -1.0, 0.5])
        if not all(math.isfinite(v) for v in x):
            continue
        s = variation(x)
        tag = ("last outliers", True, "last outliers")
        if rng.random() < 0.6:
            dt = rng.choice([1e-6, 1.0, 9.99, 3000.0, 1e20, wide(-30, 30)])
            q = rng.choice([0.0, 5e-324, wide(-30, 30), 1e20, wide(-300, 300)])
            r = rng.choice([5e-324, wide(-30, 30), 31.0, wide(-300, 300)])
            var0 = rng.choice([0.0, wide(-30, 30), wide(-300, 300)])
            p0 = rng.choice([x[0], x[-1], 0.0, -x[-1], x[0] + wide(0, 30)])
            v0 = rng.choice([0.0, 1.0, 31.0, wide(-30, 30) * rng.choice([-1, 1])])
            if not all(math.isfinite(v) for v in (q, r, var0)) or r <= 0:
                continue
            yield (tag,) + constant_velocity_case("last outliers", x, dt, q, r, p0, v0, var0)[1:]
        else:
            q = rng.choice([0.0, 5e-324, wide(-30, 30), wide(-300, 300)])
            r = rng.choice([5e-324, wide(-30, 30), wide(-300, 300)])
            m0 = rng.choice([x[0], x[-1], 0.0, x[0] + wide(0, 30)])
            p0 = rng.choice([0.0, wide(-30, 30), wide(-300, 300)])
            if not all(math.isfinite(v) for v in (q, r, p0)) or r <= 0:
                continue
            yield local_level_or_smoother_case(rng, tag, x, q, r, m0, p0, s)
        count -= 1


def opposite_outlier_cases(rng, count):
    """Constant-velocity requests whose corrections by outliers of opposite
    sign cancel in the state: where the gains' rounding moves one correction
    up and the other down, nudging every gain alike shows nothing."""
    def wide(lo, hi):
        return 10.0 ** rng.uniform(lo, hi)
    while count > 0:
        n = rng.choice([5, 8, 12, 30, 45])
        level = rng.choice([0.0, 1.0, 1e12, -3e11, 1e-300, 1e-200])
        unit = max(abs(level) * rng.choice([1e-12, 1e-6, 1e-2]), 1e-310) if level else 1.0
        x = [level + unit * round(rng.uniform(-5, 5), 2) for _ in range(n)]
        size = (abs(level) or 1.0) * 10.0 ** rng.randint(3, 300)
        if not math.isfinite(size) or size > 1e300:
            continue
        sign = rng.choice([-1.0, 1.0])
        if rng.random() < 0.2 and n >= 5:
            for i in range(4):
                x[n - 4 + i] = sign * size * (1.0 if i % 2 else -1.0) * rng.choice([1.0, 1.000000001])
        else:
            first, second = rng.sample(range(n), 2)
            x[first], x[second] = sign * size, -sign * size * rng.choice([1.0, 0.5, 1.000000001])
        dt = rng.choice([1e-6, 1.0, 9.99, 3000.0, wide(-6, 6)])
        q = rng.choice([0.0, wide(-30, 30), wide(-300, 300), wide(0, 4)])
        r = rng.choice([wide(-30, 30), wide(-300, 300), wide(60, 70)])
        var0 = rng.choice([0.0, 1.0, wide(-300, 300)])
        p0 = rng.choice([x[0], 0.0, level + wide(-300, -299)])
        v0 = rng.choice([0.0, 1.0, wide(-30, 30) * rng.choice([-1, 1])])
        if not all(math.isfinite(v) for v in (q, r, var0, p0)) or r <= 0:
            continue
        count -= 1
        case = constant_velocity_case("opposite outliers", x, dt, q, r, p0, v0, var0)
        yield (("opposite outliers", True, "%d values" % n),) + case[1:]


def scales_apart_cases(rng, count):
    """Local-level filter and smoother requests of two kinds, half each: two
    outliers of opposite sign anywhere in the series, and values on a scale
    near 1e-300 with one or two on a scale near 1e150 among them. A value
    near zero is measured on the small scale there: the large values do
    not make the small ones negligible."""
    def wide(lo, hi):
        return 10.0 ** rng.uniform(lo, hi)
    while count > 0:
        n = rng.choice([3, 4, 6, 12, 30])
        if rng.random() < 0.5:
            kind = "opposite outliers"
            level = rng.choice([0.0, 1.0, 1e6, -3e11, 1e-300, 1e100])
            unit = max(abs(level) * rng.choice([1e-6, 1e-3]), 1e-300) if level else 1.0
            x = [level + unit * round(rng.uniform(-5, 5), 2) for _ in range(n)]
            first, second = rng.sample(range(n), 2)
            size = (level or 1.0) * 10.0 ** rng.randint(3, 300)
            x[first], x[second] = size, -size * rng.choice([1.0, 0.5, 1.000000001])
            s = variation(x)
        else:
            kind = "two scales"
            small = rng.choice([1e-300, 1e-200, wide(-310, -250)])
            x = [small * rng.choice([1, 1, 2, 3, round(rng.uniform(-5, 5), 2)]) for _ in range(n)]
            for t in rng.sample(range(n), rng.choice([1, 1, 2])):
                x[t] = rng.choice([-1, 1]) * rng.choice([1e150, wide(121, 300)])
            s = variation([v for v in x if abs(v) < 1e-100] or [small])
        if not all(math.isfinite(v) for v in x):
            continue
        q = rng.choice([0.0, 1.0, 5e-324, wide(-30, 30), wide(-300, 300)])
        r = rng.choice([1.0, 5e-324, wide(-30, 30), wide(-300, 300)])
        m0 = rng.choice([0.0, x[0], x[-1], x[0] + wide(-300, 30)])
        p0 = rng.choice([0.0, 1.0, wide(-30, 30), wide(-300, 300)])
        if not all(math.isfinite(v) for v in (q, r, m0, p0)) or r <= 0:
            continue
        tag = (kind, True, "scales apart")
        yield local_level_or_smoother_case(rng, tag, x, q, r, m0, p0, s)
        count -= 1


def gains_near_one_cases(rng, count):
    """Local-level filter and smoother requests whose gains come near one,
    where the plain run takes K r for the variance and the complement's
    correction, not the recursion's own operations: a diffuse prior (the
    first gains), or q far above r (every gain). Short series, where the
    filter starts decided and the smoother carried."""
    while count > 0:
        n = rng.choice([3, 6, 12, 30, 60])
        level = rng.choice([0.0, 0.0, 1e3, -2e6, 1e12])
        x = [level + round(rng.gauss(0.0, 3.0), 2) for _ in range(n)]
        outlier = rng.random() < 0.2
        if outlier:
            x[rng.randrange(n)] += rng.choice([-1.0, 1.0]) * 10.0 ** rng.randint(3, 9)
        r = rng.choice([0.5, 1.0, 2.0, 10.0 ** rng.uniform(-6, 6)])
        if rng.random() < 0.5:
            kind, q, p0 = "diffuse prior", r * rng.choice([0.01, 0.1, 1.0, 10.0]), r * 10.0 ** rng.uniform(4, 12)
        else:
            kind, q, p0 = "q far above r", r * 10.0 ** rng.uniform(3, 10), rng.choice([0.0, r, r * 1e6])
        m0 = rng.choice([0.0, x[0], level])
        tag = (kind, outlier, "gains near one")
        yield local_level_or_smoother_case(rng, tag, x, q, r, m0, p0, variation(x))
        count -= 1


def cancelling_step_cases(rng, count):
    """kalman_step requests whose mean m + K (z - m) cancels: z at or near
    -m and r at or near p + q, so that the mean, m (r - (p + q)) / (p + q +
    r) for z = -m, lies some 1e-22 to 1e-7 below m, where the rounding of p +
    q alone moves it. The mean's and the variances' magnitudes are drawn
    apart, anywhere from 1e-307 to 1e307, with 100 and 1 among them."""
    def wide(lo, hi):
        return 10.0 ** rng.uniform(lo, hi)
    while count > 0:
        m = rng.choice([-1.0, 1.0]) * rng.choice([100.0, wide(-300, 300), wide(290, 307), wide(-307, -290)])
        z = -m * rng.choice([1.0, 1.0, 1.0 + rng.uniform(-1e-15, 1e-15), 1.0 + rng.uniform(-1e-9, 1e-9)])
        p = rng.choice([1.0, wide(-300, 300), wide(290, 307), wide(-307, -290)])
        q = p * wide(-22, -7)
        prior = Fraction(p) + Fraction(q)
        r = rng.choice([p, float(prior), p * (1.0 + rng.uniform(-1e-15, 1e-15)), p * (1.0 + rng.uniform(-1e-9, 1e-9))])
        if q == 0.0 or r <= 0.0 or not all(math.isfinite(v) for v in (z, p + q + r, z - m)):
            continue
        count -= 1
        mean, variance, gain = exact_update(m, prior, z, r)
        tag = ("z %s -m" % ("=" if z == -m else "near"), False, "r = p" if r == p else "r near p + q")
        s = variation([m, z])
        yield (tag, "kalman_step", {"m": m, "p": p, "z": z, "q": q, "r": r},
               {"mean": mean, "variance": variance, "gain": gain, "prior_variance": prior},
               {"mean": s, "variance": s * s, "prior_variance": s * s, "gain": 1.0})


def long_constant_velocity(x, dt, q, r, p0, v0, var0):
    """The recursion of exact_constant_velocity in Decimal at 1,200 digits
    with unbounded exponents, whose rounding lies far below the doubles':
    fractions would grow for hours over 2,000 steps."""
    with decimal.localcontext(decimal.Context(prec=1200, Emax=10 ** 8, Emin=-10 ** 8)):
        D = decimal.Decimal
        dt, q, r = D(dt), D(q), D(r)
        Q = [q * dt ** 4 / 4, q * dt ** 3 / 2, q * dt ** 2]
        s, P = [D(p0), D(v0)], [D(var0), D(0), D(var0)]
        for z in x:
            s = [s[0] + dt * s[1], s[1]]
            a = P[0] + 2 * dt * P[1] + dt * dt * P[2] + Q[0]
            b = P[1] + dt * P[2] + Q[1]
            S = a + r
            P = [a * r / S, b * r / S, P[2] + Q[2] - b * b / S]
            y = D(z) - s[0]
            s = [s[0] + a / S * y, s[1] + b / S * y]
        return {name: Fraction(v) for name, v in zip(["position", "velocity", "p11", "p12", "p22"], s + P)}


def constant_velocity_case(name, x, dt, q, r, p0, v0, var0, exact=exact_constant_velocity):
    s = variation(x)
    return (("dt %.0e" % dt, False, name), "kalman_filter_constant_velocity",
            {"x": x, "dt": dt, "q": q, "r": r, "p0": p0, "v0": v0, "var0": var0},
            exact(x, dt, q, r, p0, v0, var0),
            {"position": s, "velocity": s / dt, "p11": s * s, "p12": s * s / dt, "p22": s * s / dt / dt})


def text(value):
    return "[" + ", ".join(repr(float(v)) for v in value) + "]" if isinstance(value, list) else repr(value)


def solve(bin_dir, requests):
    lines = [json.dumps({"key": key, "inputs": {k: text(v) for k, v in inputs.items()}})
             for _, key, inputs, _, _ in requests]
    done = subprocess.run([os.path.join(bin_dir, "nuvo-solve")], input="\n".join(lines) + "\n",
                          capture_output=True, text=True, check=True)
    return [json.loads(line) for line in done.stdout.splitlines()]


def error(ours, exact, scale):
    """Relative error, or relative to the scale for a value near zero."""
    exact = Fraction(exact) if not isinstance(exact, Fraction) else exact
    if ours is None or isinstance(ours, str) or not math.isfinite(ours):
        return math.inf
    if math.isinf(scale):
        return 0.0  # the data's scale past the float range: every finite gap is negligible beside it
    size = max(abs(exact), Fraction(scale) if math.isfinite(scale) and scale > 0 else 0)
    gap = abs(Fraction(ours) - exact)
    # Below the normal range the nearest double may lie up to half the
    # smallest subnormal away: that is the answer.
    if gap <= SUBNORMAL_HALF:
        return 0.0
    return min(float(gap / size), math.inf) if size and gap / size < 2 ** 1000 else math.inf


def fits(exact):
    """Whether every exact output is a double."""
    values = [v for e in exact.values() for v in (e if isinstance(e, list) else [e])]
    return all(abs(Fraction(v)) <= Fraction(sys.float_info.max) for v in values)


def judged(answer, exact, scales):
    """(worst error, refused, no double is the answer)."""
    fit = fits(exact)
    if answer["outcome"] != "SOLVED":
        return math.nan, True, not fit
    got = dict((name, value) for name, value, _ in answer.get("values", []))
    worst = 0.0
    for name, want in exact.items():
        if name == "log_likelihood":
            mine = got.get(name)
            e = abs(mine - float(want)) / max(abs(float(want)), 1.0) if isinstance(mine, float) else math.inf
            worst = max(worst, e / 100.0)  # 1e-11 for the rounded log-likelihood counts as 1e-9
            continue
        wants = want if isinstance(want, list) else [want]
        mine = got.get(name)
        mines = mine if isinstance(mine, list) else [mine]
        for m, w in zip(mines, wants):
            worst = max(worst, error(m, w, scales.get(name, 0.0)))
    return worst, False, not fit


def table(requests, answers):
    """{(procedure, start, outlier, range): [count, wrong, worst, refused, refused where no double]}"""
    rows = {}
    for (tag, key, _, exact, scales), answer in zip(requests, answers):
        kind, outlier, name = tag
        row = rows.setdefault((key, kind, "outlier" if outlier else "-", name), [0, 0, 0.0, 0, 0])
        worst, refused, no_double = judged(answer, exact, scales)
        row[0] += 1
        if refused:
            row[3] += 1
            row[4] += no_double
        else:
            row[1] += worst > WRONG
            row[2] = max(row[2], worst)
    return rows


def plain_local_level(x, q, r, m0, p0):
    """The local-level filter's means and variances as the plain recursion in
    doubles gives them: P- = P + q, S = P- + r, K = P- / S, m + K (z - m),
    (1 - K) P-."""
    m, p, means, variances = m0, p0, [], []
    for z in x:
        prior = p + q
        K = prior / (prior + r)
        m = m + K * (z - m)
        p = (1.0 - K) * prior
        means.append(m)
        variances.append(p)
    return means, variances


def plain_smoothed(x, q, r, m0, p0):
    """The smoothed means as the plain recursion in doubles gives them:
    C = P / (P + q), m + C (next - m), from the plain filter's."""
    means, variances = plain_local_level(x, q, r, m0, p0)
    smoothed = means[:]
    for t in range(len(x) - 2, -1, -1):
        C = variances[t] / (variances[t] + q) if variances[t] + q != 0.0 else 0.0
        smoothed[t] = means[t] + C * (smoothed[t + 1] - means[t])
    return smoothed


def farther_than_plain(requests, answers):
    """(outputs, requests) of the local-level filter's estimates and the
    smoothed means where an answer lies farther from the exact value than
    the plain recursion in doubles, and the outputs compared."""
    farther = compared = 0
    far_requests = []
    for (_, key, inputs, exact, _), answer in zip(requests, answers):
        name = {"kalman_filter_local_level": "estimates", "rts_smoother_local_level": "smoothed"}.get(key)
        if name is None or answer["outcome"] != "SOLVED":
            continue
        args = (inputs["x"], inputs["q"], inputs["r"], inputs["m0"], inputs["p0"])
        try:
            plain = plain_local_level(*args)[0] if name == "estimates" else plain_smoothed(*args)
        except (ZeroDivisionError, OverflowError):
            continue  # the plain recursion divides by 0 or leaves the float range: no double to compare
        ours = dict((n, v) for n, v, _ in answer["values"])[name]
        worse = 0
        for o, p, e in zip(ours, plain, exact[name]):
            e = Fraction(e)
            compared += 1
            plain_gap = abs(Fraction(p) - e) if math.isfinite(p) else None
            if plain_gap is not None and abs(Fraction(o) - e) > plain_gap:
                worse += 1
        farther += worse
        if worse:
            far_requests.append((key, inputs))
    return farther, compared, far_requests


def plain_constant_velocity(x, dt, q, r, p0, v0, var0):
    """The constant-velocity filter's outputs as the specified recursion in
    doubles gives them, operation by operation in its order and grouping."""
    Q11, Q12, Q22 = (q * dt ** 4) / 4, (q * dt ** 3) / 2, q * dt ** 2
    s, P = [p0, v0], [var0, 0.0, var0]
    for z in x:
        s = [s[0] + dt * s[1], s[1]]
        p11, p12, p22 = P
        a = ((p11 + (2 * dt) * p12) + (dt * dt) * p22) + Q11
        b = (p12 + dt * p22) + Q12
        c = p22 + Q22
        S = a + r
        k1, k2 = a / S, b / S
        P = [(1 - k1) * a, (1 - k1) * b, c - k2 * b]
        y = z - s[0]
        s = [s[0] + k1 * y, s[1] + k2 * y]
    return dict(zip(["position", "velocity", "p11", "p12", "p22"], s + P))


def plain_step(m, p, z, q, r):
    """kalman_step's outputs as the specified recursion in doubles gives
    them: P- = p + q, K = P- / (P- + r), m + K (z - m), (1 - K) P-."""
    prior = p + q
    K = prior / (prior + r)
    return {"mean": m + K * (z - m), "variance": (1 - K) * prior, "gain": K, "prior_variance": prior}


# The procedures whose outputs are counted against the specified plain
# recursion in doubles: its transcription and its inputs in order.
PLAIN_RECURSIONS = {
    "kalman_filter_constant_velocity": (plain_constant_velocity, ("x", "dt", "q", "r", "p0", "v0", "var0")),
    "kalman_step": (plain_step, ("m", "p", "z", "q", "r")),
}


def plain_recursion_counts(requests, answers, procedure):
    """Over the procedure's outputs: ({output: [outputs, over 1e-12 and over
    1e-9 of their own exact value, farther from it than the specified plain
    recursion in doubles]}, refused requests)."""
    recursion, names = PLAIN_RECURSIONS[procedure]
    counts, refused = {}, 0
    for (_, key, inputs, exact, _), answer in zip(requests, answers):
        if key != procedure or not fits(exact):
            continue
        if answer["outcome"] != "SOLVED":
            refused += 1
            continue
        got = dict((n, v) for n, v, _ in answer["values"])
        try:
            plain = recursion(*(inputs[k] for k in names))
        except (ZeroDivisionError, OverflowError):
            plain = {}
        for name, want in exact.items():
            e, o = Fraction(want), got[name]
            row = counts.setdefault(name, [0, 0, 0, 0])
            row[0] += 1
            gap = abs(Fraction(o) - e) if math.isfinite(o) else None
            own = math.inf if gap is None else (0.0 if gap <= SUBNORMAL_HALF else
                                                 (math.inf if e == 0 else float(gap / abs(e))))
            row[1] += own > 1e-12
            row[2] += own > 1e-9
            p = plain.get(name)
            if gap is not None and p is not None and math.isfinite(p) and gap > abs(Fraction(p) - e):
                row[3] += 1
    return counts, refused


def own_value_error(ours, exact):
    """The error relative to the exact value itself, whatever the data's
    scale: 0 within half the smallest subnormal, infinite for a value whose
    exact value is 0 and that is not."""
    if ours is None or isinstance(ours, str) or not math.isfinite(ours):
        return math.inf
    gap = abs(Fraction(ours) - exact)
    if gap <= SUBNORMAL_HALF:
        return 0.0
    return float(gap / abs(exact)) if exact and gap / abs(exact) < 2 ** 1000 else math.inf


def own_value_counts(requests, answers):
    """{procedure: [outputs, over 1e-12 of their own exact value, over 1e-9]}
    over the answered requests; the log-likelihood, written to 12 digits, is
    left out."""
    counts = {}
    for (_, key, _, exact, _), answer in zip(requests, answers):
        if answer["outcome"] != "SOLVED":
            continue
        got = dict((name, value) for name, value, _ in answer.get("values", []))
        row = counts.setdefault(key, [0, 0, 0])
        for name, want in exact.items():
            if name == "log_likelihood":
                continue
            wants = want if isinstance(want, list) else [want]
            mine = got.get(name)
            for m, w in zip(mine if isinstance(mine, list) else [mine], wants):
                e = own_value_error(m, Fraction(w))
                row[0] += 1
                row[1] += e > 1e-12
                row[2] += e > 1e-9
    return counts


def main():
    args = sys.argv[1:]
    options = {"--seed": 43, "--extreme": 0, "--floor": 0, "--long": 0, "--draws": 0, "--last-outliers": 0,
               "--opposite-outliers": 0, "--scales-apart": 0, "--gains-near-one": 0, "--long-outliers": 0,
               "--cancelling-steps": 0, "--small-q": 0, "--log-likelihoods": 0, "--subnormal-scale": 0}
    while args and args[0] in options:
        options[args[0]], args = int(args[1]), args[2:]
    rng = random.Random(options["--seed"])
    if options["--extreme"]:
        requests = list(extreme_cases(rng, options["--extreme"]))
    elif options["--floor"]:
        requests = list(floor_cases(rng, options["--floor"]))
    elif options["--long"]:
        requests = list(long_cases(rng, options["--long"]))
    elif options["--draws"]:
        requests = list(drawn_cases(options["--seed"], options["--draws"]))
    elif options["--last-outliers"]:
        requests = list(last_outlier_cases(rng, options["--last-outliers"]))
    elif options["--opposite-outliers"]:
        requests = list(opposite_outlier_cases(rng, options["--opposite-outliers"]))
    elif options["--scales-apart"]:
        requests = list(scales_apart_cases(rng, options["--scales-apart"]))
    elif options["--gains-near-one"]:
        requests = list(gains_near_one_cases(rng, options["--gains-near-one"]))
    elif options["--long-outliers"]:
        requests = list(long_outlier_cases(rng, options["--long-outliers"]))
    elif options["--cancelling-steps"]:
        requests = list(cancelling_step_cases(rng, options["--cancelling-steps"]))
    elif options["--small-q"]:
        requests = list(small_q_cases(rng, options["--small-q"]))
    elif options["--log-likelihoods"] or options["--subnormal-scale"]:
        if options["--log-likelihoods"]:
            requests = list(log_likelihood_cases(rng, options["--log-likelihoods"]))
            report = report_log_likelihoods
        else:
            requests = list(subnormal_scale_cases(rng, options["--subnormal-scale"]))
            report = report_subnormal_scale
        report(requests, args, [solve(b, requests) for b in args])
        return
    else:
        requests = list(cases(rng))
    builds = args[:2]
    answers = [solve(b, requests) for b in builds]
    tables = [table(requests, a) for a in answers]
    head = "| procedure | start | outlier | range | count |"
    for b in builds:
        head += f" wrong / worst / refused (no double) {os.path.basename(os.path.dirname(b.rstrip('/'))) or b} |"
    print(head)
    print("|" + "---|" * (5 + len(builds)))
    for key in sorted(tables[0]):
        cells = [f"{t[key][1]} / {t[key][2]:.2g} / {t[key][3]} ({t[key][4]})" for t in tables]
        print(f"| {' | '.join(key)} | {tables[0][key][0]} | " + " | ".join(cells) + " |")
    totals = [[sum(r[i] for r in t.values()) for i in range(5)] for t in tables]
    for b, t in zip(builds, totals):
        print(f"\n{b}: {t[0]} requests, {t[1]} wrong SOLVED, {t[3]} refused ({t[4]} where no double is the answer)")
    for b, a in zip(builds, answers):
        print(f"\n{b}: outputs over 1e-12 / over 1e-9 of their own exact value, of those answered")
        for key, (n, over12, over9) in sorted(own_value_counts(requests, a).items()):
            print(f"  {key}: {over12} / {over9} of {n}")
    for b, a in zip(builds, answers):
        farther, compared, far_requests = farther_than_plain(requests, a)
        print(f"\n{b}: {farther} of {compared} local-level estimates and smoothed means farther from the exact "
              f"value than the plain recursion in doubles, in {len(far_requests)} requests")
        for key, inputs in far_requests[:5]:
            print(f"  {key} {json.dumps(inputs)[:200]}")
    for procedure in PLAIN_RECURSIONS:
        for b, a in zip(builds, answers):
            by_output, refused = plain_recursion_counts(requests, a, procedure)
            counted = [sum(row[i] for row in by_output.values()) for i in range(4)]
            if counted[0] or refused:
                print(f"\n{b}: of {counted[0]} {procedure} outputs {counted[1]} over 1e-12 and {counted[2]} over "
                      f"1e-9 of their own exact value, {counted[3]} farther from it than the specified plain "
                      f"recursion in doubles; {refused} requests refused")
                for name, row in by_output.items():
                    print(f"  {name}: {row[1]} / {row[2]} / {row[3]} of {row[0]}")
    if options["--small-q"]:
        for b, a in zip(builds, answers):
            rows, over = variance_and_gain_errors(requests, a)
            print(f"\n{b}: variances and gains on their own exact values (requests over 1e-12: "
                  + ", ".join(f"{key} {count}" for key, count in sorted(over.items())) + ")")
            for (key, name), (n, over12, worst) in sorted(rows.items()):
                print(f"  {key} {name}: worst {worst:.2g}, {over12} of {n} over 1e-12")
    wrong = [(key, inputs, judged(a, exact, scales)[0]) for (_, key, inputs, exact, scales), a
             in zip(requests, answers[-1]) if a["outcome"] == "SOLVED" and judged(a, exact, scales)[0] > WRONG]
    print(f"\nwrong SOLVED in {builds[-1]} (the first 40 of {len(wrong)}):")
    for key, inputs, e in wrong[:40]:
        print(f"  {key} {json.dumps(inputs)[:240]}: {e:.3g}")
    if len(builds) == 2:
        for (tag, key, inputs, exact, scales), a, b in zip(requests, *answers):
            (ea, ra, _), (eb, rb, nb) = judged(a, exact, scales), judged(b, exact, scales)
            if rb and not nb:
                print(f"  refused in the second where a double is the answer: {key} {json.dumps(inputs)[:200]}: "
                      f"{b['message'][:150]}")
            if (not ra and ea <= WRONG) and (rb and not nb or (not rb and eb > WRONG)):
                print(f"  right in the first, not in the second: {key} {json.dumps(inputs)[:200]}: "
                      f"{'refused' if rb else eb}")


if __name__ == "__main__":
    main()
