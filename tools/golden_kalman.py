#!/usr/bin/python3
"""Makes the golden files of time-series/tests/kalman_test.cpp.

The Kalman-filtering procedures transcribed in CPython, operation for
operation in the order the native bodies run them, with the work-budget steps
counted the way the runtime counts them (one step for each +, -, *, / and each
< or <=; none for **, abs, negation, isfinite, subscripts and list building).
Loop positions (the smoother's t and t + 1, the Riccati iteration count) are
plain bookkeeping and count nothing. The filters' means are carried states
(time-series/src/procedures/carried_state.h, class Carried here): their
operations run uncounted and charge the steps of the plain operations they
stand for, as the bodies do. A carried local-level run carries its variances
too, as pairs (class Pair here), and takes each gain from them, in the
filter and in the smoother's pass alike (kalman/carried_gain.h): a carried
mean follows the exact recursion only as far as its gains do.

Which run answers: a start far off the series (past 2^16 times its largest
magnitude) goes to the carried run at once (carried_state.h). Elsewhere the
bodies run the plain doubles beside a bound on their error
(kalman/local_level_bound.h), and the plain digits stand where it holds every
mean within 1e-12 of the exact recursion, and the log-likelihood within a
tenth of that (trust_limits.h); where it does not the carried run answers, held
by a bound of its own, and where that fails too, or no frame holds every
variance and value in the normal range, the multiprecision run. The
smoother's pass over a plain filter climbs the same way: carried where the
plain pass's bound fails, and the filter carried from the start, then its
pass, where the carried pass's fails too. This transcription stands in for
those bounds with the carried recursion run beside the plain one: a plain
run or pass gives way to the carried one where the two part by more than
1e-12 (a mean; the log-likelihood where the means' gap moves it by more than
a tenth of that), and it has no multiprecision run. The bound is the more
cautious of the two: it can send to the carried run a plain run that lies
within 1e-12 of it, which this rule keeps; every case here comes out the same
by both.

The constant-velocity filter runs its state carried with the gains of its
covariance recursion in pairs, beside running bounds on both
(constant_velocity_bound.h): where the bounds decide every output's double
it answers, elsewhere its multiprecision run, transcribed here as the exact
recursion's nearest doubles (its plain state answers only a series longer
than that run could take). The budget helpers come from
tools/golden_cores.py.

Outside references, written independently of the transcription:
  - numpy: the textbook filter and smoother equations in matrix form
    (predict x = F x, P = F P F' + Q; S = H P H' + r, K = P H' / S,
    x = x + K (z - H x), P = (I - K H) P; the RTS pass
    C_t = P_t F' P_{t+1|t}^-1); for the local-level model F = H = 1.
  - statsmodels: UnobservedComponents with a local level, fixed variances and
    a known initial state. Its initial state is the predicted state of the
    first time point, while the procedures start one step earlier, from
    (m0, p0); so it is given a_1 = m0 and P_1 = p0 + q, which is exactly the
    procedures' first prediction. Its log-likelihood is the same sum of
    Gaussian log-densities of the innovations once its default burn-in (it
    leaves out the first time point's term, made for a diffuse start) is set
    to 0, and once its steady-state shortcut is switched off (tolerance 0:
    by default it freezes the variance as soon as it stops changing by more
    than its tolerance, which moves later estimates by about 1e-10). It
    reports no gain; the gain is checked against numpy alone.
  - scipy: solve_discrete_are for the steady states (the predicted
    covariance of the filter's Riccati equation), the gains from it. The
    random q and r are drawn within a factor 400 of each other, and the
    random constant-velocity cases keep q dt^4 / r between 1e-3 and 1e3,
    where the iterated steady state lies within 5e-13 of the fixed point and
    so stands (beyond, the closed form's answer is given; the exact values
    below check those).

Exact values, for initial states far from the series' level, diffuse priors
and the steady states the recursion does not reach: rational arithmetic
(fractions.Fraction) on the given doubles, and 60 significant digits
(decimal) where a square root or a logarithm enters, rounded once to the
nearest double. The constant-velocity fixed point comes from its closed form,
checked against the recursion run in the same digits where that settles.

Run from the repository root with the system CPython, numpy, scipy and
statsmodels:

    /usr/bin/python3 tools/golden_kalman.py

It writes, under time-series/tests/data/kalman/:

  cases.jsonl      one JSON object a line:
                   {"key": key, "args": [...], "steps": n, "result": repr}
                   or {"key": key, "args": [...], "steps": n, "error": kind, "message": m}
                   args are the body's arguments by position: a JSON number
                   with a "." or an exponent is a float, any other an int;
                   arrays are lists, true/false bools and strings str; result
                   is CPython's repr of the transcription's answer; kind is
                   Value or Overflow (the message is kept for Value only).
  reference.jsonl  one JSON object a line:
                   {"source": s, "key": key, "args": [...], "expect": {name: v}}
                   with v a number or a list of numbers, as the outside
                   library computes it; name is an output of the procedure, or
                   "raw_log_likelihood" for the log-likelihood before its
                   rounding to 12 digits. Every value must agree within a
                   relative 1e-12 (of the largest magnitude of a list).
  exact.jsonl      one JSON object a line:
                   {"key": key, "args": [...], "ulps": n, "expect": {name: v}}
                   with v the double nearest the exact value (a list of them
                   for a list). Every value must agree within n units in the
                   last place of the largest exact magnitude (of a list), the
                   bound the row holds (exact_rows); the log-likelihood,
                   rounded to 12 digits, within 1e-11.
  steady.jsonl     one JSON object a line:
                   {"key": key, "args": [...], "expect": {name: v}, "nearest": b}
                   or {"key": key, "args": [...], "refused": message}
                   with v the double nearest the exact steady state (the
                   fixed point, checked to solve the Riccati equation at 300
                   digits); b true where the answer must be v itself, false
                   where the procedure's own arithmetic stands within a
                   relative 1e-12 of v.

The files are deterministic.
"""

import decimal
import math
import os
import random
import sys
import warnings
from fractions import Fraction

import numpy
import scipy.linalg

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import golden_cores as cores  # noqa: E402
from golden_cores import add, sub, mul, div, lt, le  # noqa: E402
from golden_checks import (case_runner, floats, check_finite, check_finite_list, check_min_length,  # noqa: E402
                           check_positive, in_double_range, round12, too_large, write_rows)

OUT_DIR = os.path.join("time-series", "tests", "data", "kalman")

# ---------------------------------------------------------------- frames
# As time-series/src/procedures/kalman/kalman_frame.cpp, on plain doubles
# (uncounted): a filter of a series runs in the series' frame, its number
# inputs moved and scaled with it; variances with no series in their own
# unit frame.

IDENTITY = (0.0, 0)
MEAN, UNIT, VARIANCE = "mean", "unit", "variance"


def input_in_frame(v, moves, frame):
    """v in the frame, or None when it is no float or scales inexactly; a
    mean whose shift rounds comes in as its nearest double."""
    level, e = frame
    try:
        v = float(v)
    except OverflowError:
        return None
    power = 2 if moves == VARIANCE else 1
    scaled = cores.unit_back(v, frame, -power)
    if not math.isfinite(scaled) or cores.unit_back(scaled, frame, power) != v:
        return None
    if moves != MEAN:
        return scaled
    # A mean whose shift rounds is carried whole (Carried.on_level_into);
    # this is its nearest double.
    shifted = scaled - cores.unit_back(level, frame, -1)
    return shifted if math.isfinite(shifted) else None


def inputs_in_frame(inputs, frame):
    out = []
    for v, moves in inputs:
        scaled = input_in_frame(v, moves, frame)
        if scaled is None:
            return None
        out.append(scaled)
    return out


def kalman_in_frame(series, inputs):
    """(frame, series, inputs) the filter runs on: the series' frame, else
    its level alone, else its unit alone, the first that takes every input
    in exactly (a mean up to its shift)."""
    frame = cores.series_frame(series)
    for candidate in (frame, (frame[0], 0), (0.0, cores.unit_exponent(series))):
        framed = inputs_in_frame(inputs, candidate) if candidate != IDENTITY else None
        if framed is not None:
            return candidate, cores.in_frame(series, candidate), framed
    return IDENTITY, series, [v for v, _ in inputs]


def variances_in_frame(variances):
    try:
        frame = (0.0, cores.unit_exponent([float(v) for v in variances]))
    except OverflowError:
        return IDENTITY, list(variances)
    framed = inputs_in_frame([(v, UNIT) for v in variances], frame) if frame != IDENTITY else None
    if framed is None:
        return IDENTITY, list(variances)
    return frame, framed


def variance_back(v, frame, spread):
    """As kalman_frame.h: back from the variances' own unit and the
    series' frame in one scaling."""
    return v if frame[1] == 0 and spread[1] == 0 else math.ldexp(v, spread[1] + 2 * frame[1])


def scaled_back(v, frame, power):
    return v if frame == IDENTITY else cores.unit_back(v, frame, power)


def variance_spread_frame(variances, growth, exponents=()):
    """As kalman_frame.cpp: the power of two that centres the nonzero
    variances' exponents on 0 where one lies beyond 2^-400 or 2^400, unless
    a prediction's growth by up to 2^growth would then pass 2^1000. Variance
    i is variances[i] * 2^exponents[i] (0 past the exponents given)."""
    exponents = list(exponents) + [0] * (len(variances) - len(exponents))
    scaled = [math.frexp(v)[1] - 1 + e for v, e in zip(variances, exponents) if v != 0.0]
    if not scaled or (-400 <= min(scaled) and max(scaled) < 400):
        return IDENTITY
    e = int((min(scaled) + max(scaled)) / 2)  # C++ division truncates
    frame = (0.0, max(e, max(scaled) + growth - 1000))
    for v, e in zip(variances, exponents):
        moved = variance_into_spread(v, e, frame)
        if not math.isfinite(moved) or math.ldexp(moved, frame[1] - e) != v:
            return IDENTITY
    return frame


def variance_into_spread(v, exponent, spread):
    """As std::ldexp: infinite past the float range."""
    try:
        return math.ldexp(v, exponent - spread[1])
    except OverflowError:
        return math.copysign(math.inf, v)


# --------------------------------------------------------- carried state
# As time-series/src/procedures/carried_state.h (uncounted): a state off
# its series carries its rounding errors (two-sum and Dekker's product).


def charge(n):
    cores.STEPS += n


def two_sum(a, b):
    s = a + b
    b_part = s - a
    a_part = s - b_part
    return s, (a - a_part) + (b - b_part)


SPLIT_LIMIT = 2.0 ** 995


def two_product(a, b):
    p = a * b
    if not math.isfinite(p) or abs(a) > SPLIT_LIMIT or abs(b) > SPLIT_LIMIT:
        return p, 0.0

    def split(v):
        scaled = (2.0 ** 27 + 1.0) * v
        high = scaled - (scaled - v)
        return high, v - high
    ah, al = split(a)
    bh, bl = split(b)
    return p, ((ah * bh - p) + ah * bl + al * bh) + al * bl


class Pair:
    """A value and its rounding error (CompensatedPair)."""

    def __init__(self, high, low=0.0):
        self.high, self.low = high, low

    @staticmethod
    def normalised(total, error):
        high = total + error
        if not math.isfinite(high):
            return Pair(high if math.isfinite(total) else total, 0.0)
        return Pair(high, error - (high - total))

    def plus(self, other):
        total, error = two_sum(self.high, other.high)
        return Pair.normalised(total, error + (self.low + other.low))

    def minus(self, other):
        return self.plus(Pair(-other.high, -other.low))

    def times(self, k):
        product, error = two_product(k, self.high)
        return Pair.normalised(product, error + k * self.low)

    def times_pair(self, other):
        product, error = two_product(self.high, other.high)
        return Pair.normalised(product, error + (self.high * other.low + self.low * other.high))

    def over(self, other):
        quotient = self.high / other.high
        rest = self.minus(other.times_pair(Pair(quotient)))
        return Pair.normalised(quotient, rest.high / other.high)


