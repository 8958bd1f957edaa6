#!/usr/bin/env python3
"""numpy reference of the transform manipulator's axis pick and its axis-angle rotation matrix.

Usage: manipulator_pick_check.py pick SEED COUNT   -> one case per line:
    mode mouse_x mouse_y size vx vy vw vh object[16] mvp[16] picked_axis dir_x dir_y dir_z
  (matrices column-major as GL stores them; the expected pick computed here with numpy)
       manipulator_pick_check.py rotation ANGLE X Y Z -> the 16 values of the rotation, rows of four.
"""
import sys

import numpy as np

from gl_camera import look_at, perspective


def random_rotation(rng):
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return q * np.sign(np.linalg.det(q))


def window(point, obj, mvp, vp):
    clip = mvp @ (obj @ np.append(point, 1.0))
    wx = (clip[0] / clip[3] + 1.0) * vp[2] / 2.0 + vp[0]
    wy = (clip[1] / clip[3] + 1.0) * vp[3] / 2.0 + vp[1]
    return np.array([wx - vp[0], vp[3] - (wy - vp[1])])


def pick(mode, mouse, size, obj, mvp, vp):
    tips = [window(size * np.eye(3)[i], obj, mvp, vp) for i in range(3)]
    d = [np.linalg.norm(t - mouse) for t in tips]
    best = int(np.argmin(d))  # the first of equal distances
    if mode == 2 and best == 0:
        a, b = 1.0, 1.0
    else:
        a, b = tips[best] - tips[0]
    direction = np.array([a, b, 1.0]) / np.sqrt(a * a + b * b + 1.0)
    return (best if d[best] <= 20.0 else -1), direction


def main():
    if sys.argv[1] == "rotation":
        angle = float(sys.argv[2])
        axis = np.array([float(v) for v in sys.argv[3:6]])
        c, s = np.cos(angle), np.sin(angle)
        cross = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
        m = np.eye(4)
        m[:3, :3] = c * np.eye(3) + (1 - c) * np.outer(axis, axis) + s * cross
        print(" ".join(repr(v) for v in m.reshape(-1)))
        return
    rng = np.random.default_rng(int(sys.argv[2]))
    for _ in range(int(sys.argv[3])):
        vp = np.array([rng.integers(0, 50), rng.integers(0, 50), rng.integers(300, 1200), rng.integers(300, 900)])
        proj = perspective(rng.uniform(30, 70), vp[2] / vp[3], 0.1, 100.0)
        eye = rng.uniform(-6, 6, 3) + np.array([0.0, 0.0, 8.0])
        view = look_at(eye, rng.uniform(-1, 1, 3), np.array([0.0, 1.0, 0.0]))
        mvp = proj @ view
        obj = np.eye(4)
        obj[:3, :3] = random_rotation(rng)
        obj[:3, 3] = rng.uniform(-1, 1, 3)
        size = rng.uniform(0.3, 1.5)
        mode = int(rng.choice([0, 2, 3, 5]))
        # Near a tip (within and beyond the tolerance) or anywhere.
        target = window(size * np.eye(3)[rng.integers(0, 3)], obj, mvp, vp)
        mouse = np.round(target + rng.uniform(-30, 30, 2)) if rng.uniform() < 0.8 else rng.uniform(0, 800, 2).round()
        axis, direction = pick(mode, mouse, size, obj, mvp, vp)
        fields = [mode, mouse[0], mouse[1], size, *vp, *obj.T.reshape(-1), *mvp.T.reshape(-1), axis, *direction]
        print(" ".join(repr(float(v)) for v in fields))


main()
