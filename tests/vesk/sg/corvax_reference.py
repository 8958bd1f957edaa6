#!/usr/bin/env python3
"""Reference of the Corvax coverage grid with numpy: for every pair of pinhole cameras and every cell's lower
corner, whether both see it, the rays are not too parallel and their closest points lie within the ray
lengths. Reads the case file of corvax_grid_test.cpp and prints "cell count" lines in cell order."""
import math
import sys

import numpy as np


def read(path):
    cameras, settings, resolution = [], None, 0
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "camera":
            v = [float(x) for x in w[1:]]
            f, aspect, skew, px, py = v[:5]
            K = np.array([[f, skew, px + 0.5], [0, f * aspect, py + 0.5], [0, 0, 1]])
            R = np.array(v[5:14]).reshape(3, 3)
            t = np.array(v[14:17])
            cameras.append((K, R, t))
        elif w[0] == "settings":
            settings = [float(x) for x in w[1:]]
        elif w[0] == "resolution":
            resolution = int(w[1])
    return cameras, settings, resolution


def main(path):
    cameras, s, n = read(path)
    min_angle, min_len, max_len = s[0], s[1], s[2]
    lo = np.array([s[3], s[5], s[7]])
    hi = np.array([s[4], s[6], s[8]])
    cos_min = math.cos(min_angle / 180 * math.pi)
    grid = {}
    for i in range(len(cameras)):
        for j in range(i + 1, len(cameras)):
            (K1, R1, t1), (K2, R2, t2) = cameras[i], cameras[j]
            c1, c2 = -R1.T @ t1, -R2.T @ t2
            for c in range(n):
                for b in range(n):
                    for a in range(n):
                        P = lo + (hi - lo) * np.array([a, b, c]) / n
                        x1, x2 = K1 @ (R1 @ P + t1), K2 @ (R2 @ P + t2)
                        if x1[2] <= 0 or x2[2] <= 0:
                            continue
                        u1, u2 = x1[:2] / x1[2], x2[:2] / x2[2]
                        if not (0 <= u1[0] < 1 and 0 <= u1[1] < 1 and 0 <= u2[0] < 1 and 0 <= u2[1] < 1):
                            continue
                        d1 = R1.T @ np.linalg.solve(K1, np.array([u1[0], u1[1], 1.0]))
                        d2 = R2.T @ np.linalg.solve(K2, np.array([u2[0], u2[1], 1.0]))
                        d1, d2 = d1 / np.linalg.norm(d1), d2 / np.linalg.norm(d2)
                        J = d1 @ d2
                        if cos_min < 1 and abs(J) > cos_min:
                            continue
                        q = c2 - c1
                        R, S, D = d1 @ q, d2 @ q, 1 - J * J
                        s1, s2 = ((R - S * J) / D, (J * R - S) / D) if D != 0 else (0.0, R / J)
                        if min_len >= 0 and (s1 < min_len or s2 < min_len):
                            continue
                        if max_len >= 0 and (s1 > max_len or s2 > max_len):
                            continue
                        cell = a + n * (b + c * n)
                        grid[cell] = grid.get(cell, 0) + 1
    for cell in sorted(grid):
        print(cell, grid[cell])


if __name__ == "__main__":
    main(sys.argv[1])
