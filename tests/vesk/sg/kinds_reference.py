#!/usr/bin/python3
"""Independent numpy answers for the scene's geometric kinds (measurements, curve paths, texture-coordinate
projections, ears and normal fields, display arrays).

  kinds_reference.py MODE FILE     reads the cases of FILE and prints one answer line per case

Modes and their input lines (numbers separated by blanks):
  measure   "sx sy sz fx fy fz ax ay az"  -> "angle_degrees |start-final| |start-angle| |final-angle|"
  curve     first line n, then n lines "P N O" (point, ease-in, ease-out: 9 numbers), then one x per line
            -> "px py pz tx ty tz": the point at arc-length fraction x, measured on a dense sampling of the
            Bezier segments (not the 20-chord table the scene uses), and the unit tangent there
  uv        first line "kind", then "v x y z" vertex lines and "f i j k ..." face lines
            -> one "u v" line per face corner, in face and corner order
  normals   "v x y z" and "f i j k ..." lines (counter-clockwise faces)
            -> "vertex i nx ny nz" per vertex, then "edge i j nx ny nz" per undirected edge (i < j)
  ears      "nx ny nz" (the normal), then "x y z" polygon corners in order
            -> "area i ax ay az" per corner, then "best i" (the best ear's corner index or -1): convexity
            and emptiness by barycentric coordinates, shape by circumradius / (2 inradius)
  array     "tx ty tz rx ry rz aw ah mode awo aho zoff" -> "cell x y z" per child in placing order
"""
import math
import sys

import numpy as np


def numbers(line):
    return [float(t) for t in line.split()]


def measure(lines):
    for line in lines:
        s, f, a = (np.array(v) for v in np.reshape(numbers(line), (3, 3)))
        u, v = s - a, f - a
        u = u / np.linalg.norm(u) if np.linalg.norm(u) > 0 else u
        v = v / np.linalg.norm(v) if np.linalg.norm(v) > 0 else v
        angle = math.degrees(math.acos(float(np.clip(np.dot(u, v), -1.0, 1.0))))
        print("%.17g %.17g %.17g %.17g" % (angle, np.linalg.norm(f - s), np.linalg.norm(a - s),
                                           np.linalg.norm(a - f)))


def curve(lines):
    n = int(lines[0])
    pts = [np.reshape(numbers(l), (3, 3)) for l in lines[1:1 + n]]
    xs = [float(l) for l in lines[1 + n:]]
    dense = 200000
    u = np.linspace(0.0, 1.0, dense + 1)
    samples, tangents = [], []
    for i in range(n - 1):
        p0, o0 = pts[i][0], pts[i][2]
        n1, p1 = pts[i + 1][1], pts[i + 1][0]
        w = 1.0 - u
        b = (np.outer(w ** 3, p0) + np.outer(3 * w * w * u, o0) + np.outer(3 * w * u * u, n1)
             + np.outer(u ** 3, p1))
        d = (np.outer(3 * w * w, o0 - p0) + np.outer(6 * w * u, n1 - o0) + np.outer(3 * u * u, p1 - n1))
        samples.append(b if i == 0 else b[1:])
        tangents.append(d if i == 0 else d[1:])
    b = np.vstack(samples)
    d = np.vstack(tangents)
    s = np.concatenate([[0.0], np.cumsum(np.linalg.norm(np.diff(b, axis=0), axis=1))])
    for x in xs:
        k = int(np.clip(np.searchsorted(s, x * s[-1]), 0, len(s) - 1))
        t = d[k] / np.linalg.norm(d[k]) if np.linalg.norm(d[k]) > 0 else d[k]
        print("%.17g %.17g %.17g %.17g %.17g %.17g" % (b[k][0], b[k][1], b[k][2], t[0], t[1], t[2]))


def mesh(lines):
    verts, faces = [], []
    for line in lines:
        t = line.split()
        if not t:
            continue
        if t[0] == "v":
            verts.append([float(x) for x in t[1:4]])
        elif t[0] == "f":
            faces.append([int(x) for x in t[1:]])
    return np.array(verts), faces


def uv(lines):
    kind = int(lines[0])
    p, faces = mesh(lines[1:])
    lo, hi = p.min(axis=0), p.max(axis=0)
    ext, c = hi - lo, (lo + hi) / 2
    m = max(ext[0], ext[1])
    for face in faces:
        q = p[face]
        if kind == 1:
            u, v = (q[:, 0] - lo[0]) / m, (q[:, 1] - lo[1]) / m
        elif kind == 2:
            a = np.arctan2(q[:, 0] - c[0], q[:, 2] - c[2])
            u, v = a / (2 * np.pi) + 0.5, (q[:, 1] - lo[1]) / ext[1]
            if np.any(a >= np.pi / 2):
                u = np.where(u < 0.25, u + 1, u)
        else:
            r = q - c
            ln = np.linalg.norm(r, axis=1)
            dd = np.where(ln[:, None] > 0, r / np.where(ln > 0, ln, 1)[:, None], 0.0)
            a, e = np.arctan2(dd[:, 0], dd[:, 2]), np.arcsin(dd[:, 1])
            u, v = a / (2 * np.pi) + 0.5, e / np.pi + 0.5
            if np.any(a >= np.pi / 2):
                u = np.where(u < 0.25, u + 1, u)
            if np.any(e >= np.pi / 2):
                v = np.where(v < 0.25, v + 1, v)
        for uu, vv in zip(u, v):
            print("%.17g %.17g" % (uu, vv))


