#!/usr/bin/env python3
"""numpy reference of the object manipulator's drags over random perspective views.

Usage: manipulator_drag_reference.py SEED COUNT -> one case per line:
    kind world handle shift ctrl  rx ry rz  px py pz  model_view[16] projection[16] viewport[4]
    press_x press_y  moves  (dx dy)*moves  expected...
  kind 0 move, 1 move with ctrl, 2 scale, 3 rotate; matrices column-major as GL stores them; mouse positions
  viewport-relative with y down. Expected: the position (kinds 0, 1), the scale (2) or the object's rotation
  matrix, rows (3). The handle frame is the object's position with its own axes (the scene's when world is
  1, never in scaling); handles span 60 pixels at the object's depth.
"""
import sys

import numpy as np

from gl_camera import look_at, perspective


def axis_rotation(angle, axis):
    x, y, z = axis
    c, s = np.cos(angle), np.sin(angle)
    return np.array([
        [x * x * (1 - c) + c, x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
        [x * y * (1 - c) + z * s, y * y * (1 - c) + c, y * z * (1 - c) - x * s],
        [x * z * (1 - c) - y * s, y * z * (1 - c) + x * s, z * z * (1 - c) + c],
    ])


def euler_matrix(degrees):
    r = np.radians(degrees)
    return axis_rotation(r[0], (1, 0, 0)) @ axis_rotation(r[1], (0, 1, 0)) @ axis_rotation(r[2], (0, 0, 1))


def to_window(point, mvp, vp):
    clip = mvp @ np.append(point, 1.0)
    ndc = clip[:3] / clip[3]
    return np.array([vp[0] + (ndc[0] + 1) * vp[2] / 2, vp[1] + (ndc[1] + 1) * vp[3] / 2, (ndc[2] + 1) / 2])


def from_window(win, mvp, vp):
    ndc = np.array([(win[0] - vp[0]) / vp[2] * 2 - 1, (win[1] - vp[1]) / vp[3] * 2 - 1, win[2] * 2 - 1, 1.0])
    p = np.linalg.inv(mvp) @ ndc
    return p[:3] / p[3]


def offset_at_object(dx, dy, mvp, vp):
    w = to_window(np.zeros(3), mvp, vp)
    return from_window(w + np.array([dx, dy, 0.0]), mvp, vp)


def mouse_position(point, mvp, vp):
    w = to_window(point, mvp, vp)
    return np.array([w[0] - vp[0], vp[3] - (w[1] - vp[1])])


def ring_distance(mouse, axis, size, mvp, vp):
    best = np.inf
    for a in np.radians(np.arange(0, 361, 10)):
        s, c = size * np.sin(a), size * np.cos(a)
        p = [(0, s, c), (s, 0, c), (s, c, 0)][axis - 1]
        best = min(best, np.linalg.norm(mouse_position(np.array(p), mvp, vp) - mouse))
    return best


def case(rng):
    kind = int(rng.integers(0, 4))
    world = int(rng.integers(0, 2))
    shift = int(rng.integers(0, 2))
    ctrl = int(rng.integers(0, 2)) if shift or kind == 1 else 0
    if kind == 1:
        shift = 0
        ctrl = 1
    euler = rng.uniform(-170, 170, 3)
    position = rng.uniform(-2, 2, 3)
    r = euler_matrix(euler)
    vp = np.array([30, 40, 640, 480])
    eye = position + rng.uniform(4, 9) * (lambda v: v / np.linalg.norm(v))(rng.normal(size=3))
    view = look_at(eye, position + rng.uniform(-0.3, 0.3, 3), np.array([0.0, 1.0, 0.0]))
    projection = perspective(rng.uniform(35, 70), vp[2] / vp[3], 0.1, 100.0)
    frame = np.eye(4)
    frame[:3, 3] = position
    own_axes = world == 0 or kind == 2
    if own_axes:
        frame[:3, :3] = r
    model_view = view @ frame
    mvp = projection @ model_view
    size = np.linalg.norm(offset_at_object(60, 0, mvp, vp))
    centre = mouse_position(np.zeros(3), mvp, vp)

    moves = rng.integers(-12, 13, size=(int(rng.integers(1, 4)), 2))
    factor = (0.001 if ctrl else 0.01) if shift else 1.0
    if kind == 3:
        handle = int(rng.integers(1, 4))
        a = np.radians(rng.choice(np.arange(0, 360, 10)))
        s, c = size * np.sin(a), size * np.cos(a)
        press = np.round(mouse_position(np.array([(0, s, c), (s, 0, c), (s, c, 0)][handle - 1]), mvp, vp))
        d = [ring_distance(press, k, size, mvp, vp) for k in (1, 2, 3)]
        if abs(sorted(d)[0] - sorted(d)[1]) < 1e-6:
            return None  # a tie that rounding may break either way
        if d[0] <= d[1] and d[0] <= d[2] and d[0] < 20:
            handle = 1
        elif d[0] >= d[1] and d[1] <= d[2] and d[1] < 20:
            handle = 2
        elif d[0] >= d[2] and d[1] >= d[2] and d[2] < 20:
            handle = 3
        else:
            handle = -1
        expected = r
        if handle > 0:
            axis = np.eye(3)[handle - 1]
            if world:
                axis = r.T @ axis
                axis /= np.linalg.norm(axis)
            angle = sum(2 * (dx + dy) * 0.25 * factor * 0.1 * 0.5 for dx, dy in moves)
            expected = r @ axis_rotation(angle, axis)
        expected = expected.reshape(-1)
    else:
        handle = int(rng.integers(0, 4))
        ends = [np.zeros(3)] + [size * np.eye(3)[i] for i in range(3)]
        screens = [mouse_position(e, mvp, vp) for e in ends]
        press = np.round(screens[handle])
        d = [np.linalg.norm(s - press) for s in screens]
        handle = int(np.argmin(d)) if min(d) <= 20 else -1
        a, b = (1.0, 1.0) if handle == 0 else screens[handle] - screens[0]
        direction = np.array([a, b]) / np.sqrt(a * a + b * b + 1.0)
        start = np.ones(3) if kind == 2 else position
        p = start.copy() if (world and kind != 2) else r.T @ start
        if kind == 2:
            p = start.copy()
        for dx, dy in moves:
            if handle < 0:
                break
            h = (dy * direction[1] + dx * direction[0]) * 0.01
            h *= (0.001 if ctrl else 0.01) if shift else 1.0
            if kind == 0:
                off = offset_at_object(dx, -dy, mvp, vp) * factor
                for i in range(3):
                    if handle in (0, i + 1):
                        p[i] += off[i]
            elif kind == 1:
                if handle == 0:
                    p += offset_at_object(dx, -dy, mvp, vp)
                else:
                    p[handle - 1] += h
            else:
                for i in range(3):
                    if handle in (0, i + 1):
                        p[i] += h
        if kind == 2:
            expected = p
        else:
            expected = p if world else r @ p
    fields = [kind, world, handle, shift, ctrl, *euler, *position, *model_view.T.reshape(-1),
              *projection.T.reshape(-1), *vp, *press, len(moves), *moves.reshape(-1), *expected]
    return " ".join(repr(float(v)) for v in fields)


def main():
    rng = np.random.default_rng(int(sys.argv[1]))
    for _ in range(int(sys.argv[2])):
        line = None
        while line is None:
            line = case(rng)
        print(line)


if __name__ == "__main__":
    main()
