#!/usr/bin/env python3
"""numpy reference of the study's shading program (shading_gl_fp) at points of a surface.

Arguments: camera x y z, normal x y z, ambient r g b, diffuse r g b, specular r g b shininess, the light count n,
then n lights (x y z intensity r g b), then points (x y z ...). Prints r g b per point, clamped to 0..1.
"""
import sys

import numpy as np


def main():
    a = [float(v) for v in sys.argv[1:]]
    camera = np.array(a[0:3])
    normal = np.array(a[3:6])
    normal = normal / np.linalg.norm(normal)
    ambient, diffuse, specular, shininess = np.array(a[6:9]), np.array(a[9:12]), np.array(a[12:15]), a[15]
    n = int(a[16])
    lights = [a[17 + 7 * i:24 + 7 * i] for i in range(n)]
    rest = a[17 + 7 * n:]
    points = [np.array(rest[i:i + 3]) for i in range(0, len(rest), 3)]
    for p in points:
        e = (camera - p) / np.linalg.norm(camera - p)
        colour = ambient.copy()
        for light in lights:
            to_light = np.array(light[0:3]) - p
            d = np.linalg.norm(to_light)
            l = to_light / d
            energy = 100.0 * light[3] / (d * d)
            h = (l + e) / 2.0
            c = np.array(light[4:7])
            colour += c * max(0.0, min(1.0, normal @ l)) * diffuse * energy
            colour += c * max(0.0, min(1.0, normal @ h)) ** shininess * specular * energy
        facing = abs(e @ normal)
        colour += (diffuse * facing + facing ** shininess * specular) * 0.5
        print(*np.clip(colour, 0.0, 1.0))


if __name__ == "__main__":
    main()