class Carried:
    """A state that is a Pair where it carries, a plain double where it does
    not (CarriedState)."""

    def __init__(self, value, carry, low=0.0):
        self.high, self.low, self.carry = value, low, carry

    @staticmethod
    def of(pair):
        return Carried(pair.high, True, pair.low)

    def pair(self):
        return Pair(self.high, self.low)

    def plus(self, other):
        if not (self.carry or other.carry):
            return Carried(self.high + other.high, False)
        return Carried.of(self.pair().plus(other.pair()))

    def minus(self, other):
        return self.plus(Carried(-other.high, other.carry, -other.low))

    def times(self, k):
        if not self.carry:
            return Carried(k * self.high, False)
        return Carried.of(self.pair().times(k))

    def times_pair(self, k, k_rest):
        """(k + k_rest) * this: a carried state takes the factor's rest too."""
        if not self.carry:
            return self.times(k)
        return self.times(k).plus(Carried(k_rest * self.high, True))

    @staticmethod
    def on_level_into(v, frame, carry):
        total, error = two_sum(cores.unit_back(v, frame, -1), -cores.unit_back(frame[0], frame, -1))
        return Carried(total, carry or error != 0.0, error)

    def on_level_back(self, frame):
        if frame == IDENTITY:
            return self.high
        high = cores.unit_back(self.high, frame)
        if not self.carry:
            return high + frame[0]
        total, error = two_sum(high, frame[0])
        return total + (error + cores.unit_back(self.low, frame))


# As time-series/src/procedures/kalman/carried_gain.h (uncounted): a carried
# local-level run carries its variances too, and takes each gain from them.

EXACT_PRODUCT_FLOOR = 2.0 ** -916


def carried_gain(prior, r):
    """(K, error, kept): prior / (prior + r) for a Pair prior, the error from
    the remainder prior - K S; 0 and not kept where that remainder is not
    formed exactly (K S below Dekker's exact range, or S past the split
    limit)."""
    S = prior.plus(Pair(r))
    K = prior.high / S.high
    if not (abs(K * S.high) >= EXACT_PRODUCT_FLOOR and abs(S.high) <= SPLIT_LIMIT):
        return K, 0.0, False
    product, product_error = two_product(K, S.high)
    remainder = ((prior.high - product) - product_error) + (prior.low - K * S.low)
    error = remainder / S.high
    if not math.isfinite(error):
        return K, 0.0, False
    return K, error, True


def about(plain, carried, carried_error):
    """The carried factor's rest beside the double `plain`."""
    return (carried - plain) + carried_error


def complement_about(plain, gain, gain_error):
    """The rest of 1 - gain beside the double `plain`, for a gain past one
    half."""
    return ((1.0 - gain) - plain) - gain_error


def carried_posterior_variance(prior, K, K_error, r):
    """K r as a Pair, or the prior itself for a gain below the normal range."""
    if abs(K) < sys.float_info.min:
        return prior
    return Pair(K, K_error).times(r)


TOLERANCE = 1e-12


def carried_pair(value, error):
    return Carried(value, True, error)


def starts_off_series(x, starts):
    """Whether a start lies more than 2^16 times the series' largest
    magnitude from 0: its plain state is bound to be untrusted, and the run
    carries from the outset."""
    largest = max((abs(v) for v in x), default=0.0)
    return any(abs(s) > 2.0 ** 16 * largest for s in starts)


def within_tolerance(plain, carried, measured, level_in_frame):
    """Whether a plain state lies within 1e-12 of the same recursion carried
    beside it: relative to the state on the level, or to the measurement's
    distance from the level."""
    gap = carried.minus(Carried(plain, False)).high
    return abs(gap) <= TOLERANCE * max(abs(plain + level_in_frame), abs(measured))


# ------------------------------------------------------- scalar update


def scalar_gain(prior, r):
    S = add(prior, r)
    if not math.isfinite(S):
        raise ValueError("the variances are too large to combine")
    return S, div(prior, S)


NEAR_ONE = 1.0 - 2.0 ** -10


def filtered_variance(K, prior, r):
    """(1 - K) prior, or K r for a gain near 1 (the test is not counted)."""
    return mul(K, r) if K > NEAR_ONE else mul(sub(1, K), prior)


def cancels_near_one(gain, innovation, target):
    return gain > NEAR_ONE and abs(innovation) > 16.0 * abs(target)


def posterior_mean(mean, z, v, K, K_error, r, S):
    """Carried states in and out, uncounted: mean + K v, z - (r / S) v where
    that cancels, or the two weighed apart where v passed the float range.
    K_error is the plain gain's rest against the carried one, which a
    carried state takes (a plain one ignores it). A sum rounding past the
    float range is formed at half the scale, then doubled."""
    if not math.isfinite(v.high):
        return mean.times(1.0 - K).plus(z.times(K))
    if cancels_near_one(K, v.high, z.high):
        rest = r / S
        return z.minus(v.times_pair(rest, complement_about(rest, K, K_error)))
    corrected = mean.plus(v.times_pair(K, K_error))
    if math.isfinite(corrected.high):
        return corrected
    return mean.times(0.5).plus(v.times_pair(K, K_error).times(0.5)).times(2.0)


def scalar_correct(mean, z, v, prior, r, S, K, K_error):
    charge(3 if cancels_near_one(K, v.high, z.high) else 2)
    if not math.isfinite(v.high):
        charge(4)
    variance = filtered_variance(K, prior, r)
    return posterior_mean(mean, z, v, K, K_error, r, S), variance


def scalar_update(mean, prior, z, r):
    S, K = scalar_gain(prior, r)
    charge(1)
    guess, measured = Carried(mean, False), Carried(z, False)
    plain, variance = scalar_correct(guess, measured, measured.minus(guess), prior, r, S, K, 0.0)
    # The carried update takes the carried gain; one whose remainder was not
    # formed keeps, past one half, its complement r / S.
    K_carried, K_rest, kept = carried_gain(Pair(prior), r)
    if not kept and K_carried > 0.5:
        K_rest = (1.0 - K_carried) - r / S
    beside = Carried(mean, True)
    carried = posterior_mean(beside, measured, measured.minus(beside), K, about(K, K_carried, K_rest), r, S)
    if not within_tolerance(plain.high, carried, 0.0, 0.0):
        return carried.high, variance, K
    return plain.high, variance, K


def kalman_update(m, p, z, r):
    m = check_finite(m, "the prior mean")
    z = check_finite(z, "the measurement")
    p = check_positive(p, "the prior variance")
    r = check_positive(r, "the measurement variance")
    frame, (p, r) = variances_in_frame([p, r])
    mean, variance, K = scalar_update(m, p, z, r)
    return {"mean": mean, "variance": scaled_back(variance, frame, 1), "gain": K}


def kalman_step(m, p, z, q, r):
    m = check_finite(m, "the previous estimate")
    z = check_finite(z, "the measurement")
    p = check_finite(p, "the previous variance")
    q = check_finite(q, "the process variance")
    r = check_positive(r, "the measurement variance")
    if lt(p, 0) or lt(q, 0) or le(add(p, q), 0):
        raise ValueError("the variances must be non-negative and p + q > 0")
    prior = add(p, q)
    if not math.isfinite(prior):
        raise ValueError("the variances are too large to combine")
    frame, (framed_prior, r) = variances_in_frame([prior, r])
    mean, variance, K = scalar_update(m, framed_prior, z, r)
    return {"mean": mean, "variance": scaled_back(variance, frame, 1), "gain": K, "prior_variance": prior}


# ------------------------------------------------------------ local level


def innovation_log_density(v, S):
    c = -(0.5)
    g = math.log(mul(mul(2, math.pi), S))
    w = div(mul(v, v), S)
    return mul(c, add(g, w))


def log_density_back(v, S, spread, shift):
    """The log-density of a run in a frame or in the variances' own unit, back
    in the series' unit: S = f 2^k there is f 2^(k + shift) in the series'.
    Six counted steps, as the density it stands for."""
    charge(6)
    f, k = math.frexp(S)
    if spread == 0:
        w = v * v / S
    else:
        half = int(spread / 2)
        root = math.ldexp(v, -half)
        w = math.ldexp(root * root / S, 2 * half - spread)
    return -0.5 * (math.log(2.0 * math.pi * f) + (k + shift) * math.log(2)) - 0.5 * w


class CompensatedSum:
    """num/exact_sum.h's CompensatedSum: each addition's rounding error (2Sum)
    added up apart."""

    def __init__(self):
        self.sum, self.error = 0.0, 0.0

    def add(self, x):
        total = self.sum + x
        b_part = total - self.sum
        a_part = total - b_part
        self.error += (self.sum - a_part) + (x - b_part)
        self.sum = total

    def value(self):
        return self.sum + self.error if math.isfinite(self.sum) else self.sum


def filter_run(x, q, r, given, p, frame, carry):
    """One run in the frame: (means as Carried, variances, ll, K, q, frame,
    spread, variance errors), or None where a plain run leaves a mean or the
    log-likelihood further than the tolerance from the carried recursion
    beside it. The carried variances run beside the plain ones whatever the
    run: each gain's rest against the carried gain is what a carried mean
    takes, and each variance's rest what the smoother's carried pass takes."""
    spread = variance_spread_frame([q, r, p], 0)
    q, r, p = (scaled_back(v, spread, -1) for v in (q, r, p))
    m = Carried.on_level_into(given, frame, carry)
    carried = carry or m.low != 0.0
    beside = Carried.on_level_into(given, frame, True)
    level_in_frame = cores.unit_back(frame[0], frame, -1)
    ll_spread = 0.0
    means, variances, variance_errors = [], [], []
    carried_p = Pair(p)
    ll = 0.0
    # A run in a frame or in the variances' unit sums its densities back in
    # the series' unit, compensated.
    scaled = frame[1] != 0 or spread[1] != 0
    scaled_ll = CompensatedSum()
    K = 0.0
    for z in x:
        prior = add(p, q)
        S, K = scalar_gain(prior, r)
        carried_prior = carried_p.plus(Pair(q))
        K_carried, K_rest, _ = carried_gain(carried_prior, r)
        carried_p = carried_posterior_variance(carried_prior, K_carried, K_rest, r)
        K_error = about(K, K_carried, K_rest)
        z = Carried(z, False)
        charge(1)
        v = z.minus(m)
        if scaled:
            scaled_ll.add(log_density_back(v.high, S, spread[1], 2 * frame[1] + spread[1]))
            charge(1)
        else:
            ll = add(ll, innovation_log_density(v.high, S))
        corrected, p = scalar_correct(m, z, v, prior, r, S, K, K_error)
        if not carried:
            ll_spread += abs(v.high) * abs(beside.minus(m).high) / S
            beside = posterior_mean(beside, z, z.minus(beside), K, K_error, r, S)
            if not within_tolerance(corrected.high, beside, z.high, level_in_frame):
                return None
        m = corrected
        means.append(m)
        variances.append(p)
        variance_errors.append((carried_p.high - p) + carried_p.low)
    if scaled:
        ll = scaled_ll.value()
    if not carried and not ll_spread <= TOLERANCE * 0.1 * abs(ll):
        return None
    return means, variances, ll, K, q, frame, spread, variance_errors


def local_level_filter(x, q, r, m0, p0):
    x = check_finite_list(x, "the measurements")
    check_min_length(x, 1, "the measurements")
    q = check_finite(q, "the process variance")
    r = check_positive(r, "the measurement variance")
    m = check_finite(m0, "the initial estimate")
    p = check_finite(p0, "the initial variance")
    if lt(q, 0) or lt(p, 0):
        raise ValueError("the variances must be non-negative")
    given = m
    inputs = [(q, VARIANCE), (r, VARIANCE), (m, MEAN), (p, VARIANCE)]
    frame, framed_x, (q, r, m, p) = kalman_in_frame(x, inputs)
    off_series = starts_off_series(framed_x, [m])
    run = None if off_series else filter_run(framed_x, q, r, given, p, frame, False)
    if run is None:
        frame, framed_x, (q, r, m, p) = without_level(frame, x, framed_x, inputs, (q, r, m, p))
        run = filter_run(framed_x, q, r, given, p, frame, True)
    return run + (framed_x,)


def without_level(frame, x, framed_x, inputs, framed_inputs):
    """As kalman_frame.cpp: a carried run in the series' unit alone, off its
    level, where every input moves in exactly and no value falls below the
    normal range; else the frame given."""
    level, e = frame
    if level == 0.0:
        return frame, framed_x, framed_inputs
    unit = (0.0, e)
    moved = inputs_in_frame(inputs, unit) if unit != IDENTITY else [v for v, _ in inputs]
    smallest_kept = math.ldexp(sys.float_info.min, e)
    if moved is None or (e > 0 and any(v != 0.0 and abs(v) < smallest_kept for v in x)):
        return frame, framed_x, framed_inputs
    return unit, cores.in_frame(x, unit), moved


def kalman_filter_local_level(x, q, r, m0, p0):
    means, variances, ll, K, _, frame, spread, _, _ = local_level_filter(x, q, r, m0, p0)
    return in_double_range({"estimate": means[-1].on_level_back(frame),
                            "variance": variance_back(variances[-1], frame, spread), "gain": K,
                            "estimates": [m.on_level_back(frame) for m in means],
                            "log_likelihood": round12(ll)},
                           too_large("the measurements, the initial estimate and the variances"))