def unit(v):
    n = np.linalg.norm(v)
    return v / n if n > 0 else v


def normals(lines):
    p, faces = mesh(lines)
    fn = [unit(sum(np.cross(p[f[k]] - p[f[0]], p[f[k + 1]] - p[f[0]]) for k in range(1, len(f) - 1)))
          for f in faces]
    vsum = np.zeros_like(p)
    esum = {}
    for f, nrm in zip(faces, fn):
        for k in range(len(f)):
            vsum[f[k]] += nrm
            key = tuple(sorted((f[k], f[(k + 1) % len(f)])))
            esum[key] = esum.get(key, np.zeros(3)) + nrm
    for i, v in enumerate(vsum):
        v = unit(v)
        print("vertex %d %.17g %.17g %.17g" % (i, v[0], v[1], v[2]))
    for (i, j), v in sorted(esum.items()):
        v = unit(v)
        print("edge %d %d %.17g %.17g %.17g" % (i, j, v[0], v[1], v[2]))


def ears(lines):
    normal = np.array(numbers(lines[0]))
    q = np.array([numbers(l) for l in lines[1:] if l.strip()])
    n = len(q)
    best, best_measure = -1, math.inf
    for i in range(n):
        pp, p0, pn = q[i - 1], q[i], q[(i + 1) % n]
        area = 0.5 * np.cross(p0 - pp, pn - pp)
        print("area %d %.17g %.17g %.17g" % (i, area[0], area[1], area[2]))
        if np.dot(normal, area) <= 1e-8:
            continue
        # Strictly inside: every barycentric coordinate of the point in the corner triangle above 0 (the
        # triangle's own corners have a zero coordinate).
        t = np.column_stack([p0 - pp, pn - pp, normal])
        inside = False
        for x in q:
            l1, l2, _ = np.linalg.solve(t, x - pp)
            if l1 > 1e-9 and l2 > 1e-9 and l1 + l2 < 1 - 1e-9:
                inside = True
        if inside:
            continue
        a, b, c = np.linalg.norm(pn - p0), np.linalg.norm(p0 - pp), np.linalg.norm(pp - pn)
        area2 = np.linalg.norm(np.cross(p0 - pp, pn - pp)) / 2
        if area2 <= 0:
            continue
        circum = a * b * c / (4 * area2)
        inradius = area2 / ((a + b + c) / 2)
        ratio = circum / (2 * inradius)
        if ratio < best_measure - 1e-12:
            best, best_measure = i, ratio
    print("best %d" % best)


def rotation_xyz(deg):
    x, y, z = (math.radians(d) for d in deg)
    rx = np.array([[1, 0, 0], [0, math.cos(x), -math.sin(x)], [0, math.sin(x), math.cos(x)]])
    ry = np.array([[math.cos(y), 0, math.sin(y)], [0, 1, 0], [-math.sin(y), 0, math.cos(y)]])
    rz = np.array([[math.cos(z), -math.sin(z), 0], [math.sin(z), math.cos(z), 0], [0, 0, 1]])
    return rx @ ry @ rz


def array(lines):
    for line in lines:
        v = numbers(line)
        t, r = np.array(v[0:3]), rotation_xyz(v[3:6])
        aw, ah, mode = int(v[6]), int(v[7]), int(v[8])
        awo, aho, zoff = v[9], v[10], v[11]
        for c in range(aw):
            for row in range(ah):
                cc, rr = c - aw // 2, row - ah // 2
                if cc == 0 and row == ah // 2:
                    continue
                if mode == 2:
                    a = cc / aw * 2 * math.pi
                    off = np.array([zoff * math.sin(a), rr * aho, awo * (math.cos(a) - 1)])
                elif mode == 3:
                    a = cc * awo / 50 * 2 * math.pi
                    off = np.array([math.sin(a), rr * aho, math.cos(a) - 1])
                else:
                    off = np.array([cc * awo, rr * aho, 0.0])
                x = t + r @ off
                print("cell %.17g %.17g %.17g" % (x[0], x[1], x[2]))


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        lines = [l for l in f.read().splitlines() if l.strip()]
    {"measure": measure, "curve": curve, "uv": uv, "normals": normals, "ears": ears, "array": array}[mode](lines)


if __name__ == "__main__":
    main()
