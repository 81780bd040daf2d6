"""The text form in which the golden sweeps write values and results.

b:<0|1>, i:<decimal>, f:<16 hex digits of the double> or f:nan, c:<hex>:<hex>,
q:<num>/<den>, s:<text>; results likewise, with T or F for bools and
E:<kind>[:<message>] for errors. The C++ tests read the same form
(nuvo-engine/tests/golden_values.h).
"""
import math
import struct
from fractions import Fraction


class Err:
    """An error of the runtime: its kind and, for the kinds that carry one, its message."""

    def __init__(self, kind, message=""):
        self.kind = kind
        self.message = message

    def __eq__(self, other):
        return isinstance(other, Err) and (self.kind, self.message) == (other.kind, other.message)


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def from_bits(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


def hex_of(x):
    return "nan" if math.isnan(x) else "%016x" % bits_of(x)


def enc(v):
    if isinstance(v, Err):
        return "E:" + v.kind + (":" + v.message if v.message else "")
    if isinstance(v, bool):
        return "b:%d" % v
    if isinstance(v, int):
        return "i:%d" % v
    if isinstance(v, float):
        return "f:" + hex_of(v)
    if isinstance(v, complex):
        return "c:%s:%s" % (hex_of(v.real), hex_of(v.imag))
    if isinstance(v, Fraction):
        return "q:%d/%d" % (v.numerator, v.denominator)
    if isinstance(v, str):
        return "s:" + v
    raise ValueError(v)


def enc_result(v):
    if isinstance(v, bool):
        return "T" if v else "F"
    return enc(v)


def same(x, y, message_kinds=()):
    """Equal answers: the same kind and, for floats, the same bits (any NaN);
    errors of the same kind, with the same message for the kinds listed."""
    if isinstance(x, Err) or isinstance(y, Err):
        return isinstance(x, Err) and isinstance(y, Err) and x.kind == y.kind and \
            (x.kind not in message_kinds or x.message == y.message)
    return type(x) is type(y) and enc_result(x) == enc_result(y)
