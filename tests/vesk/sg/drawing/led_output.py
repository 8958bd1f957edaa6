#!/usr/bin/env python3
"""numpy reference of an LED processor's output.

Arguments: W H tw th bg brightness contrast intensity w_off h_off, the source picture's tw*th texels as r g b
bytes (row 0 the picture's bottom), then per quad: src x y w h, dst x y w h, orientation, flip, flap, opacity,
has_source (0/1). Prints W*H triples in GL order (row 0 at the bottom): the expected bytes, or -1 -1 -1 where a
pixel lies within a pixel of a rectangle's edge or a texel's edge (nearest sampling is ambiguous there).
"""
import sys

import numpy as np


def turned(u, v, orientation):
    # Destination corner i shows source corner (orientation + i) mod 4: each step maps (u, v) to (1 - v, u).
    for _ in range(orientation % 4):
        u, v = 1.0 - v, u
    return u, v


def main():
    a = [float(x) for x in sys.argv[1:]]
    w, h, tw, th = (int(x) for x in a[:4])
    bg, brightness, contrast, intensity, w_off, h_off = a[4:10]
    at = 10
    texels = np.array(a[at:at + tw * th * 3]).reshape(th, tw, 3) / 255.0
    at += tw * th * 3
    image = np.full((h, w, 3), bg / 255.0)
    unsure = np.zeros((h, w), dtype=bool)
    while at < len(a):
        q = a[at:at + 13]
        at += 13
        sx, sy, sw, sh, dx, dy, dw, dh = q[:8]
        orientation, flip, flap, opacity, has_source = int(q[8]), q[9] > 0.5, q[10] > 0.5, q[11], q[12] > 0.5
        if flap:
            dx, dw = dx + dw, -dw
        if flip:
            dy, dh = dy + dh, -dh
        dx += w_off
        dy -= h_off
        for gy in range(h):
            y = 1.0 - (gy + 0.5) / h  # downwards from the top
            for gx in range(w):
                x = (gx + 0.5) / w
                u = (x - dx) / dw
                v = (y - dy) / dh
                if not (0.0 <= u <= 1.0 and 0.0 <= v <= 1.0):
                    continue
                if min(u, 1 - u) * abs(dw) * w < 1.0 or min(v, 1 - v) * abs(dh) * h < 1.0:
                    unsure[gy, gx] = True
                if not has_source:
                    continue
                su, sv = turned(u, v, orientation)
                tx = (sx + su * sw) * tw
                ty = (1.0 - (sy + sv * sh)) * th
                if min(tx % 1.0, 1 - tx % 1.0) < 0.2 or min(ty % 1.0, 1 - ty % 1.0) < 0.2:
                    unsure[gy, gx] = True
                c = texels[min(int(ty), th - 1), min(int(tx), tw - 1)] * intensity
                c = np.clip((c + brightness) * contrast, 0.0, 1.0)
                image[gy, gx] = c * opacity + image[gy, gx] * (1.0 - opacity)
    out = np.rint(image * 255.0).astype(int)
    out[unsure] = -1
    print(" ".join(str(v) for v in out.reshape(-1)))


main()
