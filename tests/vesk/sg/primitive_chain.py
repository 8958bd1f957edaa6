#!/usr/bin/env python3
"""Independent world matrices of a chain of primitives, for primitive_transform_test.

Reads JSON from stdin: {"with_offsets": bool, "chain": [node, ...]} from the root down, each node with the
fields of the primitive's transformation (matrices as 12 row-major values). Prints the 12 values of the last
node's world matrix, one per line, in full precision.
"""
import json
import sys

import numpy as np


def affine(values):
    m = np.eye(4)
    m[:3, :] = np.array(values, dtype=float).reshape(3, 4)
    return m


def T(v):
    m = np.eye(4)
    m[:3, 3] = v
    return m


def S(v):
    return np.diag([v[0], v[1], v[2], 1.0])


def R(axis, degrees):
    a = degrees / 360.0 * 2.0 * np.pi
    u = np.asarray(axis, dtype=float)
    K = np.array([[0, -u[2], u[1]], [u[2], 0, -u[0]], [-u[1], u[0], 0]])
    m = np.eye(4)
    m[:3, :3] = np.cos(a) * np.eye(3) + np.sin(a) * K + (1 - np.cos(a)) * np.outer(u, u)
    return m


def local(n, with_offsets):
    t = np.array(n["t"], float)
    r = np.array(n["r"], float)
    angle = n["angle"]
    if with_offsets:
        t = t + np.array(n["t_off"], float)
        r = r + np.array(n["r_off"], float)
        angle += n["angle_off"]
    u = np.array(n["axis"], float)
    if np.linalg.norm(u) > 0:
        u = u / np.linalg.norm(u)
    tco = np.array(n["tco"], float)
    return (affine(n["init_pose"]) @ affine(n["pose"]) @ affine(n["freeze"]) @ T(t) @ T(tco) @ R(u, angle)
            @ R([1, 0, 0], r[0]) @ R([0, 1, 0], r[1]) @ R([0, 0, 1], r[2]) @ S(n["s"]) @ T(-tco)
            @ S(n["scale_freeze"]))


def main():
    data = json.load(sys.stdin)
    world = np.eye(4)
    for n in data["chain"]:
        m = local(n, data["with_offsets"])
        world = m if n["ipt"] else world @ m
    for v in world[:3, :].reshape(-1):
        print(repr(float(v)))


main()