def smoothed_mean(m, C, C_error, x_next, q, predicted):
    """m + C (x_next - m), x_next - (q / predicted) (x_next - m) where that
    cancels, or the two weighed apart where the gap passed the float range;
    C_error is the plain gain's rest against the carried one, which a
    carried state takes."""
    gap = x_next.minus(m)
    if not math.isfinite(gap.high):
        return m.times(1.0 - C).plus(x_next.times(C))
    if cancels_near_one(C, gap.high, x_next.high):
        rest = q / predicted
        return x_next.minus(gap.times_pair(rest, complement_about(rest, C, C_error)))
    return m.plus(gap.times_pair(C, C_error))


def smoothed_run(m, P, P_errors, q, frame, x, carry):
    """The backward pass over the filtered means m and variances P (P_errors
    their rests against the carried variances, taken where the filter
    carried): (smoothed means as Carried, smoothed variances), or None where
    a plain pass leaves a mean further than the tolerance from the carried
    pass beside it. A carried pass takes each gain from the filter's
    variances as carried."""
    n = len(m)
    filter_carried = any(v.carry for v in m)
    carried = carry or filter_carried
    filtered = [carried_pair(v.high, v.low) if carried else v for v in m]
    level_in_frame = cores.unit_back(frame[0], frame, -1)
    xs = filtered[:]
    ps = P[:]
    beside = carried_pair(m[n - 1].high, 0.0)
    for t in range(n - 2, -1, -1):
        predicted = add(P[t], q)
        positive = lt(0, predicted)
        C = div(P[t], predicted) if positive else 0.0
        charge(3)
        C_error = 0.0
        if positive:
            C_carried, C_rest, _ = carried_gain(Pair(P[t], P_errors[t] if filter_carried else 0.0), q)
            C_error = about(C, C_carried, C_rest)
        xs[t] = smoothed_mean(filtered[t], C, C_error, xs[t + 1], q, predicted)
        if not carried:
            beside = smoothed_mean(carried_pair(m[t].high, 0.0), C, C_error, beside, q, predicted)
            if not within_tolerance(xs[t].high, beside, x[t], level_in_frame):
                return None
        ps[t] = add(P[t], mul(mul(C, C), sub(ps[t + 1], predicted)))
    return xs, ps


def rts_smoother_local_level(x, q, r, m0, p0):
    m, P, _, _, q, frame, spread, P_errors, framed_x = local_level_filter(x, q, r, m0, p0)
    smoothed = smoothed_run(m, P, P_errors, q, frame, framed_x, False)
    if smoothed is None:
        smoothed = smoothed_run(m, P, P_errors, q, frame, framed_x, True)
    xs, ps = smoothed
    return {"smoothed": [v.on_level_back(frame) for v in xs], "first": xs[0].on_level_back(frame),
            "first_variance": variance_back(ps[0], frame, spread)}


# The steady states in closed form, as wide_real.h evaluates them: the
# given doubles exactly (decimal.Decimal converts a float exactly) and every
# step at 800 digits, beyond wide_real.h's 256 bits; float() rounds each
# output once to the nearest double (inf past the float range).
WIDE = decimal.Context(prec=800, Emin=-999999, Emax=999999)


def local_level_fixed_point(q, r):
    with decimal.localcontext(WIDE):
        q, r = decimal.Decimal(q), decimal.Decimal(r)
        prior = (q + (q * q + 4 * q * r).sqrt()) / 2
        S = prior + r
        return float(prior / S), float(prior), float(prior * r / S)


def agrees_with_fixed_point(computed, fixed):
    """As agrees_with_fixed_point (trust_limits.h)."""
    return all(abs(a - b) <= 1e-12 * abs(b) for a, b in zip(computed, fixed))


def root_in_doubles(q, r):
    frame, (q, r) = variances_in_frame([q, r])
    d = add(mul(q, q), mul(mul(4, q), r))
    prior = div(add(q, math.sqrt(d)), 2)
    K = div(prior, add(prior, r))
    return K, scaled_back(prior, frame, 1), scaled_back(filtered_variance(K, prior, r), frame, 1)


def kalman_steady_state_gain(q, r):
    q = check_positive(q, "the process variance")
    r = check_positive(r, "the measurement variance")
    in_doubles = root_in_doubles(q, r)
    wide = local_level_fixed_point(q, r)
    steady = in_doubles if agrees_with_fixed_point(in_doubles, wide) else wide
    if not math.isfinite(steady[1]):
        raise ValueError(too_large("the variances"))
    return dict(zip(("gain", "prior_variance", "posterior_variance"), steady))


# ------------------------------------------------------ constant velocity


def cv_model_matrices(dt, q):
    F = [[1.0, dt], [0.0, 1.0]]
    Q = [[div(mul(q, dt ** 4), 4), div(mul(q, dt ** 3), 2)],
         [div(mul(q, dt ** 3), 2), mul(q, dt ** 2)]]
    return F, Q


def cv_noise(dt, q):
    """As constant_velocity_model.cpp: the noise terms and their powers of
    two, apart where the runtime's terms would leave the normal range."""
    try:
        Q = cv_model_matrices(dt, q)[1]
        plain = [Q[0][0], Q[0][1], Q[1][1]]
        if all(math.isfinite(v) and (q == 0.0 or abs(v) >= sys.float_info.min) for v in plain):
            return plain, [0, 0, 0]
    except OverflowError:
        pass
    a, i = math.frexp(q)
    b, j = math.frexp(dt)
    return [a * math.pow(b, 4.0) / 4.0, a * math.pow(b, 3.0) / 2.0, a * (b * b)], [i + 4 * j, i + 3 * j, i + 2 * j]


def conditional_after_predict(c, p11, p12, p22, a, c22, Q):
    """The conditional velocity variance of the predicted covariance (a and
    c22 its new [0][0] and [1][1]) from that of the covariance it was
    predicted from."""
    if a == 0.0:
        return c22

    def weighted_share(weight, part):
        share = div(part, a)
        if abs(share) >= sys.float_info.min or part == 0.0:
            return mul(weight, share)
        return mul(div(weight, a), part)
    from_position = weighted_share(add(c, Q[1][1]), p11)
    from_velocity = weighted_share(Q[0][0], p22)
    from_cross = weighted_share(mul(2, Q[0][1]), p12)
    return add(add(from_position, from_velocity), from_cross)


def cv_predict(P, c, F, Q):
    p11, p12, p22 = P[0][0], P[0][1], P[1][1]
    dt = F[0][1]
    a = add(add(add(p11, mul(mul(2, dt), p12)), mul(mul(dt, dt), p22)), Q[0][0])
    b = add(add(p12, mul(dt, p22)), Q[0][1])
    c22 = add(p22, Q[1][1])
    return [[a, b], [b, c22]], conditional_after_predict(c, p11, p12, p22, a, c22, Q)


def cv_update(P, c, r):
    """(updated covariance, its c, (k1, k2), S); the tests of a gain or a
    variance near the cancellation are not counted."""
    S = add(P[0][0], r)
    k1 = div(P[0][0], S)
    k2 = div(P[0][1], S)
    u11 = filtered_variance(k1, P[0][0], r)
    u12 = mul(k2, r) if k1 > NEAR_ONE else mul(sub(1, k1), P[0][1])
    u21 = mul(k2, r) if k1 > NEAR_ONE else mul(sub(1, k1), P[0][1])
    taken = mul(k2, P[0][1])
    if taken > NEAR_ONE * P[1][1] and P[0][0] != 0.0:
        u22 = add(c, mul(div(P[0][1], P[0][0]), u12))
    else:
        u22 = sub(P[1][1], taken)
    return [[u11, u12], [u21, u22]], c, (k1, k2), S


def cv_corrected(state, z, dt, gains, rests=(0.0, 0.0, 0.0, 0.0)):
    """As cv_corrected (constant_velocity_model.h), uncounted: the complement forms where
    a gain near 1 would cancel; the state, p + v dt, y, z - p where the
    velocity took its complement, and the two forms taken."""
    position, velocity = state
    k1, k2, kept_position, kept_velocity = gains
    measured = Carried(z, False)
    predicted = position.plus(velocity.times(dt))
    y = measured.minus(predicted)
    position_complement = cancels_near_one(k1, y.high, z)
    if position_complement:
        new_position = measured.minus(y.times_pair(kept_position, rests[2]))
    else:
        new_position = predicted.plus(y.times_pair(k1, rests[0]))
    if not math.isnan(kept_velocity) and k2 * dt > NEAR_ONE:
        start = measured.minus(position)
        toward = start.times_pair(k2, rests[1])
        if cancels_near_one(k2 * dt, velocity.high, toward.high):
            new_velocity = velocity.times_pair(kept_velocity, rests[3]).plus(toward)
            return (new_position, new_velocity), (predicted.high, y.high, start.high, position_complement, True)
    new_velocity = velocity.plus(y.times_pair(k2, rests[1]))
    return (new_position, new_velocity), (predicted.high, y.high, 0.0, position_complement, False)


# ------------------------------------------- constant-velocity bound
# As constant_velocity_carried.cpp and constant_velocity_bound.h
# (uncounted): the covariance recursion in pairs beside the plain one, with
# bounds on its distance from the exact recursion, and the running bounds
# on each run's state that decide which run answers.

ROUNDING = 2.0 ** -52
SUBNORMAL = 5e-324
PAIR_ROUNDING = 2.0 ** -100
PAIR_UNDERFLOW = 2.0 ** -1060
PAIR_NORMAL = 2.0 ** -969
LARGEST_COVARIANCE_ERROR = 2.0 ** -30
BOUND_ROOM = 1.0 + 2.0 ** -20
SETTLED_MOVE = 2.0 ** -95


def carried_cv_noise(q, dt, entries, exponents, framed):
    a, i = math.frexp(q)
    b, j = math.frexp(dt)
    b2 = Pair(b).times(b)
    fractions = [b2.times_pair(b2).times(a).times(0.25), b2.times(b).times(a).times(0.5), b2.times(a)]
    powers = [i + 4 * j, i + 3 * j, i + 2 * j]
    carried = [Pair(0.0), Pair(0.0), Pair(0.0)]
    for k in range(3):
        if entries[k] != 0.0:
            shift = powers[k] - exponents[k] + (math.frexp(framed[k])[1] - math.frexp(entries[k])[1])
            carried[k] = Pair(math.ldexp(fractions[k].high, shift), math.ldexp(fractions[k].low, shift))
    return carried


def absolute_floor(v, source):
    return 4.0 * PAIR_UNDERFLOW if source.high != 0.0 and abs(v.high) < PAIR_NORMAL else 0.0


def relative_floor(v, source):
    floor = absolute_floor(v, source)
    if floor == 0.0:
        return 0.0
    return math.inf if v.high == 0.0 else floor / abs(v.high)


def relative_move(after, before):
    gap = abs(after.minus(before).high)
    if gap == 0.0:
        return 0.0
    return math.inf if after.high == 0.0 else gap / abs(after.high)


def coupling(p11, p12, g):
    if p12 == 0.0:
        return 0.0
    if not (p11 > 0.0 and g > 0.0):
        return math.inf
    return p12 / (math.sqrt(p11) * math.sqrt(g))


def nan_to_inf(v):
    return math.inf if math.isnan(v) else v


def matrix_error(d11, d12, dg, kappa):
    cross = 0.0 if kappa == 0.0 else kappa * (d11 + d12)
    return nan_to_inf((max(d11, dg) + cross * (1.0 + cross)) * BOUND_ROOM)


def compose(a, b):
    return nan_to_inf((a + b + a * b) * (1.0 + 4.0 * ROUNDING))


def entry_errors(e, kappa):
    square = kappa * kappa
    off = math.inf if square == 0.0 else nan_to_inf(e * math.sqrt(1.0 + 1.0 / square))
    return [e, off, e]


def least(a, b):
    return [min(x, y) for x, y in zip(a, b)]


