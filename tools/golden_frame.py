"""The series frame of time-series/src/procedures/series_frame.h in CPython,
for the golden transcriptions of procedures that compute in it: the exact
level (the first value, when max|x| > 2^16 (max - min) or the series is
constant; a typical value, when max|x| * conditioning > 2^16 times the
typical step and every difference from it is exact, or when the first value
lies that far from the others) and the even
power-of-two unit (when the deviations' largest magnitude lies outside
[2^-400, 2^400])."""

import math
from fractions import Fraction

SAMPLE = 4096


def ilogb(v):
    return math.frexp(v)[1] - 1


def unit_exponent(x):
    largest = max((abs(v) for v in x), default=0.0)
    if largest == 0.0 or not math.isfinite(largest):
        return 0
    e = ilogb(largest)
    if -400 <= e < 400:
        return 0
    return e - (e & 1)


def sampled_median(size, value):
    """The median of value(t) over at most SAMPLE evenly spaced t in [0, size)."""
    count = min(size, SAMPLE)
    return sorted(value(j * size // count) for j in range(count))[count // 2]


def series_frame(x, conditioning=1.0):
    """(level, exponent); (0.0, 0) is the identity."""
    if not x:
        return (0.0, 0)
    low, high = min(x), max(x)
    spread = high - low
    largest = max(abs(low), abs(high))
    if not math.isfinite(spread):
        return (0.0, unit_exponent(x))
    level = x[0]
    if spread != 0.0:
        near_first = largest > 2.0 ** 16 * spread
        step = sampled_median(len(x) - 1, lambda t: abs(x[t + 1] - x[t]))
        variation = step if step != 0.0 else spread
        if not near_first and largest * conditioning <= 2.0 ** 16 * variation:
            return (0.0, unit_exponent(x))
        from_first = max(high - level, level - low)
        if not near_first or from_first * conditioning > 2.0 ** 16 * variation:
            level = sampled_median(len(x), lambda t: x[t])
            if not near_first and any(Fraction(v) - Fraction(level) != Fraction(v - level) for v in x):
                return (0.0, unit_exponent(x))
    return (level, unit_exponent([v - level for v in x]))


def in_frame(x, frame):
    level, e = frame
    return [math.ldexp(v - level, -e) for v in x]


def unit_back(v, frame, power=1):
    """v * 2^(power * exponent), inf past the float range as in C++."""
    try:
        return math.ldexp(v, power * frame[1])
    except OverflowError:
        return math.copysign(math.inf, v)


def series_back(v, frame):
    return unit_back(v, frame) + frame[0]


def scales_exactly(v, exponent):
    """Whether v * 2^-exponent is a double that scales back to v."""
    try:
        return math.ldexp(math.ldexp(v, -exponent), exponent) == v
    except OverflowError:
        return False
