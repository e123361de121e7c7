#!/usr/bin/python3
"""Second, independent road-noise generator for the tests, in double precision.

Reads lines "kind x y" (kind 0 value noise, 1 simplex) from stdin and prints the
four-octave sum with the default settings (frequencies 1, 2, 4, 8, amplitudes 1,
thresholds 0), one value per line.
"""
import sys

PERM = [151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30,
        69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94,
        252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171,
        168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60,
        211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1,
        216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86,
        164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118,
        126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170,
        213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39,
        253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34,
        242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49,
        192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254,
        138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180]
assert sorted(PERM) == list(range(256))
P = PERM + PERM
GRAD3 = [(1, 1, 0), (-1, 1, 0), (1, -1, 0), (-1, -1, 0), (1, 0, 1), (-1, 0, 1), (1, 0, -1),
         (-1, 0, -1), (0, 1, 1), (0, -1, 1), (0, 1, -1), (0, -1, -1)]
F2 = (3 ** 0.5 - 1) / 2
G2 = (3 - 3 ** 0.5) / 6


def int_part_down(v):
    return int(v) if v > 0 else int(v) - 1


def simplex(x, y):
    s = (x + y) * F2
    i, j = int_part_down(x + s), int_part_down(y + s)
    t = (i + j) * G2
    x0, y0 = x - (i - t), y - (j - t)
    i1, j1 = (1, 0) if y0 < x0 else (0, 1)
    corners = [(x0, y0), (x0 - i1 + G2, y0 - j1 + G2), (x0 - 1 + 2 * G2, y0 - 1 + 2 * G2)]
    ii, jj = i % 256, j % 256
    grads = [P[ii + P[jj]] % 12, P[ii + i1 + P[jj + j1]] % 12, P[ii + 1 + P[jj + 1]] % 12]
    total = 0.0
    for (cx, cy), g in zip(corners, grads):
        f = 0.5 - cx * cx - cy * cy
        if f >= 0:
            total += f ** 4 * (GRAD3[g][0] * cx + GRAD3[g][1] * cy)
    return -30 * total


def lattice(i, j):
    n = (i + 57 * j) & 0xffffffff
    n = ((n << 13) & 0xffffffff) ^ n
    m = (n * ((n * n * 15731 + 789221) & 0xffffffff) - 771171059) & 0x7fffffff
    return 1 - m / 1073741824


def smoothed(i, j):
    corners = lattice(i - 1, j - 1) + lattice(i + 1, j - 1) + lattice(i - 1, j + 1) + lattice(i + 1, j + 1)
    sides = lattice(i - 1, j) + lattice(i + 1, j) + lattice(i, j - 1) + lattice(i, j + 1)
    return corners / 16 + sides / 8 + lattice(i, j) / 4


def value(x, y):
    ix, iy = int(x), int(y)
    fx, fy = x - ix, y - iy
    a = smoothed(ix, iy) + (smoothed(ix + 1, iy) - smoothed(ix, iy)) * fx
    b = smoothed(ix, iy + 1) + (smoothed(ix + 1, iy + 1) - smoothed(ix, iy + 1)) * fx
    return a + (b - a) * fy


def evaluate(kind, x, y):
    x, y = abs(x), abs(y)
    return sum(simplex(x * f * 0.15, y * f * 0.15) if kind else value(x * f, y * f) for f in (1, 2, 4, 8))


for line in sys.stdin:
    if line.strip():
        k, x, y = line.split()
        print("%.9f" % evaluate(int(k), float(x), float(y)))