class CarriedCvCovariance:
    def __init__(self, variance, dt, r, noise):
        self.p11, self.p12, self.g = Pair(variance), Pair(0.0), Pair(variance)
        self.dt, self.dt2, self.r = dt, Pair(dt).times(dt), Pair(r)
        self.q11, self.q12, self.q22 = noise
        self.digits_kept = True
        self.bounded = all(v <= SPLIT_LIMIT for v in (variance, noise[0].high, noise[1].high, noise[2].high))
        self.settled = False
        self.error, self.entries = 0.0, [0.0, 0.0, 0.0]
        self.predict_rounding = self.update_rounding = self.settled_move = 0.0
        self.k1 = self.k2 = 0.0
        self.cross_ratio = math.inf
        self.gains = [Pair(0.0), Pair(0.0), Pair(0.0)]
        self.gain_errors = [0.0, 0.0, 0.0]
        self.gain_floors = [0.0, 0.0, 0.0]

    def bound_gains(self, da, db):
        if not self.bounded or not (max(da, db) <= LARGEST_COVARIANCE_ERROR):
            self.gain_errors = [math.inf, math.inf, math.inf]
            return
        local = 2.0 * PAIR_ROUNDING
        spread = self.k1 * (1.0 - self.k1) * da
        self.gain_errors = [(spread + local * self.k1) * BOUND_ROOM + self.gain_floors[0],
                            (abs(self.k2) * (db + self.k1 * da + local)) * BOUND_ROOM + self.gain_floors[1],
                            (spread + local * (1.0 - self.k1)) * BOUND_ROOM + self.gain_floors[2]]

    def noting_loss(self, v, source):
        size = abs(v.high)
        if not math.isfinite(size) or (source.high != 0.0 and size < PAIR_NORMAL):
            self.digits_kept = False
        self.bounded = self.bounded and math.isfinite(size) and size <= SPLIT_LIMIT
        return v

    def step(self):
        if self.settled:
            predicted = compose(self.error, self.settled_move + self.predict_rounding)
            self.error = compose(self.error, self.settled_move + self.predict_rounding + self.update_rounding)
            self.entries = [math.inf, math.inf, math.inf]
            self.bound_gains(predicted, 0.0 if predicted == 0.0 else predicted * self.cross_ratio)
            return
        one = Pair(1.0)
        e = self.entries
        dt_ratio = e[0] + e[1]
        t = Pair(0.0) if self.p11.high == 0.0 else self.p12.over(self.p11)
        w = t.times(self.dt)
        u = w.plus(one)
        h = w.times(0.5).plus(one)
        a = self.p11.times_pair(u).times_pair(u).plus(self.dt2.times_pair(self.g)).plus(self.q11)
        b = self.p12.times_pair(u).plus(self.g.times(self.dt)).plus(self.q12)
        self.bounded = self.bounded and a.high <= SPLIT_LIMIT and b.high <= SPLIT_LIMIT
        g = self.g.plus(self.q22)
        g_floor = 0.0
        if a.high != 0.0:
            def share(x, y):
                return x.over(a).times_pair(y) if x.high >= y.high else y.over(a).times_pair(x)
            spread_position = self.p11.times_pair(h).times_pair(h)
            spread_velocity = self.dt2.times_pair(self.g).times(0.25)
            g = self.noting_loss(share(self.g, self.p11).plus(share(self.q22, spread_position))
                                 .plus(share(self.q22, spread_velocity)), self.g)
            g_floor = relative_floor(g, self.g)
        da = max(e[0] + 2.0 * dt_ratio, e[2], 0.0) + 12.0 * PAIR_ROUNDING
        db = max(e[1] + dt_ratio, e[2]) + 8.0 * PAIR_ROUNDING
        dg = max(e[2] + e[0], e[0] + 2.0 * dt_ratio, e[2]) + da + 16.0 * PAIR_ROUNDING + g_floor
        kappa_predicted = coupling(a.high, b.high, g.high)
        self.predict_rounding = matrix_error(12.0 * PAIR_ROUNDING, 8.0 * PAIR_ROUNDING,
                                             28.0 * PAIR_ROUNDING + g_floor, kappa_predicted)
        predicted = min(compose(self.error, self.predict_rounding), matrix_error(da, db, dg, kappa_predicted))
        prediction = least([da, db, dg], entry_errors(predicted, kappa_predicted))
        S = a.plus(self.r)
        self.bounded = self.bounded and S.high <= SPLIT_LIMIT
        k1 = self.noting_loss(a.over(S), a)
        keep = self.noting_loss(self.r.over(S), self.r)
        by_gain = k1.high >= keep.high
        p11 = self.noting_loss(k1.times_pair(self.r) if by_gain else a.times_pair(keep), a)
        k2 = b.over(S)
        p12 = self.noting_loss(self.noting_loss(k2, b).times_pair(self.r) if by_gain else b.times_pair(keep), b)
        self.gain_floors = [absolute_floor(k1, a), absolute_floor(k2, b), absolute_floor(keep, self.r)]
        p11_floor, p12_floor = relative_floor(p11, a), relative_floor(p12, b)
        move = matrix_error(relative_move(p11, self.p11), relative_move(p12, self.p12), relative_move(g, self.g),
                            coupling(p11.high, p12.high, g.high))
        self.settled, self.settled_move = move <= SETTLED_MOVE, move
        self.p11, self.p12, self.g = p11, p12, g
        self.gains = [k1, k2, keep]
        self.k1, self.k2 = min(k1.high, 1.0), k2.high
        c = g.high if a.high == 0.0 else g.high + b.high * (b.high / a.high)
        self.cross_ratio = math.inf if b.high == 0.0 else math.sqrt(a.high) * math.sqrt(c) / b.high * BOUND_ROOM
        self.bound_gains(prediction[0], prediction[1])
        kappa = coupling(p11.high, p12.high, g.high)
        self.update_rounding = matrix_error(4.0 * PAIR_ROUNDING + p11_floor, 4.0 * PAIR_ROUNDING + p12_floor, 0.0, kappa)
        updated = [(1.0 - self.k1) * prediction[0] + 4.0 * PAIR_ROUNDING + p11_floor,
                   prediction[1] + self.k1 * prediction[0] + 4.0 * PAIR_ROUNDING + p12_floor, prediction[2]]
        self.error = min(compose(predicted, self.update_rounding), matrix_error(*updated, kappa))
        self.entries = least(updated, entry_errors(self.error, kappa))
        if not self.bounded:
            self.error = math.inf

    def p22(self):
        return self.g if self.p11.high == 0.0 else self.g.plus(self.p12.times_pair(self.p12.over(self.p11)))

    def rounded(self):
        return [self.p11.high, self.p12.high, self.p22().high, self.g.high]

    def errors(self, answered):
        if not self.bounded:
            return [math.inf] * 3
        p22 = self.p22()
        off = math.sqrt(self.p11.high) * math.sqrt(p22.high)
        p22_error = min(self.error, max(self.entries[2], 2.0 * self.entries[1] + self.entries[0]))

        def gap(v, carried, bound):
            return nan_to_inf((abs((v - carried.high) - carried.low) + bound) * BOUND_ROOM)
        return [gap(answered[0], self.p11, min(self.error, self.entries[0]) * self.p11.high),
                gap(answered[1], self.p12, min(nan_to_inf(self.error * off), nan_to_inf(self.entries[1] * self.p12.high))),
                gap(answered[2], p22, (p22_error + 4.0 * PAIR_ROUNDING) * p22.high)]


def factor_of(p11, p12, g):
    return math.sqrt(p11), 0.0 if p11 == 0.0 else p12 / p11, math.sqrt(g)


def carried_step(carried, dt):
    """As CvCovarianceCheck::step for the carried run: the pair gains k1,
    k2, r / S and 1 - k2 dt, their bounds, their doubles' bounds, and the
    factor of the covariance after the step."""
    carried.step()
    K1, K2, KEEP = carried.gains
    e1, e2, ekeep = carried.gain_errors
    kept = Pair(1.0).minus(K2.times(dt))
    kept_error = dt * e2 + 2.0 * PAIR_ROUNDING * (1.0 + abs(K2.high * dt)) + PAIR_UNDERFLOW
    pairs = (K1, K2, KEEP, kept)
    pair_errors = [e1, e2, ekeep, kept_error]
    as_double = [(b + abs(g.low)) * (1.0 + 2.0 * ROUNDING) for b, g in zip(pair_errors, pairs)]
    p11, p12, _, g = carried.rounded()
    return pairs, pair_errors, as_double, factor_of(p11, p12, g)


def length(a, b):
    """As constant_velocity_bound.h: sqrt(a^2 + b^2) by the larger and the
    ratio of the smaller to it."""
    large = max(abs(a), abs(b))
    if 2.0 ** -500 <= large <= 2.0 ** 500:
        return math.sqrt(a * a + b * b)
    if large == 0.0 or not math.isfinite(large):
        return large
    ratio = min(abs(a), abs(b)) / large
    return large * math.sqrt(1.0 + ratio * ratio)


def rounded_up(bound, operations):
    return nan_to_inf(bound * (1.0 + operations * ROUNDING))


def singular(f):
    return not (f[0] > 0.0 and f[2] > 0.0)


class StepMap:
    def __init__(self, before, pairs, doubles_errors, after, dt):
        self.after, self.dt = after, dt
        k1, k2 = pairs[0].high, pairs[1].high
        dk1, dk2 = doubles_errors[0], doubles_errors[1]
        keep = 1.0 - k1
        kept_velocity = 1.0 - k2 * dt
        self.keep = rounded_up(keep * (1.0 + ROUNDING) + dk1, 2)
        self.k2 = rounded_up(abs(k2) + dk2, 1)
        self.kept_velocity = rounded_up(abs(kept_velocity) + 2.0 * ROUNDING * (1.0 + abs(k2 * dt)) + dt * dk2, 4)
        if singular(before) or singular(after):
            self.factor = math.inf
            return
        s1, t, s2 = before
        S1, T, S2 = after
        travel = 1.0 + dt * t
        B11 = s1 * keep * travel
        B12 = keep * dt * s2
        B21 = s1 * (t - k2 * travel)
        B22 = kept_velocity * s2
        size21 = s1 * (abs(t) + abs(k2) * (1.0 + dt * abs(t)))
        size22 = (1.0 + abs(k2) * dt) * s2
        A11 = B11 / S1
        A12 = B12 / S1
        A21 = (B21 - T * B11) / S2
        A22 = (B22 - T * B12) / S2
        size = abs(A11) + abs(A12) + (size21 + abs(T) * abs(B11)) / S2 + (size22 + abs(T) * abs(B12)) / S2
        largest = rounded_up((length(A11 + A22, A12 - A21) + length(A11 - A22, A12 + A21)) / 2.0, 14)
        moved = length(dk1 / S1, (dk2 + abs(T) * dk1) / S2) * length(s1 * travel, dt * s2)
        self.factor = rounded_up(largest + 10.0 * ROUNDING * size + rounded_up(moved, 14), 3)

    def norm(self, position, velocity):
        if position == 0.0 and velocity == 0.0:
            return 0.0
        if singular(self.after):
            return math.inf
        S1, T, S2 = self.after
        return rounded_up(length(position / S1, (velocity + abs(T) * position) / S2), 10)

    def entries(self, rho):
        if rho == 0.0:
            return [0.0, 0.0]
        S1, T, S2 = self.after
        return [rounded_up(rho * S1, 1), rounded_up(rho * length(T * S1, S2), 8)]


class StateBound:
    """CvStateBound for a carried run."""

    def __init__(self):
        self.rho, self.box = 0.0, [0.0, 0.0]

    @staticmethod
    def sum_rounding(a, b, result):
        return PAIR_ROUNDING * (abs(a) + abs(b)) + PAIR_UNDERFLOW

    @staticmethod
    def product_rounding(k, x):
        exact_error = abs(k) <= SPLIT_LIMIT and abs(x) <= SPLIT_LIMIT
        return (PAIR_ROUNDING if exact_error else ROUNDING) * abs(k * x) + PAIR_UNDERFLOW

    def step(self, m, z, p, v, corrected, gains, errors):
        new_position, new_velocity, predicted, y, toward, position_complement, velocity_complement = corrected
        k1, k2, kept_position, kept_velocity = gains
        dt = m.dt
        predicted_rounding = self.product_rounding(v, dt) + self.sum_rounding(p, v * dt, predicted)
        innovation_rounding = self.sum_rounding(z, predicted, y)
        innovation_size = abs(y) + innovation_rounding
        if position_complement:
            position = (self.product_rounding(kept_position, y) + self.sum_rounding(z, kept_position * y, new_position)
                        + kept_position * innovation_rounding + errors[2] * innovation_size)
        else:
            position = (self.product_rounding(k1, y) + self.sum_rounding(predicted, k1 * y, new_position)
                        + k1 * innovation_rounding + errors[0] * innovation_size)
        position += m.keep * predicted_rounding
        size2 = abs(k2)
        if velocity_complement:
            toward_rounding = self.sum_rounding(z, p, toward)
            velocity = (self.product_rounding(kept_velocity, v) + self.product_rounding(size2, toward)
                        + self.sum_rounding(kept_velocity * v, k2 * toward, new_velocity) + size2 * toward_rounding
                        + errors[3] * abs(v) + errors[1] * (abs(toward) + toward_rounding))
        else:
            velocity = (self.product_rounding(size2, y) + self.sum_rounding(v, k2 * y, new_velocity)
                        + size2 * innovation_rounding + errors[1] * innovation_size + m.k2 * predicted_rounding)
        position = rounded_up(position, 8)
        velocity = rounded_up(velocity, 10)
        box = [rounded_up(m.keep * (self.box[0] + dt * self.box[1]) + position, 4),
               rounded_up(m.k2 * self.box[0] + m.kept_velocity * self.box[1] + velocity, 4)]
        carried = 0.0 if self.rho == 0.0 else nan_to_inf(m.factor * self.rho)
        self.rho = min(rounded_up(carried + m.norm(position, velocity), 2), m.norm(box[0], box[1]))
        within = m.entries(self.rho)
        self.box = [min(box[0], within[0]), min(box[1], within[1])]


