#!/usr/bin/python3
"""numpy reference of a view taking its pose from its calibration.

usage: view_calibration_check.py CASES; each line: "kind" (projector or fixture), then A (the calibration's
3x4 view matrix, or its 3x4 projection block for a fixture), pose (3x4), parent (3x4), all row by row, then the
view's distance and pyramid length before. Prints per line the frame (12 values, row by row), pan, tilt,
distance and pyramid length after, with 17 digits.

  projector  frame = inverse(A . pose . parent); pan = tilt = 0; distance and pyramid length kept
  fixture    frame = inverse((-A) . parent); aimed at frame . c, c the pose's second column:
             q = inverse(frame) . p, h = |q|, distance = h, pyramid length *= h / (distance or 1),
             tilt = asin(q.y / h), pan = atan2(-q.x, -q.z)
"""
import sys

import numpy as np


def affine(values):
    m = np.eye(4)
    m[:3, :] = np.array(values, dtype=np.float64).reshape(3, 4)
    return m


def main():
    with open(sys.argv[1]) as cases:
        for line in cases:
            if not line.strip():
                continue
            words = line.split()
            kind, numbers = words[0], [float(w) for w in words[1:]]
            a, pose, parent = affine(numbers[0:12]), affine(numbers[12:24]), affine(numbers[24:36])
            distance, pyramid = numbers[36], numbers[37]
            pan = tilt = 0.0
            if kind == "projector":
                frame = np.linalg.inv(a @ pose @ parent)
            else:
                negated = affine((-a)[:3, :].ravel())
                frame = np.linalg.inv(negated @ parent)
                target = frame @ np.append(pose[:3, 1], 1.0)
                q = (np.linalg.inv(frame) @ target)[:3]
                h = np.linalg.norm(q)
                old = distance if distance != 0 else 1.0
                distance, pyramid = h, pyramid * h / old
                if h > 0:
                    tilt, pan = np.arcsin(q[1] / h), np.arctan2(-q[0], -q[2])
            out = list(frame[:3, :].ravel()) + [pan, tilt, distance, pyramid]
            print(" ".join(f"{v:.17g}" for v in out))


if __name__ == "__main__":
    main()
