#!/usr/bin/python3
# The model fingerprint of the index test's fixture: SipHash-1-3 with an
# all-zero key is what CPython's hash() of bytes computes when
# PYTHONHASHSEED=0, so CPython serves as the oracle.
import os
import struct
import subprocess
import sys

if os.environ.get("PYTHONHASHSEED") != "0":
    sys.exit(subprocess.call([sys.executable, __file__], env={**os.environ, "PYTHONHASHSEED": "0"}))
assert sys.hash_info.algorithm == "siphash13"


def text(s):
    return s.encode() + b"\xff"


def count(n):
    return struct.pack("<Q", n)


stream = text("m") + text("1") + count(2) + text("ar1_forecast") + text("AR(1) forecast") + count(3) + count(4)
print(hash(stream) & (2**64 - 1))