def decides_on_level(state, error, frame):
    if not math.isfinite(error):
        return False
    margin = Carried(error * (1.0 + 2.0 ** -20) + 2.0 ** -90 * abs(state.high), True)
    return state.minus(margin).on_level_back(frame) == state.plus(margin).on_level_back(frame)


def decides_moved(state, error, frame):
    if not math.isfinite(error):
        return False
    margin = Carried(error * (1.0 + 2.0 ** -20) + 2.0 ** -90 * abs(state.high), True)
    return scaled_back(state.minus(margin).high, frame, 1) == scaled_back(state.plus(margin).high, frame, 1)


def decides_variance(v, error, exponent):
    if not math.isfinite(error):
        return False
    margin = error * (1.0 + 2.0 ** -20)
    back = math.ldexp(v, exponent)
    if back != 0.0 and abs(back) >= sys.float_info.min and math.isfinite(back) and math.ldexp(back, -exponent) == v:
        return 2.0 * margin < min(v - math.nextafter(v, -math.inf), math.nextafter(v, math.inf) - v)
    reach = margin + abs(math.nextafter(v, math.inf) - v)
    return math.ldexp(v - reach, exponent) == math.ldexp(v + reach, exponent)


def leaves_normal_range(P, c, S):
    """As constant_velocity.cpp: S or an entry past the float range, an entry
    below the normal range, or gone to 0 beside one that is not (c, 0 for a
    covariance of rank one, only below)."""
    entries = [P[0][0], P[0][1], P[1][1]]
    if not all(math.isfinite(v) for v in entries + [c, S]):
        return True
    subnormal = [v for v in entries + [c] if v != 0.0 and abs(v) < sys.float_info.min]
    zeros = [v for v in entries if v == 0.0]
    return bool(subnormal) or 0 < len(zeros) < len(entries)


def below_range_matters(n, dt, largest):
    """As constant_velocity.cpp: whether errors at the floor of the float
    range may move an output past the tolerance."""
    return largest > 0.0 and n * max(dt, 1.0) * 2.0 ** -1070 > 0.1 * TOLERANCE * largest


def kalman_filter_constant_velocity(x, dt, q, r, p0, v0, var0):
    x = check_finite_list(x, "the measured positions")
    dt = check_positive(dt, "the time step")
    q = check_finite(q, "the acceleration variance")
    r = check_positive(r, "the measurement variance")
    var0 = check_finite(var0, "the initial variance")
    if lt(q, 0) or lt(var0, 0):
        raise ValueError("the variances must be non-negative")
    noise, noise_exponents = cv_noise(dt, q)
    q11, q12, q22 = noise
    F = [[1.0, dt], [0.0, 1.0]]
    p0 = check_finite(p0, "the initial position")
    v0 = check_finite(v0, "the initial velocity")
    given = p0
    given_x, given_dt, given_q, given_r, given_v0, given_var0 = x, dt, q, r, v0, var0
    frame, x, (r, p0, v0, var0, q11, q12, q22) = kalman_in_frame(
        x, [(r, VARIANCE), (p0, MEAN), (v0, UNIT), (var0, VARIANCE), (q11, VARIANCE), (q12, VARIANCE),
            (q22, VARIANCE)])
    growth = 2 * (math.frexp(dt)[1] - 1 + 2) if dt > 1.0 else 2
    exponents = [0, 0] + noise_exponents
    spread = variance_spread_frame([r, var0, q11, q12, q22], growth, exponents)
    r, var0, q11, q12, q22 = (variance_into_spread(v, e, spread)
                              for v, e in zip((r, var0, q11, q12, q22), exponents))
    Q = [[q11, q12], [q12, q22]]
    carried = (Carried.on_level_into(given, frame, True), Carried(v0, True))
    carried_bound = StateBound()
    covariance = CarriedCvCovariance(var0, dt, r, carried_cv_noise(given_q, dt, noise, noise_exponents,
                                                                  [q11, q12, q22]))
    factor = factor_of(var0, 0.0, var0)
    P, c = [[var0, 0.0], [0.0, var0]], var0
    range_left = False
    for z in x:
        charge(7)
        P, c = cv_predict(P, c, F, Q)
        P, c, _gains, S = cv_update(P, c, r)
        range_left = range_left or leaves_normal_range(P, c, S)
        pairs, pair_errors, as_double, after = carried_step(covariance, dt)
        step_map = StepMap(factor, pairs, as_double, after, dt)
        factor = after
        carried_gains = tuple(g.high for g in pairs)
        state, taken = cv_corrected(carried, z, dt, carried_gains, tuple(g.low for g in pairs))
        carried_bound.step(step_map, z, carried[0].high, carried[1].high, (state[0].high, state[1].high) + taken,
                           carried_gains, pair_errors)
        carried = state
    carried_covariance = covariance.rounded()[:3]
    errors = covariance.errors(carried_covariance)
    exponent = spread[1] + 2 * frame[1]
    decides = (decides_on_level(carried[0], carried_bound.box[0], frame)
               and decides_moved(carried[1], carried_bound.box[1], frame)
               and all(decides_variance(v, e, exponent) for v, e in zip(carried_covariance, errors)))
    if (not decides or range_left
            or below_range_matters(len(x), dt, max((abs(v) for v in x), default=0.0))):
        # The multiprecision run, rounded once: the exact recursion's nearest
        # doubles (the plain state answers only a series longer than it could
        # take).
        charge(7 * len(x))
        exact = exact_constant_velocity(given_x, given_dt, given_q, given_r, given, given_v0, given_var0)
        return in_double_range({k: float(v) for k, v in exact.items()},
                               too_large("the positions, the variances and the initial state"))
    position, velocity = carried
    return in_double_range({"position": position.on_level_back(frame),
                            "velocity": scaled_back(velocity.high, frame, 1),
                            "p11": variance_back(carried_covariance[0], frame, spread),
                            "p12": variance_back(carried_covariance[1], frame, spread),
                            "p22": variance_back(carried_covariance[2], frame, spread)},
                           too_large("the positions, the variances and the initial state"))


def cv_fixed_point(dt, q, r):
    with decimal.localcontext(WIDE):
        dt, q, r = decimal.Decimal(dt), decimal.Decimal(q), decimal.Decimal(r)
        lam = dt * dt * (q / r).sqrt()
        s = (lam * (lam + 8)).sqrt()
        u = lam + s
        w = u + 4
        spread = u * (u + 8)
        return float(spread / (w * w)), float(4 * lam / (w * dt)), float(r * spread / 16)


def settled_covariance(F, Q, r):
    P = [[add(Q[0][0], r), Q[0][1]], [Q[0][1], add(Q[1][1], r)]]
    c = add(r, mul(Q[1][1], div(r, P[0][0])))
    recent = []
    for _ in range(1, 10001):
        updated, c, _gains, _S = cv_update(P, c, r)
        P_next, c = cv_predict(updated, c, F, Q)
        d = cores.counted_max([abs(sub(P_next[i][j], P[i][j])) for i in range(2) for j in range(2)])
        tol = mul(1e-15, cores.counted_max([1.0, abs(P_next[0][0])]))
        if le(d, tol):
            return P_next
        # A cycle of rounding among the latest 16 covariances ends it too.
        entries = (P_next[0][0], P_next[0][1], P_next[1][1])
        if entries in recent:
            return P_next
        recent = (recent + [entries])[-16:]
        P = P_next
    return None


def model_in_range(dt, q):
    """(F, Q), or None where the powers of dt, or q times them, leave the float range."""
    try:
        F, Q = cv_model_matrices(dt, q)
    except OverflowError:
        return None
    return (F, Q) if all(math.isfinite(v) for v in (Q[0][0], Q[0][1], Q[1][1])) else None


def iterated_steady_state(dt, q, r):
    given, (q_framed, r_framed) = variances_in_frame([q, r])
    model = model_in_range(dt, q_framed)
    if model is None:
        return None
    F, Q = model
    frame, (noise, q11, q12, q22) = variances_in_frame([r_framed, Q[0][0], Q[0][1], Q[1][1]])
    P = settled_covariance(F, [[q11, q12], [q12, q22]], noise)
    if P is None:
        return None
    S = add(P[0][0], noise)
    return div(P[0][0], S), div(P[0][1], S), scaled_back(scaled_back(P[0][0], frame, 1), given, 1)


def kalman_steady_state_constant_velocity(dt, q, r):
    dt = check_positive(dt, "the time step")
    q = check_positive(q, "the acceleration variance")
    r = check_positive(r, "the measurement variance")
    iterated = iterated_steady_state(dt, q, r)
    fixed = cv_fixed_point(dt, q, r)
    steady = iterated if iterated is not None and agrees_with_fixed_point(iterated, fixed) else fixed
    if not math.isfinite(steady[2]):
        down = (math.frexp(q)[1] - 1) + 1074
        r_down = math.ldexp(r, -down)
        rescaled = r_down == 0.0 or math.isfinite(cv_fixed_point(dt, math.ldexp(q, -down), r_down)[2])
        raise ValueError(too_large("the variances" if rescaled else "the time step and the variances"))
    return dict(zip(("k_position", "k_velocity", "prior_p11"), steady))


BODIES = {
    "kalman_update": kalman_update,
    "kalman_step": kalman_step,
    "kalman_filter_local_level": kalman_filter_local_level,
    "rts_smoother_local_level": rts_smoother_local_level,
    "kalman_steady_state_gain": kalman_steady_state_gain,
    "kalman_filter_constant_velocity": kalman_filter_constant_velocity,
    "kalman_steady_state_constant_velocity": kalman_steady_state_constant_velocity,
}

KINDS = {ValueError: "Value", OverflowError: "Overflow"}


case = case_runner(BODIES, KINDS)


# ------------------------------------------------------------------- cases


