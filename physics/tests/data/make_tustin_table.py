#!/usr/bin/python3
# Writes tustin_bilinear.txt: the discrete coefficients of every Tustin filter
# computed independently by SciPy's bilinear transform of its analog
# prototype. Run with Debian's /usr/bin/python3 (python3-scipy).
# Each line: name, parameters, then "|", the numerator bz[0..N], "|", the
# denominator az[0..N] (az[0] = 1) as SciPy returns them.
import scipy.signal as sig

rows = []


def add(name, params, b, a, T):
    bz, az = sig.bilinear(b, a, fs=1.0 / T)
    rows.append((name, params, list(bz), list(az)))


for T, w in [(1, 1), (0.001, 20), (0.005, 2000), (1, 2)]:
    add("lp1", [T, w], [w], [1, w], T)
    add("hp1", [T, w], [1, 0], [1, w], T)
for T in [1, 0.001, 0.005]:
    add("int", [T], [1], [1, 0], T)
    add("diff1", [T], [1, 0], [1], T)
    add("diff2", [T], [1, 0, 0], [1], T)
for T, w, z in [(1, 1, 1), (0.001, 20, 0.65), (0.005, 300, 0.2), (0.001, 5, 2.0)]:
    add("lp2", [T, w, z], [w * w], [1, 2 * z * w, w * w], T)
    add("hp2", [T, w, z], [1, 0, 0], [1, 2 * z * w, w * w], T)
    add("lp2d1", [T, w, z], [w * w, 0], [1, 2 * z * w, w * w], T)
    add("lp2d2", [T, w, z], [w * w, 0, 0], [1, 2 * z * w, w * w], T)
for T, w, z, k in [(1, 1, 1, 0), (0.001, 20, 0.65, 1), (0.005, 50, 0.3, 2.5)]:
    # The coefficients stated for the third-order filter are those of
    # w^2 s^3 / (s^3 + 2 zeta w s^2 + w^2 s + k w^2).
    add("hp3", [T, w, z, k], [w * w, 0, 0, 0], [1, 2 * z * w, w * w, k * w * w], T)
for T, kp, ki, kd in [(0.001, 2, 0.5, 0.1), (0.01, 1, 0, 0), (0.002, 0, 3, 0.02)]:
    add("pid", [T, kp, ki, kd], [kd, kp, ki], [1, 0], T)
for T, m, ks, cs, kt, ct in [(0.001, 20, 20000, 4000, 240000, 0), (0.005, 10, 120000, 2000, 120000, 10),
                             (1, 10, 10000, 5000, 250000, 3000)]:
    add("wheel", [T, m, ks, cs, kt, ct], [ct, kt], [m, cs + ct, ks + kt], T)

with open("tustin_bilinear.txt", "w") as f:
    f.write("# made by make_tustin_table.py with scipy %s\n" % __import__("scipy").__version__)
    for name, params, bz, az in rows:
        f.write("%s %s | %s | %s\n" % (name, " ".join("%.17g" % p for p in params),
                                       " ".join("%.17g" % v for v in bz), " ".join("%.17g" % v for v in az)))
