#!/usr/bin/python3
"""Writes nuvo-engine/src/num/shortest_digits_table.inc: for every decimal
exponent k from -324 to 292, g = floor(10^-k / 2^r) + 1 with r chosen so that
2^125 <= 10^-k / 2^r < 2^126, split into its high and low 63 bits. Exact
integer arithmetic throughout.

    tools/make_shortest_digits_table.py > nuvo-engine/src/num/shortest_digits_table.inc
"""
from fractions import Fraction

K_MIN, K_MAX = -324, 292


def g_of(k):
    ten = Fraction(10) ** -k
    r = ten.numerator.bit_length() - ten.denominator.bit_length() - 126
    while ten / Fraction(2) ** r >= 2 ** 126:
        r += 1
    while ten / Fraction(2) ** r < 2 ** 125:
        r -= 1
    beta = ten / Fraction(2) ** r
    return beta.numerator // beta.denominator + 1


print("// Made by tools/make_shortest_digits_table.py; do not edit.")
print(f"// {{g1, g0}} for k = {K_MIN} .. {K_MAX}.")
for k in range(K_MIN, K_MAX + 1):
    g = g_of(k)
    assert 2 ** 125 < g <= 2 ** 126
    print(f"{{0x{g >> 63:016X}, 0x{g & (2 ** 63 - 1):016X}}},")