def worked_cases():
    rows = []
    c = lambda key, *args: rows.append(case(key, *args))  # noqa: E731
    c("kalman_update", 10.0, 4.0, 12.0, 1.0)
    c("kalman_update", -3.5, 0.5, -2.0, 2.5)
    c("kalman_update", 10.0, -4.0, 12.0, 1.0)
    c("kalman_update", 10.0, 0.0, 12.0, 1.0)
    c("kalman_update", 10.0, 4.0, 12.0, 0.0)
    c("kalman_update", True, -4.0, 12.0, 1.0)
    c("kalman_update", 1, 2, 3, 4)
    c("kalman_update", 1.0, 1e308, 2.0, 1e308)
    c("kalman_update", 1.0, 1e308, 2.0, 1.0)
    c("kalman_update", 1.0, 1e-310, 2.0, 3e-310)
    c("kalman_step", 10.0, 4.0, 12.0, 1.0, 2.0)
    c("kalman_step", 0.5, 0.2, 1.4, 0.05, 0.3)
    c("kalman_step", 10.0, 0.0, 12.0, 1.0, 2.0)
    c("kalman_step", 10.0, 4.0, 12.0, 0.0, 2.0)
    c("kalman_step", 10.0, 0.0, 12.0, 0.0, 2.0)
    c("kalman_step", 10.0, -1.0, 12.0, 5.0, 2.0)
    c("kalman_step", 10.0, 5.0, 12.0, -1.0, 2.0)
    c("kalman_step", 10.0, 0.0, 12.0, 0.0, 0.0)
    c("kalman_step", 10.0, "4", 12.0, 1.0, 2.0)
    c("kalman_step", 1.0, 1e308, 2.0, 1e308, 1.0)
    c("kalman_step", 1.0, 5e307, 2.0, 5e307, 1e308)
    ll1 = floats([10.4, 11.1, 10.7, 11.9, 12.3])
    ll2 = [0.2, -0.1, 0.4, 0.3]
    for key in ("kalman_filter_local_level", "rts_smoother_local_level"):
        c(key, ll1, 0.5, 2.0, 10.0, 5.0)
        c(key, ll2, 0.01, 0.25, 0.0, 1.0)
        c(key, [5.0], 0.0, 1.0, 0.0, 0.0)
        c(key, [7.0], 0.5, 2.0, 10.0, 5.0)
        c(key, floats([1, 2, 3]), 0.0, 1.0, 0.0, 0.0)
        c(key, floats([1, 2, 3]), 0.0, 1.0, 0.0, 2.0)
        c(key, floats([1, 2, 3]), 0.5, 1.0, 0.0, 0.0)
        c(key, [], 0.5, 2.0, 10.0, 5.0)
        c(key, [1.0, "2"], 0.5, 2.0, 10.0, 5.0)
        c(key, ll2, -0.1, 0.25, 0.0, 1.0)
        c(key, ll2, 0.01, 0.25, 0.0, -1.0)
        c(key, ll2, -1.0, 0.0, 0.0, 1.0)
        c(key, ll2, -1.0, 0.25, True, 1.0)
        c(key, ll2, 0.01, 0.25, 0.0, False)
        c(key, ll2, False, 0.25, 0.0, 1.0)
        c(key, [1, 2], 1, 2, 3, 4)
        # On a level, in a far unit, in a far unit whose variances do not
        # scale exactly (the unit is dropped), and from a start far from the
        # series.
        c(key, [v + 1e12 for v in ll1], 0.5, 2.0, 10.0 + 1e12, 5.0)
        c(key, [math.ldexp(v, 520) for v in (1.0, 3.0, 2.0, 2.5)], 2.0 ** 1000, 2.0 ** 1000, 2.0 ** 520, 2.0 ** 1000)
        c(key, [math.ldexp(v, -520) for v in (1.0, 3.0, 2.0, 2.5)], 2.0 ** -1000, 2.0 ** -1000, 2.0 ** -520,
          2.0 ** -1000)
        c(key, [1e157, 3e157, 2e157], 1.0, 1.0, 1e157, 1.0)
        c(key, [v + 1e12 for v in ll1], 0.5, 2.0, 0.1, 5.0)
    c("kalman_steady_state_gain", 1.0, 4.0)
    c("kalman_steady_state_gain", 2.0, 4.0)
    c("kalman_steady_state_gain", 0.05, 2.5)
    c("kalman_steady_state_gain", 0.0, 4.0)
    c("kalman_steady_state_gain", 1.0, -1.0)
    c("kalman_steady_state_gain", 0.0, -1.0)
    c("kalman_steady_state_gain", 1, 4)
    c("kalman_steady_state_gain", 1e-200, 1e-200)
    c("kalman_steady_state_gain", 1e200, 3e200)
    c("kalman_steady_state_gain", 1.5e308, 1.5e308)
    cv1 = floats([1.1, 1.9, 3.2, 4.0, 4.8])
    cv = "kalman_filter_constant_velocity"
    c(cv, cv1, 1.0, 0.1, 1.0, 0.0, 1.0, 10.0)
    c(cv, [0.0, 0.6, 0.9, 1.6], 0.5, 0.5, 0.2, 0.0, 0.0, 5.0)
    c(cv, [2.0], 2.0, 0.5, 1.0, 1.0, 0.5, 4.0)
    c(cv, [5.0], 1.0, 0.0, 1.0, 0.0, 0.0, 0.0)
    c(cv, [], 1.0, 0.1, 1.0, 3.0, -2.0, 7.0)
    c(cv, cv1, 1.0, -0.1, 1.0, 0.0, 1.0, 10.0)
    c(cv, cv1, 1.0, 0.1, 1.0, 0.0, 1.0, -1.0)
    c(cv, cv1, 0.0, 0.1, 1.0, 0.0, 1.0, 10.0)
    c(cv, cv1, 1.0, 0.1, 0.0, 0.0, 1.0, 10.0)
    c(cv, cv1, 1.0, -0.1, 1.0, True, 1.0, 10.0)
    c(cv, cv1, 1.0, 0.1, 1.0, True, 1.0, 10.0)
    c(cv, cv1, 1.0, 0.1, 1.0, 0.0, "1", 10.0)
    c(cv, cv1, 1e78, 0.1, 1.0, 0.0, 1.0, 10.0)
    c(cv, [1, 2], 1, 1, 1, 0, 1, 10)
    c(cv, [v + 1e12 for v in cv1], 1.0, 0.1, 1.0, 1e12, 1.0, 10.0)
    c(cv, [math.ldexp(v, 520) for v in (1.0, 3.0, 2.0, 2.5)], 1.0, 2.0 ** 1000, 2.0 ** 1000, 2.0 ** 520, 0.0,
      2.0 ** 1000)
    ss = "kalman_steady_state_constant_velocity"
    c(ss, 1.0, 0.1, 1.0)
    c(ss, 0.5, 2.0, 0.3)
    c(ss, 2.0, 0.1, 1.0)
    c(ss, 1.0, 0.24, 1.0)
    c(ss, 1000.0, 1000.0, 0.000001)
    c(ss, 1.0, 1e-12, 1.0)
    c(ss, 1.0, 0.0, 1.0)
    c(ss, -1.0, 0.1, 1.0)
    c(ss, 1.0, 0.1, 0.0)
    c(ss, 1e78, 0.1, 1.0)
    c(ss, 1, 1, 1)
    c(ss, 0.001, 0.000001, 1000.0)
    # Variances far from 1 settle in their own unit.
    c(ss, 1.0, 1e-200, 1e-200)
    c(ss, 1.0, 1e200, 1e200)
    # Rounding cycles that the change test alone never ends.
    c(ss, 0.4264188688542451, 17.495830667464222, 0.2995619407867092)
    c(ss, 0.45185780771601025, 3253.4168079355145, 7.894257293112374)
    c(ss, 0.2805140669515706, 430.11289508373966, 0.34515631442310607)
    c(ss, 0.05538686550767523, 8234.124414371818, 1.3264220641524402)
    # Settling early or not at all, and q / r or dt beyond the float range:
    # the closed form at each of its three ranges of the tracking index.
    c(ss, 3000.0, 1.0, 1.0)
    c(ss, 1.0, 5e-324, 5e-324)
    c(ss, 1.0, 5e-324, 1e300)
    c(ss, 1.0, 1e300, 1e-300)
    c(ss, 1e-100, 1.0, 1.0)
    c(ss, 1e70, 1e300, 1e-300)
    # Far from the level, the initial state keeps the run off it; a diffuse
    # prior takes the cancellation-free variances.
    far = [-2.945809675e16 + 4.0 * k for k in (0, 3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5)]
    c("kalman_filter_local_level", far, 0.5, 1e20, 10.0, 5.0)
    c("kalman_filter_local_level", [-2.945809675e16], 0.5, 2e300, 10.0, 5.0)
    c("kalman_filter_local_level", far, 0.5, 2.0, 10.0, 1e10)
    c("rts_smoother_local_level", far, 0.5, 2e300, 10.0, 5.0)
    c(cv, far, 1.0, 0.1, 2e300, 10.0, 1.0, 10.0)
    c(cv, far, 1.0, 0.1, 1.0, -2.945809675e16, 1.0, 1e10)
    # A start far off a small series: the plain digits stay within the
    # tolerance yet a last place or two off; the run carries from the outset.
    small = [4.0 * k for k in (0, 3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5)]
    c("kalman_filter_local_level", small, 0.0, 1e-10, 1e16, 1e6)
    c("rts_smoother_local_level", small, 0.0, 1e-10, 1e16, 1e6)
    c(cv, small, 1.0, 1e10, 1.0, -1e16, 1.0, 1e6)
    c("kalman_update", 10.0, 1e10, 12.0, 4.0)
    c("kalman_step", 10.0, 1e14, 12.0, 0.5, 4.0)
    c("kalman_steady_state_gain", 1e17, 4.0)
    c("kalman_steady_state_gain", 1e300, 4.0)
    return rows


def log_uniform(rng, lo, hi):
    return 10.0 ** rng.uniform(math.log10(lo), math.log10(hi))


def level_series(rng, n):
    level = rng.uniform(-50, 50)
    out = []
    for _ in range(n):
        level += rng.gauss(0, 1)
        out.append(level + rng.gauss(0, 2))
    return out


def positions(rng, n, dt):
    pos, vel = rng.uniform(-10, 10), rng.uniform(-3, 3)
    out = []
    for _ in range(n):
        vel += rng.gauss(0, 0.3) * dt
        pos += vel * dt
        out.append(pos + rng.gauss(0, 1))
    return out


def maybe_zero(rng, value):
    return 0.0 if rng.random() < 0.15 else value


def random_inputs(rng):
    """(key, args) of random requests, each key in turn."""
    out = []
    for _ in range(30):
        out.append(("kalman_update", rng.uniform(-100, 100), log_uniform(rng, 1e-3, 1e3),
                    rng.uniform(-100, 100), log_uniform(rng, 1e-3, 1e3)))
        out.append(("kalman_step", rng.uniform(-100, 100), maybe_zero(rng, log_uniform(rng, 1e-3, 1e3)),
                    rng.uniform(-100, 100), log_uniform(rng, 1e-3, 1e3), log_uniform(rng, 1e-3, 1e3)))
        n = rng.randint(1, 40)
        args = (level_series(rng, n), maybe_zero(rng, log_uniform(rng, 1e-3, 10)), log_uniform(rng, 1e-2, 10),
                rng.uniform(-50, 50), maybe_zero(rng, log_uniform(rng, 1e-2, 100)))
        out.append(("kalman_filter_local_level",) + args)
        out.append(("rts_smoother_local_level",) + args)
        out.append(("kalman_steady_state_gain", log_uniform(rng, 0.05, 20), log_uniform(rng, 0.05, 20)))
        dt = log_uniform(rng, 0.05, 5)
        n = rng.randint(0, 30)
        out.append(("kalman_filter_constant_velocity", positions(rng, n, dt), dt,
                    maybe_zero(rng, log_uniform(rng, 1e-3, 10)), log_uniform(rng, 1e-2, 10),
                    rng.uniform(-10, 10), rng.uniform(-3, 3), maybe_zero(rng, log_uniform(rng, 1e-2, 100))))
        # q dt^4 / r of at least 1e-3: see the module's notes on scipy.
        dt, r = log_uniform(rng, 0.05, 5), log_uniform(rng, 1e-2, 10)
        q = log_uniform(rng, 1e-3, 1e3) * r / dt ** 4
        out.append(("kalman_steady_state_constant_velocity", dt, q, r))
    return out


# -------------------------------------------------------- outside references


def numpy_local_level(x, q, r, m0, p0):
    """Filter and RTS smoother of the local-level model, textbook matrix form."""
    F = numpy.eye(1)
    H = numpy.eye(1)
    m = numpy.array([m0])
    P = numpy.array([[p0]])
    ms, Ps, preds = [], [], []
    ll = 0.0
    K = None
    for z in x:
        m = F @ m
        P = F @ P @ F.T + q * numpy.eye(1)
        preds.append(P)
        S = H @ P @ H.T + r
        K = P @ H.T @ numpy.linalg.inv(S)
        v = numpy.array([z]) - H @ m
        ll += -0.5 * (numpy.log(2 * numpy.pi * S[0, 0]) + v[0] ** 2 / S[0, 0])
        m = m + K @ v
        P = (numpy.eye(1) - K @ H) @ P
        ms.append(m)
        Ps.append(P)
    xs, ps = [ms[-1]], [Ps[-1]]
    for t in range(len(x) - 2, -1, -1):
        C = Ps[t] @ F.T @ numpy.linalg.pinv(preds[t + 1])
        xs.insert(0, ms[t] + C @ (xs[0] - F @ ms[t]))
        ps.insert(0, Ps[t] + C @ (ps[0] - preds[t + 1]) @ C.T)
    return {
        "filter": {"estimate": float(ms[-1][0]), "variance": float(Ps[-1][0, 0]), "gain": float(K[0, 0]),
                   "estimates": [float(v[0]) for v in ms], "raw_log_likelihood": float(ll)},
        "smoother": {"smoothed": [float(v[0]) for v in xs], "first": float(xs[0][0]),
                     "first_variance": float(ps[0][0, 0])},
    }


