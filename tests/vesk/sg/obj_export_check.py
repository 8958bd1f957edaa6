#!/usr/bin/env python3
"""Checks an exported OBJ against numpy: obj_export_check.py SOURCE TRANSFORM EXPORTED

SOURCE holds the model's lines as the test wrote them ("v x y z", "vn x y z"); TRANSFORM twelve numbers,
row-major 3 x 4. The exported file's v lines must be the transformed positions and its vn lines the normals
turned by inverse(L) transposed, to the six significant digits written. Prints what differs; exit 1 then.
"""
import sys

import numpy as np


def lines(path, tag):
    return np.array([[float(x) for x in l.split()[1:4]] for l in open(path) if l.startswith(tag + " ")])


source, transform, exported = sys.argv[1:4]
T = np.array([float(x) for x in open(transform).read().split()]).reshape(3, 4)
L, t = T[:, :3], T[:, 3]
positions = lines(source, "v") @ L.T + t
normals = lines(source, "vn") @ np.linalg.inv(L)  # rows n^T inv(L) = (inv(L)^T n)^T
ok = True
for name, expected, got in (("positions", positions, lines(exported, "v")), ("normals", normals, lines(exported, "vn"))):
    if expected.shape != got.shape or not np.allclose(expected, got, rtol=1e-5, atol=1e-6):
        print(name, "differ:\n", expected, "\n", got)
        ok = False
sys.exit(0 if ok else 1)
