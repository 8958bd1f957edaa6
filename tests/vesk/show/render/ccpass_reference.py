#!/usr/bin/env python3
"""numpy reference of the colour-correction pass ("color_correction_fp" over a source picture).

argv[1]: JSON {"width": W, "height": H, "cases": [case, ...]}; a case holds the record's values (bc, hsl,
gamma, gain, invert, input_levels, output_levels, shadows, midtones, highlights), "curves" (whether the curves
are not the identity), "lut" (the record's 256 x 1 RGBA float look-up picture) and "scale" (the source's
values are the 8-bit pattern below times scale / 255; a scale other than 1 means a float source, which is not
clamped between steps).
argv[2]: output file, float32 RGBA per pixel, bottom row first, case after case.
"""
import json
import sys

import numpy as np


def source(w, h, scale):
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.stack([(16 * x + 8) % 256, (16 * y + 8) % 256, (37 * x + 53 * y) % 256], -1) / 255.0
    alpha = ((x * 16 + y) % 256) / 255.0
    return np.concatenate([rgb * scale, alpha[..., None]], -1)


def hue_2_rgb(h):
    return np.clip(np.stack([abs(6 * h - 3) - 1, 2 - abs(6 * h - 2), 2 - abs(6 * h - 4)], -1), 0, 1)


def rgb_2_hsl(c):
    v = c.max(-1)
    m = c.min(-1)
    l = (v + m) / 2
    chroma = v - m
    safe = np.where(chroma == 0, 1, chroma)
    d = (v[..., None] - c) / safe[..., None]
    d = d - d[..., [2, 0, 1]]
    d = d + np.array([2, 4, 6])
    # d.brg = step(v, rgb) * d.brg: b takes r's test, r takes g's, g takes b's.
    top = (c >= v[..., None]).astype(float)
    d = np.stack([top[..., 1] * d[..., 0], top[..., 2] * d[..., 1], top[..., 0] * d[..., 2]], -1)
    h = d.max(-1) / 6
    h = h - np.floor(h)
    s = chroma / np.where(chroma == 0, 1, 1 - abs(2 * l - 1))
    h = np.where(chroma == 0, 0, h)
    s = np.where(chroma == 0, 0, s)
    return h * 360, s, l


def hsl_2_rgb(h, s, l):
    c = (1 - abs(2 * l - 1)) * s
    return (hue_2_rgb(h / 360) - 0.5) * c[..., None] + l[..., None]


def lookup(lut, v, channel):
    x = np.clip(v * 255 + 0.5, 0, 255) - 0.5
    i0 = np.floor(x)
    f = x - i0
    i0 = i0.astype(int)
    lo = lut[np.clip(i0, 0, 255), channel]
    hi = lut[np.clip(i0 + 1, 0, 255), channel]
    return lo * (1 - f) + hi * f


def tint(hue):
    return hue_2_rgb(np.array(hue / 360.0)) - hue_2_rgb(np.array(np.fmod(hue + 180, 360) / 360.0))


def correct(c, k, clamp_between):
    def clamp(x):
        return np.clip(x, 0, 1) if clamp_between else x

    hue, sat, light = k["hsl"]
    if light > 0.001 or light < -0.001 or hue > 0.001 or sat < 0.99 or sat > 1.01:
        h, s, l = rgb_2_hsl(c)
        h = np.fmod(h + hue, 360)
        s = s * sat
        l = l * (1 + light)
        if clamp_between:
            s, l = np.clip(s, 0, 1), np.clip(l, 0, 1)
        c = hsl_2_rgb(h, s, l)
    b, con = k["bc"]
    if abs(b) > 0.001 or abs(con) > 0.001:
        c = c + b
        c = (c - 0.5) * max(con + 1, 0) + 0.5
    c = c * np.array(k["gain"])
    if k["curves"]:
        lut = np.array(k["lut"], float).reshape(256, 4)
        c = clamp(c)
        c = np.stack([lookup(lut, c[..., i], i) for i in range(3)], -1)
        c = np.stack([lookup(lut, c[..., i], 3) for i in range(3)], -1)
    c = clamp(c)
    inv = np.array(k["invert"]) > 0.5
    c = np.where(inv, 1 - c, c)
    grey = c[..., 0] * 0.3 + c[..., 1] * 0.59 + c[..., 2] * 0.11
    sh, sg = k["shadows"]
    if abs(sg) > 0.001:
        c = clamp(c + tint(sh) * ((np.cos(1.5708 * grey + 1.5708) + 1) * sg / 4)[..., None])
    mh, mg = k["midtones"]
    if abs(mg) > 0.001:
        c = clamp(c + tint(mh) * (((np.cos(-3.14159 + grey * 6.2832) + 1) / 2) * mg / 4)[..., None])
    hh, hg = k["highlights"]
    if abs(hg) > 0.001:
        c = clamp(c + tint(hh) * ((np.cos(1.5708 * grey + 3.14159) + 1) * hg / 4)[..., None])
    black, white = k["input_levels"]
    if black > 0 or white < 1:
        c = (c - black) / (white - black)
    g = np.array(k["gamma"])
    powered = np.power(np.maximum(c, 0), g)
    c = np.where((g > 1.001) | (g < 0.999), powered, c)
    c = clamp(c)
    black, white = k["output_levels"]
    if black > 0 or white < 1:
        c = c * (white - black) + black
    return c


def main():
    with open(sys.argv[1]) as f:
        spec = json.load(f)
    w, h = spec["width"], spec["height"]
    with open(sys.argv[2], "wb") as f:
        for k in spec["cases"]:
            scale = k.get("scale", 1.0)
            src = source(w, h, scale)
            rgb = correct(src[..., :3], k, clamp_between=(scale == 1.0))
            out = np.concatenate([rgb, src[..., 3:]], -1)
            f.write(out.astype(np.float32).tobytes())


main()
