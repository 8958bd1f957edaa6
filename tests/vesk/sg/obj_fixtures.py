#!/usr/bin/env python3
"""Writes the OBJ fixtures of the model tests into a folder.

    obj_fixtures.py FOLDER            the small fixtures below
    obj_fixtures.py FOLDER big N      big.obj: an N x N grid of quads cut into 2 N^2 triangles, with vt and vn
"""
import os
import sys


def cube(eol="\n", tail=""):
    v = [(x, y, z) for z in (-0.5, 0.5) for y in (-0.5, 0.5) for x in (-0.5, 0.5)]
    # Counter-clockwise seen from outside; 1-based.
    quads = [(1, 3, 4, 2), (5, 6, 8, 7), (1, 2, 6, 5), (3, 7, 8, 4), (1, 5, 7, 3), (2, 4, 8, 6)]
    lines = ["# a unit cube, four-corner faces without slashes"]
    lines += ["v %g %g %g" % p for p in v]
    lines += ["f %d %d %d %d%s" % (q + (tail,)) for q in quads]
    return eol.join(lines) + eol


def grid(n=10):
    lines = ["o grid", "mtllib none.mtl", "usemtl none", "s 1"]
    for j in range(n + 1):
        for i in range(n + 1):
            lines.append("v %.6f %.6f 0.0" % (i / n, j / n))
            lines.append("vt %.6f %.6f" % (i / n, j / n))
    lines.append("vn 0 0 1")
    for j in range(n):
        for i in range(n):
            a = j * (n + 1) + i + 1
            b, c, d = a + 1, a + n + 2, a + n + 1
            lines.append("f %d/%d/1 %d/%d/1 %d/%d/1" % (a, a, b, b, c, c))
            lines.append("f %d/%d/1 %d/%d/1 %d/%d/1" % (a, a, c, c, d, d))
    return "\n".join(lines) + "\n"


def concave():
    # An L-shaped six-corner face (concave at (1, 1)) and a convex quad beside it.
    return "\n".join([
        "v 0 0 0", "v 2 0 0", "v 2 1 0", "v 1 1 0", "v 1 2 0", "v 0 2 0",
        "v 3 0 0", "v 4 0 0", "v 4 1 0", "v 3 1 0",
        "f 1 2 3 4 5 6",
        "f 7 8 9 10",
    ]) + "\n"


FIXTURES = {
    "cube.obj": cube(),
    "cube_crlf.obj": cube("\r\n", "  "),
    "cube_tabs.obj": cube("\n", "\t"),
    "grid.obj": grid(),
    "concave.obj": concave(),
    "texture_three.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.25 0.7\nf 1/1 2/1 3/1\n",
    "points.obj": "v 0 0 0\nv 1 2 3\nv -1 -2 -3\n",
    "bad_texture_index.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/2/2 3/3/3\n",
    "bad_position_index.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",
    "zero_index.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/0 2/0 3/0\n",
    "negative_index.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n",
}


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    if len(sys.argv) > 3 and sys.argv[2] == "big":
        n = int(sys.argv[3])
        with open(os.path.join(folder, "big.obj"), "w", newline="\n") as f:
            f.write(grid(n))
        return
    for name, text in FIXTURES.items():
        with open(os.path.join(folder, name), "w", newline="") as f:
            f.write(text)


if __name__ == "__main__":
    main()
