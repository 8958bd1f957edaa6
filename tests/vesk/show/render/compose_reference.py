#!/usr/bin/env python3
"""numpy reference of a layer composed onto a screen, for every blend mode.

argv[1]: JSON {"width": W, "height": H, "cases": [{"mode": n, "opacity": g, "master": m}, ...]}.
argv[2]: output file, float32 RGBA per pixel (bottom row first, as glReadPixels gives it), case after case.

The pictures are those the test uploads: the layer at (x, y) holds combination x % 27 of the values 0, 128
and 255 in red, green and blue, and alpha value x // 27; the background at (x, y) holds combination y % 27 and
alpha value (y + 1) % 3. Both are 8-bit; the draw target is RGBA32F, so nothing is clamped after the layer
program (blending in float keeps negative and large results).
"""
import json
import sys

import numpy as np

VALUES = np.array([0, 128, 255], float) / 255.0
EPS = 1.0 / 4096.0


def combination(index):
    index = index % 27
    return np.stack([VALUES[index // 9], VALUES[(index // 3) % 3], VALUES[index % 3]], -1)


def layer_picture(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return np.concatenate([combination(x), VALUES[(x // 27) % 3][..., None]], -1)


def background_picture(w, h):
    y, x = np.mgrid[0:h, 0:w]
    return np.concatenate([combination(y), VALUES[(y + 1) % 3][..., None]], -1)


def hue_2_rgb(h):
    return np.clip(np.stack([abs(6 * h - 3) - 1, 2 - abs(6 * h - 2), 2 - abs(6 * h - 4)], -1), 0, 1)


def hsl_2_rgb(h, s, l):
    c = (1 - abs(2 * l - 1)) * s
    return (hue_2_rgb(h / 360) - 0.5) * c[..., None] + l[..., None]


def rgb_2_hsl(c):
    """The blend modes' HSL: saturation is the product 2 d L; grey below a spread of 0.01."""
    r, g, b = c[..., 0], c[..., 1], c[..., 2]
    mx = c.max(-1)
    mn = c.min(-1)
    d = mx - mn
    l = (mx + mn) / 2
    safe = np.where(d < 0.01, 1, d)
    dr, dg, db = (((mx[..., None] - c) / 6 + safe[..., None] / 2) / safe[..., None]).transpose(2, 0, 1)
    h = np.where(r == mx, db - dg, np.where(g == mx, 1 / 3 + dr - db, 2 / 3 + dg - dr))
    h = np.where(h < 0, h + 1, h)
    h = np.where(h > 1, h - 1, h)
    grey = d < 0.01
    return np.where(grey, 0, h * 360), np.where(grey, 0, d * l * 2), l


def hsl_mode(which):
    def blend(a, b):
        ah, as_, al = rgb_2_hsl(a)
        bh, bs, bl = rgb_2_hsl(b)
        return {
            "color": lambda: hsl_2_rgb(bh, bs, al),
            "hue": lambda: hsl_2_rgb(bh, as_, al),
            "saturation": lambda: hsl_2_rgb(ah, bs, al),
            "luminosity": lambda: hsl_2_rgb(ah, as_, bl),
        }[which]()

    return blend


FORMULAS = {
    10: lambda a, b: np.where(a < 0.5, 2 * a * b, 1 - 2 * (1 - a) * (1 - b)),
    11: lambda a, b: np.where(b < 0.5, 2 * a * b + a * a * (1 - 2 * b), 2 * a * (1 - b) + np.sqrt(a) * (2 * b - 1)),
    12: lambda a, b: np.where(b < 0.5, 2 * a * b, 1 - 2 * (1 - a) * (1 - b)),
    13: lambda a, b: a * b,
    15: hsl_mode("color"),
    16: lambda a, b: a / np.maximum(1 - b, EPS),
    17: lambda a, b: 1 - (1 - a) / np.maximum(b, EPS),
    18: lambda a, b: a + b - 1,
    19: lambda a, b: a / np.maximum(b, EPS),
    20: lambda a, b: np.abs(a - b),
    21: lambda a, b: 1 - (1 - b) * (1 - a),
    22: lambda a, b: 0.5 - 2 * (b - 0.5) * (a - 0.5),
    23: hsl_mode("hue"),
    24: hsl_mode("saturation"),
    25: hsl_mode("luminosity"),
}

# mode -> (RGB equation, source factor, destination factor, colour rule); the alpha equation is max for all.
# Mode 0 leaves the blend function as the test sets it before the compose (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
MIX = ("add", "src_alpha", "one_minus_src_alpha", "alpha")
STATES = {
    0: MIX,
    1: MIX,
    2: ("add", "src_alpha", "one", "alpha"),
    3: ("reverse_subtract", "src_alpha", "one", "alpha"),
    4: ("subtract", "src_alpha", "one", "alpha"),
    5: ("max", None, None, "colour"),
    6: ("min", None, None, "colour"),
    7: ("add", "one", "one_minus_src_alpha", "premultiplied"),
    8: ("add", "dst_color", "zero", "alpha"),
    9: ("add", "one", "one_minus_src_color", "premultiplied"),
    14: ("add", "dst_color", "one_minus_src_alpha", "alpha"),
}


def factor(name, src, dst):
    return {
        "src_alpha": lambda: src[..., 3:4],
        "one": lambda: np.ones_like(src[..., :3]),
        "zero": lambda: np.zeros_like(src[..., :3]),
        "one_minus_src_alpha": lambda: 1 - src[..., 3:4],
        "dst_color": lambda: dst[..., :3],
        "one_minus_src_color": lambda: 1 - src[..., :3],
    }[name]()


def compose(mode, g, m, w, h):
    layer = layer_picture(w, h)
    background = background_picture(w, h)
    a = background[..., :3]
    b = layer[..., :3]
    rgb = FORMULAS[mode](a, b) if mode in FORMULAS else b
    equation, sf, df, rule = STATES.get(mode, MIX)
    colour = {"alpha": [m, m, m, g], "colour": [g * m, g * m, g * m, 1], "premultiplied": [g * m, g * m, g * m, g]}
    src = np.concatenate([rgb, layer[..., 3:]], -1) * np.array(colour[rule])
    dst = background
    if equation in ("max", "min"):
        out_rgb = (np.maximum if equation == "max" else np.minimum)(src[..., :3], dst[..., :3])
    else:
        s = src[..., :3] * factor(sf, src, dst)
        d = dst[..., :3] * factor(df, src, dst)
        out_rgb = {"add": s + d, "subtract": s - d, "reverse_subtract": d - s}[equation]
    out_alpha = np.maximum(src[..., 3], dst[..., 3])
    return np.concatenate([out_rgb, out_alpha[..., None]], -1)


def main():
    with open(sys.argv[1]) as f:
        c = json.load(f)
    w, h = c["width"], c["height"]
    with open(sys.argv[2], "wb") as f:
        for case in c["cases"]:
            f.write(compose(case["mode"], case["opacity"], case["master"], w, h).astype(np.float32).tobytes())


main()
