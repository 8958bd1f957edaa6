#!/usr/bin/env python3
"""Reference of the tracked mesh deformation, written from the behaviour with numpy.

Reads cases (see deform_tracking_test.cpp) and prints, per case, the vertex positions after its last step:
    case <name>
    <x> <y> <z>        one line per vertex
"""
import sys

import numpy as np


def smooth(t):
    return 3 * t * t - 2 * t ** 3


def run(case):
    sigma, radius, norm, max_track, fade = case["params"]
    offset = np.array(case["offset"])
    rest = np.array(case["vertices"], dtype=float)
    ids = [p[0] for p in case["points"]]
    points = np.array([p[1:] for p in case["points"]], dtype=float).reshape(-1, 3)
    # Weights: distances in world space (the object is only translated), nearest first.
    weights = []
    for v in rest:
        d = np.linalg.norm((points + offset) - (v + offset), axis=1)
        order = np.argsort(d, kind="stable")
        weights.append([(int(j), float(d[j])) for j in order])
    n_points = len(ids)
    current = np.zeros((n_points, 3))
    start = np.zeros((n_points, 3))
    target = np.zeros((n_points, 3))
    last_seen = np.zeros(n_points, dtype=np.int64)
    run_start = np.zeros(n_points, dtype=np.int64)
    lost = np.ones(n_points, dtype=bool)
    positions = rest.copy()
    for now, trackers in case["steps"]:
        previous = target.copy()
        for i, pid in enumerate(ids):
            found = [t for t in trackers if t[0] == pid]
            if not found:
                continue
            if lost[i]:
                run_start[i] = now
                start[i] = current[i]
                lost[i] = False
            target[i] = (np.array(found[0][1:]) - offset) - points[i]
            last_seen[i] = now
        seen = last_seen == now
        lost[~seen] = True
        for i in range(n_points):
            t = min(now - run_start[i], fade) / fade if fade > 0 else 1.0
            w = smooth(t)
            current[i] = (1 - w) * start[i] + w * target[i]
        if seen.any():
            mean = (target[seen] - previous[seen]).mean(axis=0)
            target[~seen] += mean
        positions = rest.copy()
        for k, entry in enumerate(weights):
            n = min(max_track, len(entry), n_points)
            g = np.array([np.exp(-d * d / (2 * sigma * sigma)) if d <= radius else 0.0 for _, d in entry[:n]])
            total = g.sum()
            for (j, _), gj in zip(entry[:n], g):
                if gj > 0:
                    a = (1 - norm) * gj + norm * gj / total
                    positions[k] += a * current[j]
    return positions


def main(path):
    cases = []
    case = None
    for line in open(path):
        words = line.split()
        if not words:
            continue
        key, values = words[0], words[1:]
        if key == "case":
            case = {"name": values[0], "params": [float(x) for x in values[1:4]] + [int(values[4]), float(values[5])],
                    "vertices": [], "points": [], "offset": [0, 0, 0], "steps": []}
            cases.append(case)
        elif key == "vertex":
            case["vertices"].append([float(x) for x in values])
        elif key == "point":
            case["points"].append([int(values[0])] + [float(x) for x in values[1:]])
        elif key == "offset":
            case["offset"] = [float(x) for x in values]
        elif key == "step":
            case["steps"].append((int(values[0]), []))
        elif key == "tracker":
            case["steps"][-1][1].append([int(values[0])] + [float(x) for x in values[1:]])
    for case in cases:
        print("case", case["name"])
        for p in run(case):
            print("%.17g %.17g %.17g" % tuple(p))


if __name__ == "__main__":
    main(sys.argv[1])
