#!/usr/bin/env python3
"""numpy reference of the colour decision list and the colour-space transform for the GL tests.

argv[1]: JSON case {"effect": "cdl", "slopes": [3], "offsets": [3], "powers": [3], "saturation": s} or
         {"effect": "transform", "src": i, "dst": j, "linearize": bool, "encode": bool}
argv[2]: the input picture, float32 RGBA, bottom row first
argv[3]: the expected output, float32 RGBA, written here

The colour-space matrices are rebuilt here from the published RGB-to-XYZ tables and the Bradford
matrices, independently of the engine's code.
"""
import json
import sys

import numpy as np

RGB_TO_XYZ = {
    "709": [[0.412453, 0.35758, 0.180423], [0.212671, 0.71516, 0.072169], [0.019334, 0.119193, 0.950227]],
    "625": [[0.430554, 0.34155, 0.178352], [0.222004, 0.706655, 0.071341], [0.020182, 0.129553, 0.939322]],
    "525": [[0.393521, 0.365258, 0.191677], [0.212376, 0.70106, 0.086564], [0.018739, 0.111934, 0.958385]],
    "ap0": [[0.9525524, 0.0, 0.0000936786], [0.3439665, 0.7281661, -0.07213254], [0.0, 0.0, 1.008825]],
    "ap1": [[0.6624542, 0.1340042, 0.1561877], [0.2722287, 0.6740817, 0.05368952],
            [-0.00557465, 0.004060734, 1.010339]],
    "xyz": np.eye(3).tolist(),
}
WHITE = {"709": (0.3127, 0.3290), "625": (0.3127, 0.3290), "525": (0.3127, 0.3290),
         "ap0": (0.32168, 0.33767), "ap1": (0.32168, 0.33767), "xyz": (1 / 3, 1 / 3)}
# Colour spaces 0..6: primaries, decode, encode.
SPACES = [("709", "srgb", "srgb"), ("709", "709", "709"), ("625", "709", "bt1886"), ("525", "709", "bt1886"),
          ("ap0", None, None), ("ap1", "cct", "cct"), ("xyz", None, None)]
BRADFORD = np.array([[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]])


def matrix(src, dst):
    if src == dst:
        return np.eye(3)
    a, b = SPACES[src][0], SPACES[dst][0]
    adaptation = np.eye(3)
    if a != b:
        def response(white):
            x, y = white
            return BRADFORD @ np.array([x / y, 1.0, (1 - x - y) / y])
        adaptation = np.linalg.inv(BRADFORD) @ np.diag(response(WHITE[b]) / response(WHITE[a])) @ BRADFORD
    return np.linalg.inv(np.array(RGB_TO_XYZ[b])) @ adaptation @ np.array(RGB_TO_XYZ[a])


def decode(kind, c):
    if kind == "srgb":
        return np.where(c < 0.04045, c / 12.92, np.power(np.maximum((c + 0.055) / 1.055, 0), 2.4))
    if kind == "709":
        return np.where(c < 0.081, c / 4.5, np.power(np.maximum((c + 0.099) / 1.099, 0), 2.4))
    if kind == "cct":
        top = (np.log2(65504) + 9.72) / 17.52
        return np.where(c <= 0.155251141552511, (c - 0.0729055341958355) / 10.5402377416545,
                        np.where(c >= top, 65504.0, np.exp2(c * 17.52 - 9.72)))
    return c


def encode(kind, c):
    if kind == "srgb":
        return np.where(c < 0.0031308, 12.92 * c, 1.055 * np.power(np.maximum(c, 0), 1 / 2.4) - 0.055)
    if kind == "709":
        return np.where(c < 0.018, 4.5 * c, 1.099 * np.power(np.maximum(c, 0), 0.45) - 0.099)
    if kind == "bt1886":
        return np.power(np.maximum(c, 0), 1 / 2.4)
    if kind == "cct":
        return np.where(c <= 0.0078125, 10.5402377416545 * c + 0.0729055341958355,
                        (np.log2(np.maximum(c, 1e-30)) + 9.72) / 17.52)
    return c


def main():
    case = json.load(open(sys.argv[1]))
    pixels = np.fromfile(sys.argv[2], dtype=np.float32).reshape(-1, 4).astype(np.float64)
    rgb, alpha = pixels[:, :3], pixels[:, 3:]
    if case["effect"] == "cdl":
        sop = np.power(np.maximum(rgb * case["slopes"] + case["offsets"], 0), case["powers"])
        luma = sop @ np.array([0.2126, 0.7152, 0.0722])
        out = luma[:, None] + case["saturation"] * (sop - luma[:, None])
    else:
        src, dst = case["src"], case["dst"]
        out = decode(SPACES[src][1], rgb) if case["linearize"] else rgb
        out = out @ matrix(src, dst).T
        out = encode(SPACES[dst][2], out) if case["encode"] else out
    np.concatenate([out, alpha], axis=1).astype(np.float32).tofile(sys.argv[3])


main()
