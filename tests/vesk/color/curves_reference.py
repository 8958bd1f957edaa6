"""The colour curves' look-up picture from their control points, in numpy, written from the formulas alone.

Input file: per curve a line "n x0 y0 x1 y1 ...". Output file: 256 lines of four values (channels 0..3).
"""
import sys

import numpy as np

THIRD = float(np.float32(1.0) / np.float32(3.0))


def nodes(points):
    p = np.asarray(points, dtype=np.float64).reshape(-1, 2)
    n = len(p)
    if n < 2:
        return []
    h = np.diff(p[:, 0])
    s = np.diff(p[:, 1]) / h
    ins = np.zeros_like(p)
    outs = np.zeros_like(p)
    ins[0], outs[0] = p[0], p[0] + THIRD * h[0] * np.array([1.0, s[0]])
    ins[-1], outs[-1] = p[-1] - THIRD * h[-1] * np.array([1.0, s[-1]]), p[-1]
    for i in range(1, n - 1):
        m = s[i] * h[i - 1] / (h[i - 1] + h[i]) + s[i - 1] * h[i] / (h[i - 1] + h[i])
        ins[i] = p[i] - THIRD * h[i - 1] * np.array([1.0, m])
        outs[i] = p[i] + THIRD * h[i] * np.array([1.0, m])
    if n >= 3:
        g = THIRD * (ins[1, 0] - p[0, 0])
        outs[0] = [p[0, 0] + g, p[0, 1] + g * (ins[1, 1] - p[0, 1]) / (ins[1, 0] - p[0, 0])]
        d = p[-1, 0] - outs[-2, 0]
        ins[-1] = [p[-1, 0] - THIRD * d, p[-1, 1] - THIRD * d * (p[-1, 1] - outs[-2, 1]) / d]
    return list(zip(p, ins, outs))


def sample(curve_nodes, x):
    for (a, _, a_out), (b, b_in, _) in zip(curve_nodes, curve_nodes[1:]):
        if a[0] <= x <= b[0]:
            with np.errstate(all="ignore"):
                t = (x - a[0]) / (b[0] - a[0])
            if np.isnan(t):
                return -1.0
            u = 1.0 - t
            return u**3 * a[1] + 3 * u * u * t * a_out[1] + 3 * u * t * t * b_in[1] + t**3 * b[1]
    return x


def main():
    curves = []
    with open(sys.argv[1]) as f:
        for line in f:
            values = [float(v) for v in line.split()]
            curves.append(nodes(values[1:]))
    lut = np.zeros((256, 4), dtype=np.float32)
    for i in range(256):
        x = i / 255.0
        for k, curve_nodes in enumerate(curves):
            lut[i, k] = sample(curve_nodes, x)
    np.savetxt(sys.argv[2], lut.astype(np.float64), fmt="%.9g")


main()