def statsmodels_local_level(x, q, r, m0, p0):
    from statsmodels.tsa.statespace.structural import UnobservedComponents
    # Left to itself it drops the first time point's term from the
    # log-likelihood (it expects a diffuse start); the start here is known.
    model = UnobservedComponents(numpy.array(x), level="llevel", loglikelihood_burn=0)
    # Its first state is the prediction for the first measurement.
    model.ssm.initialize_known(numpy.array([m0]), numpy.array([[p0 + q]]))
    # It otherwise freezes the variance once it changes by less than its
    # tolerance, which moves the later values by up to 1e-10.
    model.ssm.tolerance = 0
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        res = model.smooth(numpy.array([r, q]))
    estimates = [float(v) for v in res.filtered_state[0]]
    return {
        "filter": {"estimate": estimates[-1], "variance": float(res.filtered_state_cov[0, 0, -1]),
                   "estimates": estimates, "raw_log_likelihood": float(res.llf)},
        "smoother": {"smoothed": [float(v) for v in res.smoothed_state[0]],
                     "first": float(res.smoothed_state[0, 0]),
                     "first_variance": float(res.smoothed_state_cov[0, 0, 0])},
    }


def numpy_constant_velocity(x, dt, q, r, p0, v0, var0):
    F = numpy.array([[1.0, dt], [0.0, 1.0]])
    G = numpy.array([[dt * dt / 2], [dt]])
    Q = q * (G @ G.T)
    H = numpy.array([[1.0, 0.0]])
    s = numpy.array([p0, v0])
    P = var0 * numpy.eye(2)
    for z in x:
        s = F @ s
        P = F @ P @ F.T + Q
        S = H @ P @ H.T + r
        K = P @ H.T @ numpy.linalg.inv(S)
        s = s + K @ (numpy.array([z]) - H @ s)
        P = (numpy.eye(2) - K @ H) @ P
    return {"position": float(s[0]), "velocity": float(s[1]), "p11": float(P[0, 0]),
            "p12": float(P[0, 1]), "p22": float(P[1, 1])}


def scipy_steady_local_level(q, r):
    P = scipy.linalg.solve_discrete_are(numpy.eye(1), numpy.eye(1), numpy.array([[q]]), numpy.array([[r]]))[0, 0]
    # r P / (P + r): the filtered variance without the cancellation of 1 - K.
    return {"gain": float(P / (P + r)), "prior_variance": float(P), "posterior_variance": float(r * P / (P + r))}


def scipy_steady_constant_velocity(dt, q, r):
    F = numpy.array([[1.0, dt], [0.0, 1.0]])
    G = numpy.array([[dt * dt / 2], [dt]])
    H = numpy.array([[1.0], [0.0]])
    P = scipy.linalg.solve_discrete_are(F.T, H, q * (G @ G.T), numpy.array([[r]]))
    S = P[0, 0] + r
    return {"k_position": float(P[0, 0] / S), "k_velocity": float(P[0, 1] / S), "prior_p11": float(P[0, 0])}


def reference_rows(key, args):
    if key == "kalman_filter_local_level":
        return [("numpy", numpy_local_level(*args)["filter"]), ("statsmodels", statsmodels_local_level(*args)["filter"])]
    if key == "rts_smoother_local_level":
        return [("numpy", numpy_local_level(*args)["smoother"]),
                ("statsmodels", statsmodels_local_level(*args)["smoother"])]
    if key == "kalman_filter_constant_velocity" and args[0]:
        return [("numpy", numpy_constant_velocity(*args))]
    if key == "kalman_steady_state_gain":
        return [("scipy", scipy_steady_local_level(*args))]
    if key == "kalman_steady_state_constant_velocity":
        return [("scipy", scipy_steady_constant_velocity(*args))]
    return []


def agree(ours, theirs):
    if isinstance(theirs, list):
        scale = max(abs(v) for v in ours + theirs)
        return all(abs(a - b) <= 1e-12 * scale for a, b in zip(ours, theirs)) and len(ours) == len(theirs)
    return abs(ours - theirs) <= 1e-12 * max(abs(ours), abs(theirs))


def references(inputs):
    """Outside answers for the random requests, each checked here first."""
    rows = []
    for key, *args in inputs:
        if key in ("kalman_update", "kalman_step"):
            continue
        for source, expect in reference_rows(key, args):
            cores.STEPS = 0
            ours = BODIES[key](*args)
            if key == "kalman_filter_local_level":
                ours = dict(ours, raw_log_likelihood=local_level_filter(*args)[2])
            for name, value in expect.items():
                assert agree(ours[name], value), (source, key, args, name, ours[name], value)
            rows.append({"source": source, "key": key, "args": list(args), "expect": expect})
    return rows


# ------------------------------------------------------------ exact values
# The same quantities in exact arithmetic on the given doubles: rationals
# (fractions.Fraction) for the filters, and 60 significant digits (decimal)
# where a square root or a logarithm enters. Each is then rounded once to the
# nearest double.

DIGITS = decimal.Context(prec=60)
PI = decimal.Decimal("3.14159265358979323846264338327950288419716939937510582097494")


def dec(v):
    """A Fraction or a float as a 60-digit Decimal."""
    v = Fraction(v)
    return DIGITS.divide(decimal.Decimal(v.numerator), decimal.Decimal(v.denominator))


def log_density(v, S):
    """-0.5 (log(2 pi S) + v^2 / S) for exact v and S, to 60 digits."""
    with decimal.localcontext(DIGITS):
        return -(2 * PI * dec(S)).ln() / 2 - dec(v * v / S) / 2


def exact_update(m, p, z, r):
    m, p, z, r = (Fraction(v) for v in (m, p, z, r))
    K = p / (p + r)
    return m + K * (z - m), p * r / (p + r), K


def exact_local_level(x, q, r, m0, p0):
    """Estimates, variances, the last gain, the log-likelihood (a Decimal)
    and the predicted variances."""
    q, r, m, p = (Fraction(v) for v in (q, r, m0, p0))
    estimates, variances, predicted = [], [], []
    ll = decimal.Decimal(0)
    K = Fraction(0)
    for z in x:
        prior = p + q
        S = prior + r
        K = prior / S
        v = Fraction(z) - m
        ll = DIGITS.add(ll, log_density(v, S))
        m = m + K * v
        p = prior * r / S
        estimates.append(m)
        variances.append(p)
        predicted.append(prior)
    return estimates, variances, K, ll, q


def smoothed_pass(m, P, q):
    """The smoother's backward pass over filtered means m and variances P,
    in whatever exact number type they come (Fraction, or wide Decimal)."""
    xs, ps = m[:], P[:]
    for t in range(len(m) - 2, -1, -1):
        predicted = P[t] + q
        C = P[t] / predicted if predicted > 0 else predicted * 0
        xs[t] = m[t] + C * (xs[t + 1] - m[t])
        ps[t] = P[t] + C * C * (ps[t + 1] - predicted)
    return xs, ps


def exact_smoother(x, q, r, m0, p0):
    m, P, _, _, q = exact_local_level(x, q, r, m0, p0)
    return smoothed_pass(m, P, q)


def exact_constant_velocity(x, dt, q, r, p0, v0, var0):
    dt, q, r = Fraction(dt), Fraction(q), Fraction(r)
    Q = [[q * dt ** 4 / 4, q * dt ** 3 / 2], [q * dt ** 3 / 2, q * dt ** 2]]
    s = [Fraction(p0), Fraction(v0)]
    P = [[Fraction(var0), Fraction(0)], [Fraction(0), Fraction(var0)]]
    for z in x:
        s = [s[0] + dt * s[1], s[1]]
        a = P[0][0] + 2 * dt * P[0][1] + dt * dt * P[1][1] + Q[0][0]
        b = P[0][1] + dt * P[1][1] + Q[0][1]
        c = P[1][1] + Q[1][1]
        S = a + r
        k1, k2 = a / S, b / S
        P = [[a * r / S, b * r / S], [b * r / S, c - b * b / S]]
        y = Fraction(z) - s[0]
        s = [s[0] + k1 * y, s[1] + k2 * y]
    return {"position": s[0], "velocity": s[1], "p11": P[0][0], "p12": P[0][1], "p22": P[1][1]}


def exact_steady_state_gain(q, r):
    with decimal.localcontext(DIGITS):
        q, r = dec(q), dec(r)
        prior = (q + (q * q + 4 * q * r).sqrt()) / 2
        return {"gain": prior / (prior + r), "prior_variance": prior, "posterior_variance": prior * r / (prior + r)}


def exact_steady_state_constant_velocity(dt, q, r):
    """The closed form's fixed point; where lambda lies within 1e-7 ... 1e10
    (60 digits carry the recursion's cancellations, and it contracts fast
    enough) it is checked against the Riccati recursion, run in the same
    digits until it stops moving."""
    with decimal.localcontext(DIGITS):
        dt, q, r = dec(dt), dec(q), dec(r)
        lam = dt * dt * (q / r).sqrt()
        s = (lam * lam + 8 * lam).sqrt()
        u, w = lam + s, lam + s + 4
        closed = {"k_position": u * (u + 8) / (w * w), "k_velocity": 4 * lam / (w * dt),
                  "prior_p11": r * u * (u + 8) / 16}
        if not decimal.Decimal("1e-7") <= lam <= decimal.Decimal("1e10"):
            return closed
        Q = [q * dt ** 4 / 4, q * dt ** 3 / 2, q * dt ** 2]
        P = [Q[0] + r, Q[1], Q[2] + r]
        for _ in range(1000000):
            S = P[0] + r
            a, b, c = P[0] * r / S, P[1] * r / S, P[2] - P[1] * P[1] / S
            following = [a + 2 * dt * b + dt * dt * c + Q[0], b + dt * c + Q[1], c + Q[2]]
            if all(abs(n - o) <= abs(n) * decimal.Decimal("1e-45") for n, o in zip(following, P)):
                break
            P = following
        else:
            return closed
        iterated = {"k_position": P[0] / (P[0] + r), "k_velocity": P[1] / (P[0] + r), "prior_p11": P[0]}
        for name, value in closed.items():
            assert abs(iterated[name] - value) <= abs(value) * decimal.Decimal("1e-30"), (name, iterated[name], value)
    return closed


def nearest(v):
    """The double nearest an exact value (a Fraction or a Decimal), or a list
    of them."""
    if isinstance(v, list):
        return [nearest(item) for item in v]
    return float(v)


FAR_LEVEL = -2.945809675e16
# A level with one outlier (the last value, 1e9 below the others).
OUTLIER_SERIES = [-330000000000.62, -330000000000.04, -330000000000.75, -330000000001.25, -330000000002.81,
                  -330000000000.29, -330000000001.13, -329999999999.3, -329999999998.99, -329999999999.74,
                  -329999999996.2, -331000000001.17]
DIGITS_OF_PI = [0, 3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5]


def on_level(level, step=4.0):
    return [level + step * k for k in DIGITS_OF_PI]


