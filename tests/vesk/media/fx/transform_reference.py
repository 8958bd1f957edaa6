#!/usr/bin/env python3
"""numpy reference of the transform renderer for the GL tests.

Reads one case from a JSON file (argv[1]) and writes to a file (argv[2]) the expected RGBA8 output (bottom row
first, as glReadPixels gives it) followed by one byte per pixel: 1 where the pixel is certain, 0 where its
centre lies within a hair of a texel or quad edge (nearest sampling may fall either way there).
"""
import json
import math
import sys

import numpy as np


def picture(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([(16 * x + 8) % 256, (16 * y + 8) % 256, np.full_like(x, 128), 255 - 8 * x], -1) / 255.0


def alpha_picture(w, h):
    y, x = np.mgrid[0:h, 0:w]
    grey = 32 * x + 16
    return np.stack([grey, grey, grey, 32 * y + 16], -1) / 255.0


def background(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([4 * x, 4 * y, 252 - 4 * x, np.full_like(x, 255)], -1) / 255.0


EPS = 1.0 / 4096.0
BLENDS = {
    10: lambda a, b: np.where(a < 0.5, 2 * a * b, 1 - 2 * (1 - a) * (1 - b)),
    13: lambda a, b: a * b,
    16: lambda a, b: a / np.maximum(1 - b, EPS),
    18: lambda a, b: a + b - 1,
    19: lambda a, b: a / np.maximum(b, EPS),
    20: lambda a, b: np.abs(a - b),
    22: lambda a, b: 0.5 - 2 * (b - 0.5) * (a - 0.5),
}


def fetch(img, t, hq=None):
    if hq is not None:
        fx, fy = hq
        total = 0
        for j in range(int(math.ceil(fy))):
            for i in range(int(math.ceil(fx))):
                total = total + min(max(fx - i, 0), 1) * min(max(fy - j, 0), 1) * fetch(img, t + np.array([i, j]))
        return total / (fx * fy)
    h, w = img.shape[:2]
    i = np.clip(np.floor(t[..., 0]).astype(int), 0, w - 1)
    j = np.clip(np.floor(t[..., 1]).astype(int), 0, h - 1)
    return img[j, i]


def near_edge(values, eps=1e-3):
    return np.abs(values - np.round(values)) < eps


def main():
    with open(sys.argv[1]) as f:
        c = json.load(f)
    W, H = c["out"]
    tw, th = c["pic"]
    img = picture(tw, th)
    x, y, sx, sy = c["x"], c["y"], c["sx"], c["sy"]
    ox, oy = c.get("pivot", [0, 0])
    rz = math.radians(c.get("rotate_z", 0))
    py_, px_ = np.mgrid[0:H, 0:W]
    sxy = np.stack([px_ + 0.5, py_ + 0.5], -1).astype(float)
    # Screen = T(P) Rz T(-P) S(W, H) q: invert it.
    P = np.array([W * (x + ox), H * (y + oy)])
    d = sxy - P
    cos, sin = math.cos(-rz), math.sin(-rz)
    r = np.stack([cos * d[..., 0] - sin * d[..., 1], sin * d[..., 0] + cos * d[..., 1]], -1) + P
    q = r / np.array([W, H])
    n = (q - np.array([x - sx / 2, y - sy / 2])) / np.array([sx, sy])
    inside = (n[..., 0] >= 0) & (n[..., 0] < 1) & (n[..., 1] >= 0) & (n[..., 1] < 1)
    tc = n * np.array([tw, th])
    certain = ~(near_edge(n[..., 0] * tw, 2e-3) | near_edge(n[..., 1] * th, 2e-3))
    colour = np.array(c.get("colour", [1, 1, 1, 1]))

    if c.get("straight"):
        out = fetch(img, tc)
    else:
        left, right, top, bottom = c.get("crop", [0, 1, 1, 0])
        pan = np.array(c.get("pan", [0, 0]))
        size = np.array([tw, th], float)
        sampled = np.zeros(tc.shape[:2] + (4,))
        edge = np.zeros(tc.shape[:2] + (2,))
        if c.get("resize"):
            u = tc / size
            u = np.stack([u[..., 0] * (right - left) + left, u[..., 1] * (top - bottom) + bottom], -1)
            edge = np.stack([np.minimum(abs(right - u[..., 0]), abs(left - u[..., 0])),
                             np.minimum(abs(bottom - u[..., 1]), abs(top - u[..., 1]))], -1)
            u = u - pan
            t = u * size
            ok = (t[..., 0] >= 0) & (t[..., 0] < tw) & (t[..., 1] >= 0) & (t[..., 1] < th)
            sampled[ok] = fetch(img, t)[ok]
            edge[ok] = edge[ok] / np.array([right - left, top - bottom])
            certain &= ~(near_edge(t[..., 0], 2e-3) | near_edge(t[..., 1], 2e-3))
        else:
            t = tc + pan * size
            u = t / size
            ok = (left < u[..., 0]) & (u[..., 0] < right) & (bottom < u[..., 1]) & (u[..., 1] < top)
            sampled[ok] = fetch(img, t, c.get("hq"))[ok]
            e = np.stack([np.minimum(abs(right - u[..., 0]), abs(left - u[..., 0])),
                          np.minimum(abs(bottom - u[..., 1]), abs(top - u[..., 1]))], -1)
            edge[ok] = e[ok]
            certain &= ~(near_edge(t[..., 0], 2e-3) | near_edge(t[..., 1], 2e-3))
        rgb = sampled[..., :3].copy()
        b, k = c.get("bc", [0, 0])
        if abs(b) > 0.001 or abs(k) > 0.001:
            rgb = (rgb + b - 0.5) * max(k + 1, 0) + 0.5
        rgb = rgb * np.array(c.get("gain", [1, 1, 1]))
        rgb = np.clip(rgb, 0, 1)  # the picture is 8-bit: the clamp flag is on
        if "blend" in c:
            rgb = BLENDS[c["blend"]](background(W, H)[..., :3], rgb)
        out = np.concatenate([rgb, sampled[..., 3:]], -1)
        alpha = c.get("alpha")  # [brightness, contrast, gamma, invert, from_intensity, show, use source]
        if alpha is not None:
            ab, ac, ag, ai, intensity, show, use_source = alpha
            src = fetch(alpha_picture(8, 8), (tc / size) * np.array([8, 8])) if use_source else sampled
            a = src[..., :3].sum(-1) * 0.333 if intensity else src[..., 3]
            a = np.power(a * ac, ag) + ab
            if ai:
                a = 1 - a
            out[..., 3] = a
            if show:
                out = np.concatenate([np.repeat(a[..., None], 3, -1), np.ones_like(a)[..., None]], -1)
        s = c.get("soft", 0)
        if s > 0:
            out[..., 3] *= np.where(edge[..., 0] < s, edge[..., 0] / s, 1)
            out[..., 3] *= np.where(edge[..., 1] < s, edge[..., 1] / s, 1)
            certain &= ~(np.abs(edge[..., 0] - s) < 1e-3) & ~(np.abs(edge[..., 1] - s) < 1e-3)
    out = out * colour
    out[~inside] = 0
    certain &= ~(near_edge(n[..., 0] * tw, 2e-3) & ~inside)
    pixels = np.clip(np.round(out * 255), 0, 255).astype(np.uint8)
    with open(sys.argv[2], "wb") as f:
        f.write(pixels.tobytes())
        f.write(certain.astype(np.uint8).tobytes())


main()
