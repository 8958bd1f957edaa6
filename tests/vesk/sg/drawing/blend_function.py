#!/usr/bin/env python3
"""numpy reference of the projector shader's per-fragment blend (compute_blend) without shadow boxes.

Arguments: local view index, threshold factor, depth check (0/1), the view count n, then n views (16
row-major numbers of the world -> clip matrix, then the view's weight), then points (x y z ...). The object
transform is the identity and normal blending is off. Prints per point: the blend weight and the number of
views that see the point.
"""
import sys

import numpy as np


def main():
    a = [float(v) for v in sys.argv[1:]]
    local, threshold_factor, depth_check, n = int(a[0]), a[1], a[2] > 0.5, int(a[3])
    views = []
    at = 4
    for _ in range(n):
        views.append((np.array(a[at:at + 16]).reshape(4, 4), a[at + 16]))
        at += 17
    rest = a[at:]
    for i in range(0, len(rest), 3):
        p = np.array(rest[i:i + 3] + [1.0])
        values = []
        for matrix, weight in views:
            q = matrix @ p
            q = q[:3] / q[3]
            c = 0.0
            if weight > 0 and abs(q[0]) < 1 and abs(q[1]) < 1 and (not depth_check or 0 < q[2] < 1):
                c = min(1 - abs(q[0]), 1 - abs(q[1])) * weight
            values.append(c)
        count = sum(1 for v in values if v > 0)
        threshold = max(values + [0.0]) * threshold_factor
        contributions = [(v - threshold) * w if v > 0 and v > threshold else 0.0
                         for v, (_, w) in zip(values, views)]
        total = sum(contributions)
        own = contributions[local] if 0 <= local < n else 0.0
        weight = 0.0 if total <= 0 or total < own else own / total
        print(weight, count)


if __name__ == "__main__":
    main()
