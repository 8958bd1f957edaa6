#!/usr/bin/python3
"""Independent check of the view control's projection paths with numpy, and the synthetic camera of the
calibrated path with OpenCV.

  view_projection_check.py pixels            prints the synthetic camera's 3D points and their normalised
                                             image positions (cv2.projectPoints), one "x y z u v" per line
  view_projection_check.py check CASES       recomputes every case of the file from its inputs and compares
                                             the matrices the view control produced; prints one line per
                                             failing case and exits 1 when any fails

A case is one line of "key=v1,v2,..." fields (see view_projection_test.cpp).
"""
import math
import sys

import numpy as np

TOLERANCE = 1e-9

WIDTH, HEIGHT = 1920.0, 1080.0
CAMERA = np.array([[1500.0, 0.0, 1010.0], [0.0, 1500.0, 520.0], [0.0, 0.0, 1.0]])
RVEC = np.array([0.1, -0.35, 0.05])
TVEC = np.array([0.3, -0.2, 6.0])


def synthetic_points():
    pts = []
    for x in (-1.0, 0.0, 1.0):
        for y in (-1.0, 1.0):
            for z in (-1.0, 0.5):
                pts.append((x + 0.1 * y, y, z + 0.05 * x))
    return np.array(pts)


def print_pixels():
    import cv2
    pts = synthetic_points()
    img, _ = cv2.projectPoints(pts, RVEC, TVEC, CAMERA, None)
    for p, q in zip(pts, img.reshape(-1, 2)):
        print("%.17g %.17g %.17g %.17g %.17g" % (p[0], p[1], p[2], q[0] / WIDTH, q[1] / HEIGHT))


def affine4(m34):
    m = np.eye(4)
    m[:3, :] = np.array(m34).reshape(3, 4)
    return m


def ry(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rx(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def camera_frame(f):
    c = affine4(f['frame'])
    c[:3, :3] = c[:3, :3] @ ry(f['pan'][0]) @ rx(f['tilt'][0])
    return c


def perspective(fovy, aspect, n, far):
    r = math.radians(fovy / 2.0)
    if far - n == 0 or math.sin(r) == 0 or aspect == 0:
        return np.eye(4)
    cot = math.cos(r) / math.sin(r)
    return np.array([[cot / aspect, 0, 0, 0], [0, cot, 0, 0],
                     [0, 0, -(far + n) / (far - n), -2 * n * far / (far - n)], [0, 0, -1, 0]])


def ortho(l, r, b, t, n, f):
    return np.array([[2 / (r - l), 0, 0, -(r + l) / (r - l)], [0, 2 / (t - b), 0, -(t + b) / (t - b)],
                     [0, 0, -2 / (f - n), -(f + n) / (f - n)], [0, 0, 0, 1]])


def look_at(eye, centre, up):
    fwd = centre - eye
    if np.linalg.norm(fwd) > 0:
        fwd = fwd / np.linalg.norm(fwd)
    side = np.cross(fwd, up)
    if np.linalg.norm(side) > 0:
        side = side / np.linalg.norm(side)
    u = np.cross(side, fwd)
    m = np.eye(4)
    m[0, :3], m[1, :3], m[2, :3] = side, u, -fwd
    t = np.eye(4)
    t[:3, 3] = -eye
    return m @ t


def scale(x, y, z):
    return np.diag([x, y, z, 1.0])


def translate(x, y, z):
    m = np.eye(4)
    m[:3, 3] = (x, y, z)
    return m


def f32(v):
    return float(np.float32(v))


def expected(f):
    parent = affine4(f['parent'])
    world = parent @ camera_frame(f)
    prefix = np.array(f['prefix']).reshape(4, 4)
    overscan = f['overscan'][0]
    s = f32(1.0 / (1.0 + overscan))
    path = int(f['path'][0])
    if path == 1:  # calibrated: the calibration's projection after overscan and prefix; the inverse frame
        p = np.eye(4)
        if overscan > 0:
            p = scale(s, s, 1)
        p = p @ prefix @ np.array(f['calib_projection']).reshape(4, 4)
        return p, np.linalg.inv(world)
    if path == 2:  # custom matrices, then the look-at of the view as re-aimed (pan, tilt after the call)
        p = np.array(f['custom_projection']).reshape(4, 4)
        g = dict(f)
        g['pan'], g['tilt'] = f['pan_after'], f['tilt_after']
        world = parent @ camera_frame(g)
        mv = np.array(f['custom_model_view']).reshape(4, 4)
        return p, mv @ look_at(world[:3, 3], world[:3, 3] - world[:3, 2], world[:3, 1])
    if path == 3:
        w, h = f['ortho'][0] or 0.1, f['ortho'][1] or 0.1
        p = ortho(-1, 1, -1, 1, f['near'][0], f['far'][0]) @ scale(1 / w, 1 / h, 1)
    else:
        p = np.eye(4)
        if overscan > 0:
            p = scale(s, s, 1)
        p = p @ prefix
        fovy, aspect = f['fovy'][0], f['aspect'][0]
        if f['portrait'][0] and aspect != 0:
            aspect = 1 / aspect
            t = math.tan(math.radians(fovy / 2))
            if t != 0:
                fovy = math.degrees(2 * math.atan2(0.5 * f['view_aspect'][0], 0.5 / t))
        sx, sy = f['c_offset']
        p = p @ translate(f32(-sx), f32(-sy), 0) @ perspective(fovy, aspect, f['near'][0], f['far'][0])
    return p, look_at(world[:3, 3], world[:3, 3] - world[:3, 2], world[:3, 1])


def check(path):
    failures = 0
    with open(path) as cases:
        for line in cases:
            line = line.strip()
            if not line:
                continue
            f = {}
            for item in line.split(' '):
                key, _, values = item.partition('=')
                f[key] = [float(v) for v in values.split(',')] if values else []
            p, mv = expected(f)
            got_p = np.array(f['out_projection']).reshape(4, 4)
            got_mv = np.array(f['out_model_view']).reshape(4, 4)
            dp, dmv = np.max(np.abs(p - got_p)), np.max(np.abs(mv - got_mv))
            if not (dp <= TOLERANCE and dmv <= TOLERANCE):
                failures += 1
                print("case %s: projection differs by %g, model-view by %g" % (int(f['case'][0]), dp, dmv))
                print("expected projection\n%s\nmodel-view\n%s" % (p, mv))
    return failures


if __name__ == '__main__':
    if sys.argv[1] == 'pixels':
        print_pixels()
    else:
        sys.exit(1 if check(sys.argv[2]) else 0)
