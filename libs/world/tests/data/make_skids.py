#!/usr/bin/env python3
"""Writes skids_two_strips.bin: the skid-mark file of 4 points per strip that the skid-mark
test builds by driving two strips, laid out field by field with struct (little-endian, no
padding): version 100, N three times, the last point of each of the 100 strips, their reserved
ints, their point counts, their active flags, then each used strip's points (left x y z,
right x y z, intensity).

Strip 0: points (0,0,0), (1,0,0), (2,0,0) at width 2 and intensity 0.5, then ended (the
intensity of its last drawn slot falls to 0). Strip 1: points (0,0,5), (0,0,6) at width 1 and
intensity 1, still in use.
"""
import os
import struct

N = 4
last = [(0.0, 0.0, 0.0)] * 100
counts = [0] * 100
active = [0] * 100
points = {}

last[0], counts[0] = (2.0, 0.0, 0.0), 3
points[0] = [((1, 0, 1), (1, 0, -1), 0.5), ((2, 0, 1), (2, 0, -1), 0.0), ((0, 0, 0), (0, 0, 0), 0.0)]
last[1], counts[1], active[1] = (0.0, 0.0, 6.0), 2, 1
points[1] = [((-0.5, 0, 6), (0.5, 0, 6), 1.0), ((0, 0, 0), (0, 0, 0), 0.0)]

data = struct.pack("<4i", 100, N, N, N)
data += b"".join(struct.pack("<3f", *p) for p in last)
data += struct.pack("<100i", *([0] * 100))
data += struct.pack("<100i", *counts)
data += struct.pack("<100B", *active)
for strip in range(100):
    for left, right, intensity in points.get(strip, []):
        data += struct.pack("<7f", *left, *right, intensity)
assert len(data) == 2116 + 28 * 5

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "skids_two_strips.bin"), "wb") as f:
    f.write(data)
