#!/usr/bin/env python3
"""Reference of the vertex tracking program with numpy: each vertex moved by the tracked points within the
radius, Gaussian weights of base 2.71, averaged when params.w >= 0.5. Reads the case file of
draw_object_test.cpp (params, object-to-world rows, points, vertices) and prints the moved vertices."""
import sys

import numpy as np


def main(path):
    W = np.eye(4)
    points, vertices = [], []
    for line in open(path):
        w = line.split()
        if not w:
            continue
        v = [float(x) for x in w[1:]]
        if w[0] == "params":
            n, sigma, radius, norm = v
        elif w[0] == "row":
            W[int(v[0])] = v[1:]
        elif w[0] == "point":  # rest x y z weight, tracked x y z
            points.append((np.array(v[0:3]), v[3], np.array(v[4:7])))
        elif w[0] == "vertex":
            vertices.append(np.array(v))
    for vertex in vertices:
        p = W @ np.append(vertex, 1.0)
        total, displacement = 0.0, np.zeros(3)
        for rest, weight, tracked in points[: int(n)]:
            if weight < 0:
                continue
            q = W @ np.append(rest, 1.0)
            d = np.linalg.norm(p[:3] - q[:3])
            if d < radius:
                g = 2.71 ** (-(d * d) / (2 * sigma * sigma))
                total += g
                displacement += (tracked - rest) * g * weight
        if norm >= 0.5 and total > 0:
            displacement /= total
        print("%.9f %.9f %.9f" % tuple(vertex + displacement))


if __name__ == "__main__":
    main(sys.argv[1])
