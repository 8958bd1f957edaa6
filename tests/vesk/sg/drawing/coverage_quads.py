#!/usr/bin/env python3
"""numpy reference of an object's coverage quad from read-back images of texture coordinates.

Arguments: groups, each "n r g r g ..." (n covered pixels of one image, their red and green bytes in image
order). Prints the final quad: min u, min v, max u, max v, has points (0/1).
"""
import sys

import numpy as np


def area(q):
    return max(abs(q[2] - q[0]), 1e-8) * max(abs(q[3] - q[1]), 1e-8)


def extend(q, u, v):
    if q is None:
        return np.array([u, v, u, v])
    return np.array([min(q[0], u), min(q[1], v), max(q[2], u), max(q[3], v)])


def main():
    a = [int(v) for v in sys.argv[1:]]
    q = None
    at = 0
    while at < len(a):
        n = a[at]
        pixels = a[at + 1:at + 1 + 2 * n]
        at += 1 + 2 * n
        for i in range(n):
            u = float(np.float32(pixels[2 * i]) / np.float32(255))
            v = float(np.float32(pixels[2 * i + 1]) / np.float32(255))
            before = q
            q = extend(before, u, v)
            left = extend(before, u - 1, v)
            right = extend(before, u + 1, v)
            if area(q) > area(left):
                q = left
            if area(q) > area(right):
                q = right
        if q is not None and q[0] < 0:
            q = q + np.array([1, 0, 1, 0])
    if q is None:
        print(0, 0, 1, 1, 0)
        return
    low = (q[0] - min(q[0], 0.05), q[1] - min(q[1], 0.05))
    high = (q[2] + min(1 - q[2], 0.05), q[3] + min(1 - q[3], 0.05))
    q = extend(extend(q, *low), *high)
    print(q[0], q[1], q[2], q[3], 1)


if __name__ == "__main__":
    main()