def exact_cases():
    """(key, args, expected outputs) for initial states far from a series'
    level, diffuse priors, and steady states whose recursion cannot settle."""
    rows = []
    ll, sm, cv = "kalman_filter_local_level", "rts_smoother_local_level", "kalman_filter_constant_velocity"

    def filtered(x, q, r, m0, p0):
        estimates, variances, K, loglik, _ = exact_local_level(x, q, r, m0, p0)
        rows.append((ll, [x, q, r, m0, p0], {"estimate": estimates[-1], "variance": variances[-1], "gain": K,
                                             "estimates": estimates, "log_likelihood": round12(float(loglik))}))

    def smoothed(x, q, r, m0, p0):
        xs, ps = exact_smoother(x, q, r, m0, p0)
        rows.append((sm, [x, q, r, m0, p0], {"smoothed": xs, "first": xs[0], "first_variance": ps[0]}))

    # An initial state far from the series' level, at each level.
    for level, step, m0 in ((FAR_LEVEL, 4.0, 10.0), (1e12, 1.0, 0.1), (0.0, 1.0, 10.0)):
        x = on_level(level, step)
        for r in (2e300, 1e20, 1e30, 2.0):
            filtered(x, 0.5, r, m0, 5.0)
        smoothed(x, 0.5, 2e300, m0, 5.0)
        smoothed(x, 0.5, 2.0, m0, 5.0)
        rows.append((cv, [x, 1.0, 0.1, 2e300, m0, 1.0, 10.0],
                     exact_constant_velocity(x, 1.0, 0.1, 2e300, m0, 1.0, 10.0)))
        # One value gives m0 back where the measurement cannot move it.
        filtered([level], 0.5, 2e300, m0, 5.0)
        filtered([level + 1.0], 0.0, 1.0, m0, 0.0)
    # A diffuse prior, at each level.
    for level in (0.0, 1e12, FAR_LEVEL):
        x = on_level(level)
        for p0 in (1e6, 1e10, 1e20):
            filtered(x, 0.5, 2.0, level + 10.0, p0)
        smoothed(x, 0.5, 2.0, level + 10.0, 1e10)
        rows.append((cv, [x, 1.0, 0.1, 1.0, level, 1.0, 1e10],
                     exact_constant_velocity(x, 1.0, 0.1, 1.0, level, 1.0, 1e10)))
    # One outlier on a level, with starts on every side of it and a gain
    # near 0: the plain means stand only where their own error allows.
    for m0 in (0.0, OUTLIER_SERIES[0] - 1.0, -OUTLIER_SERIES[0], 1e15):
        filtered(OUTLIER_SERIES, 1e-17, 1.0, m0, 0.0)
        smoothed(OUTLIER_SERIES, 1e-17, 1.0, m0, 0.0)
    # Gains near 1 over a long time step: the complements of the gains come
    # from the covariance terms.
    for args in (([1000.0, 1000.0], 1e20, 0.0, 1.0, 1000.0, 1e12, 10.0),
                 ([1.0, 1.0, 1.0], 1e77, 0.0, 1e300, 1.0, 1.0, 1e300),
                 ([1.0, 2.0, 3.0], 3000.0, 5e-324, 1.0, 0.0, 0.0, 1e300)):
        rows.append((cv, list(args), exact_constant_velocity(*args)))
    # Corrections that dwarf the answer (a far start, an outlier, a fast
    # start velocity over a long step), where the gains' own rounding decides
    # the double recursion's last digits, and noise terms that fall below the
    # normal range: the multiprecision run answers.
    outlier = [1000003.15, -99000001.43, 999995.12, 1000001.69, 999998.56, 1000002.86, 1000004.06, 1000004.65,
               999996.66, 999997.14, 1000000.82, 1000003.68, 999999.82, 999999.55, 1000004.33, 1000003.13, 999999.21,
               999997.4, 999998.43, 999998.89, 999995.43, 999996.89, 1000004.13, 1000003.97, 999999.5, 999999.59,
               1000000.06, 1000000.71, 1000002.13, 999995.95]
    for args in ((outlier, 1.0, 81796000005.85988, 8.179600000585989, 1.0000031500000011e+21, 1.0,
                  8.179600000585989e+20),
                 ([-2.69, 100000.4, -4.02], 1.0, 5e-324, 5e-324, 0.0, 1e12, 5.0),
                 ([999995.9, 1000001.67, 999998.96], 3000.0, 5e-324, 5e-324, 9.99995900000001e+20, 0.0, 5.0),
                 ([999999900004.06, 1000000000000.1, 999999999998.47], 3000.0, 308627.5922779094, 2499883497.451066,
                  0.0, 1.0, 2.4998834974510658e+29),
                 ([999999999996.67, 999999999998.23, 999999999999.31], 1e20, 1.742419335991144e-70,
                  1.7424193359911442, 0.0, 1e12, 1.7424193359911443e+20),
                 ([-0.38, -3.77, 1.29], 1e77, 1.0, 1e300, 4225000000000000.0, 1.0, 1e300),
                 # p12 2e-100 beside q dt^4 / 4 = 2.5e399: no unit holds both.
                 ([1.0, 2.0, 3.0], 1e100, 1.0, 1.0, 0.0, 0.0, 1.0),
                 # A position variance gone to 0 beside its cross term (once a
                 # division by it).
                 ([2.84, 4.71, 1.78, -0.83, 1.24, -4.1, 3.25, -3.33], 1e-6, 5e-324, 5e-324, 0.0, 1.0,
                  4.2409592107240945e+307),
                 # The first prediction 4.3e465: the double run overflows, and
                 # the multiprecision one cancels it only at 2,048 bits.
                 ([0.99999574, 1.0099989999999999, 1.00000257], 2.779913938428197e+269, 5e-324, 5e-324, 0.0,
                  1.552314711042217e+196, 0.0)):
        rows.append((cv, list(args), exact_constant_velocity(*args)))
    # Variances at the bottom of the float range beside values near 1e-299:
    # they run in a unit of their own.
    filtered([v * 1e-299 for v in (1.0, 2.0, 3.0, 1.5, 1.2, 2.2, 1.1, 1.7, 2.5, 1.3, 1.9, 2.1, 1.4)],
             5e-324, 5e-324, 1e-299, 1.0)
    for p in (1e10, 1e14, 1e20, 1e308):
        mean, variance, K = exact_update(10.0, p, 12.0, 4.0)
        rows.append(("kalman_update", [10.0, p, 12.0, 4.0], {"mean": mean, "variance": variance, "gain": K}))
        mean, variance, K = exact_update(10.0, Fraction(p) + Fraction(1, 2), 12.0, 4.0)
        rows.append(("kalman_step", [10.0, p, 12.0, 0.5, 4.0],
                     {"mean": mean, "variance": variance, "gain": K, "prior_variance": p + 0.5}))
    for q in (1e12, 1e17, 1e300):
        rows.append(("kalman_steady_state_gain", [q, 4.0], exact_steady_state_gain(q, 4.0)))
    # Steady states of the constant-velocity model: the gains depend on q / r
    # and dt alone (steady_rows below holds more of them).
    ss = "kalman_steady_state_constant_velocity"
    for dt in (1.0, 3000.0, 6225.0):
        for q in (1.0, 5e-324):
            rows.append((ss, [dt, q, q], exact_steady_state_constant_velocity(dt, q, q)))
        rows.append((ss, [dt, 0.1, 1.0], exact_steady_state_constant_velocity(dt, 0.1, 1.0)))
    # Not settling, and q / r or dt beyond the float range.
    for args in ((0.001, 1e-6, 1000.0), (1.0, 1e300, 1e300),
                 (1.0, 5e-324, 1e300), (1.0, 1e300, 1e-300), (1e-100, 1.0, 1.0)):
        rows.append((ss, list(args), exact_steady_state_constant_velocity(*args)))
    return [{"key": key, "args": args, "expect": {name: nearest(v) for name, v in expect.items()}}
            for key, args, expect in rows]


def ulps_apart(ours, exact):
    """How many units in the last place of the largest exact magnitude (of
    a list) an output lies from its exact value."""
    ours = ours if isinstance(ours, list) else [ours]
    exact = exact if isinstance(exact, list) else [exact]
    assert len(ours) == len(exact)
    largest = max(abs(v) for v in exact)
    ulp = math.nextafter(largest, math.inf) - largest
    return max(math.ceil(abs(Fraction(a) - Fraction(b)) / Fraction(ulp)) for a, b in zip(ours, exact))


def exact_rows():
    """The exact cases, each with the bound it holds: the units in the last
    place its outputs lie from the exact values as the transcription (and
    so the body) computes them. The log-likelihood, rounded to 12 digits, is
    held to one unit in its 12th digit instead."""
    rows = exact_cases()
    for row in rows:
        ours = BODIES[row["key"]](*row["args"])
        ulps = 0
        for name, value in row["expect"].items():
            if name == "log_likelihood":
                assert abs(ours[name] - value) <= abs(value) * 1e-11, (row, ours[name])
            else:
                ulps = max(ulps, ulps_apart(ours[name], value))
        row["ulps"] = ulps
    return rows


# ---------------------------------------------- steady states at the fixed point
# Each steady state beside its exact value: the fixed point of the Riccati
# recursion from the given doubles (exactly) at 300 digits, checked to map
# onto itself under one update and prediction, and rounded once to the
# nearest double. Where the procedure's own arithmetic stands (it lies within
# 1e-12 of the fixed point) a row allows that; elsewhere it must give the
# nearest double itself.

FIXED = decimal.Context(prec=300, Emin=-999999, Emax=999999)
RESIDUAL = decimal.Decimal("1e-100")


def exact_local_level_steady_state(q, r):
    """{gain, prior_variance, posterior_variance}, P- checked to solve
    P-^2 - q P- - q r = 0."""
    with decimal.localcontext(FIXED):
        q, r = decimal.Decimal(q), decimal.Decimal(r)
        prior = (q + (q * q + 4 * q * r).sqrt()) / 2
        assert abs(prior * prior - q * prior - q * r) <= RESIDUAL * prior * prior, (q, r)
        return {"gain": prior / (prior + r), "prior_variance": prior, "posterior_variance": prior * r / (prior + r)}


def exact_constant_velocity_steady_state(dt, q, r):
    """{k_position, k_velocity, prior_p11} from the closed form, checked: the
    predicted covariance M it gives (M[1][1] from the off-diagonal equation)
    comes back from one update and prediction of the model in its other two
    entries."""
    with decimal.localcontext(FIXED):
        dt, q, r = decimal.Decimal(dt), decimal.Decimal(q), decimal.Decimal(r)
        lam = dt * dt * (q / r).sqrt()
        s = (lam * lam + 8 * lam).sqrt()
        u, w = lam + s, lam + s + 4
        m11 = r * u * (u + 8) / 16
        S = m11 + r
        k1, k2 = m11 / S, 4 * lam / (w * dt)
        m12 = k2 * S
        q11, q12, q22 = q * dt ** 4 / 4, q * dt ** 3 / 2, q * dt * dt
        m22 = (m12 * m11 / S - q12) / dt + m12 * m12 / S
        u11, u12, u22 = m11 * r / S, m12 * r / S, m22 - m12 * m12 / S
        assert abs(u11 + 2 * dt * u12 + dt * dt * u22 + q11 - m11) <= RESIDUAL * m11, (dt, q, r)
        assert abs(u22 + q22 - m22) <= RESIDUAL * m22, (dt, q, r)
        return {"k_position": k1, "k_velocity": k2, "prior_p11": m11}


def steady_cases():
    """(key, args) of steady states: the documented ones, slow recursions
    over q dt^4 / r from 1e-13 to 3e-8, and variances and time steps at the
    ends of the range, with some refused."""
    gain, cv = "kalman_steady_state_gain", "kalman_steady_state_constant_velocity"
    rows = [(gain, q, r) for q, r in ((1.0, 4.0), (2.0, 4.0), (0.05, 2.5), (5e-324, 1e-10), (1e300, 1e-10),
                                      (1e-10, 1.7e308), (5e-324, 1.7e308), (1.7e308, 5e-324), (3e-320, 7e-321),
                                      (1e308, 1e308), (1.5e308, 1.5e308))]
    # The documented ones (dt 1, q 1e-12, r 1 is among the slow recursions).
    rows += [(cv, 1.0, 0.1, 1.0), (cv, 0.5, 2.0, 0.3), (cv, 2.0, 0.1, 1.0), (cv, 1.0, 0.24, 1.0),
             (cv, 1000.0, 1000.0, 1e-6), (cv, 0.001, 1e-6, 1000.0)]
    for ratio in (1e-13, 3e-13, 1e-12, 3e-12, 1e-11, 3e-11, 1e-10, 3e-10, 1e-9, 3e-9, 1e-8, 3e-8):
        rows.append((cv, 1.0, ratio, 1.0))
        rows.append((cv, 0.05, ratio * 3.0 / 0.05 ** 4, 3.0))
    rows += [(cv, dt, q, r) for dt, q, r in ((1.0, 5e-324, 1e-10), (0.001, 1e-300, 1e-10), (1000.0, 5e-324, 1e-10),
                                             (1000.0, 1e-10, 1.7e308), (1.0, 1e-10, 1.7e308), (1e78, 1e-100, 1.0),
                                             (1e-300, 1e300, 1e-300), (1e-150, 1e300, 1e-300),
                                             (0.5, 5e-324, 5e-324), (1.0, 1.7e308, 1.7e308),
                                             (1e78, 0.1, 1.0))]
    return rows


def steady_rows():
    """Each steady state with its exact outputs, or the procedure's refusal
    where the variance passes the float range, and whether the procedure
    must round to the nearest double."""
    exact = {"kalman_steady_state_gain": exact_local_level_steady_state,
             "kalman_steady_state_constant_velocity": exact_constant_velocity_steady_state}
    rows = []
    for key, *args in steady_cases():
        expect = {name: float(v) for name, v in exact[key](*args).items()}
        try:
            ours = BODIES[key](*args)
        except ValueError as refusal:
            assert any(math.isinf(v) for v in expect.values()), (key, args)
            rows.append({"key": key, "args": args, "refused": str(refusal)})
            continue
        nearest_double = all(ours[name] == v for name, v in expect.items())
        assert nearest_double or agrees_with_fixed_point([ours[n] for n in expect], list(expect.values())), (key, args)
        rows.append({"key": key, "args": args, "expect": expect, "nearest": nearest_double})
    return rows


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    rng = random.Random(10104)
    inputs = random_inputs(rng)
    write_rows(OUT_DIR, "cases.jsonl", worked_cases() + [case(key, *args) for key, *args in inputs])
    write_rows(OUT_DIR, "reference.jsonl", references(inputs))
    write_rows(OUT_DIR, "exact.jsonl", exact_rows())
    write_rows(OUT_DIR, "steady.jsonl", steady_rows())


if __name__ == "__main__":
    main()
