#!/usr/bin/env python3
"""numpy reference of the shader-described and plug-in effects the GL tests draw.

argv[1]: JSON case, one of
         {"effect": "grade", "gain": g, "invert": 0|1, "channel": 0|1|2}
             input 0 times gain, optionally inverted, one channel zeroed (1: red, 2: blue), clamped; alpha kept
         {"effect": "mix", "amount": a}
             input 0 and input 1 (half the size, sampled at the nearest texel) mixed by amount
         {"effect": "gain", "gain": g}
             input 0 times gain, clamped; alpha kept (the test plug-in)
argv[2], argv[3]...: the inputs, RGBA8 bytes, bottom row first, with their size in the JSON ("sizes")
last argv: the expected output, RGBA8, written here
"""
import json
import sys

import numpy as np


def load(path, size):
    w, h = size
    return np.fromfile(path, dtype=np.uint8).reshape(h, w, 4).astype(np.float64) / 255.0


def main():
    case = json.load(open(sys.argv[1]))
    sizes = case["sizes"]
    inputs = [load(p, s) for p, s in zip(sys.argv[2:-1], sizes)]
    a = inputs[0]
    out = a.copy()
    if case["effect"] == "grade":
        rgb = a[..., :3] * case["gain"]
        if case["invert"]:
            rgb = 1.0 - rgb
        if case["channel"] == 1:
            rgb[..., 0] = 0.0
        elif case["channel"] == 2:
            rgb[..., 2] = 0.0
        out[..., :3] = np.clip(rgb, 0.0, 1.0)
    elif case["effect"] == "mix":
        b = inputs[1]
        h, w = a.shape[:2]
        ys = (np.arange(h) * b.shape[0]) // h
        xs = (np.arange(w) * b.shape[1]) // w
        b_up = b[ys][:, xs]
        out = a * (1.0 - case["amount"]) + b_up * case["amount"]
    elif case["effect"] == "gain":
        out[..., :3] = np.clip(a[..., :3] * case["gain"], 0.0, 1.0)
    else:
        raise SystemExit("unknown effect " + case["effect"])
    np.round(np.clip(out, 0.0, 1.0) * 255.0).astype(np.uint8).tofile(sys.argv[-1])


main()
