#!/usr/bin/env python3
"""numpy reference of projector depth-map texels over a plane surface.

Arguments: map size, the world -> clip matrix (16 numbers, row-major), the plane's world matrix (12 numbers,
3 x 4 row-major; the model is the unit square -0.5..0.5 in x and y at z = 0), then texels (column row ...).
Prints per texel: z / 100 of the clip position of the surface point seen there and 1 (the object index), or
-1 -1 where the texel sees no surface.
"""
import sys

import numpy as np


def main():
    a = [float(v) for v in sys.argv[1:]]
    size = int(a[0])
    vp = np.array(a[1:17]).reshape(4, 4)
    world = np.vstack([np.array(a[17:29]).reshape(3, 4), [0, 0, 0, 1]])
    inverse_vp = np.linalg.inv(vp)
    inverse_world = np.linalg.inv(world)
    origin = world @ np.array([0, 0, 0, 1.0])
    normal = world[:3, :3] @ np.array([0, 0, 1.0])
    rest = a[29:]
    for i in range(0, len(rest), 2):
        x = (rest[i] + 0.5) / size * 2 - 1
        y = (rest[i + 1] + 0.5) / size * 2 - 1
        near = inverse_vp @ np.array([x, y, -1, 1.0])
        far = inverse_vp @ np.array([x, y, 1, 1.0])
        near, far = near[:3] / near[3], far[:3] / far[3]
        direction = far - near
        denominator = normal @ direction
        if abs(denominator) < 1e-12:
            print(-1, -1)
            continue
        t = normal @ (origin[:3] - near) / denominator
        point = near + t * direction
        model = inverse_world @ np.append(point, 1.0)
        if t < 0 or abs(model[0]) > 0.5 or abs(model[1]) > 0.5:
            print(-1, -1)
            continue
        clip = vp @ np.append(point, 1.0)
        print(clip[2] / 100.0, 1)


if __name__ == "__main__":
    main()
