#!/usr/bin/python3
"""The example project's picture as numpy composes it, compared with a grab of the server's output window.

usage: compose_reference.py PROJECT GRAB WIDTH HEIGHT

PROJECT holds content/ and example_layers.txt (picture, blend mode, opacity; first drawn first); GRAB is the
window's pixels as raw 8-bit RGB rows, top row first (ImageMagick's "import -window ID rgb:GRAB"). Prints
"max_error N" (the largest channel difference in 1/255 steps), where it lies, and the error against the
compositions of fewer layers (so a missing or extra layer shows by name). Exit status 0 when it could compare.

The composition follows the screen's compose pass: the target starts cleared, every layer is drawn in list
order at full canvas with its opacity g (master factor 1) into an 8-bit RGB target, so each result is rounded
to 1/255 before the next layer reads it:
  Mix      b*g + a*(1-g)                    (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
  Add      a + b*g, clamped                 (GL_SRC_ALPHA, GL_ONE)
  Screen   s + a*(1-s), s = b*g             (colour (g, g, g, g); GL_ONE, GL_ONE_MINUS_SRC_COLOR)
  Overlay  f*g + a*(1-g), f = 2ab if a < 0.5 else 1 - 2(1-a)(1-b), a the background copy
"""
import subprocess
import sys

import numpy as np


def load(path, width, height):
    raw = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    picture = np.frombuffer(raw, dtype=np.uint8)
    if picture.size != width * height * 3:
        sys.exit(f"{path} is not {width}x{height} RGB ({picture.size} values)")
    return picture.reshape(height, width, 3).astype(np.float64) / 255.0


def blend(mode, a, b, g):
    if mode == "Mix":
        return b * g + a * (1.0 - g)
    if mode == "Add":
        return np.minimum(a + b * g, 1.0)
    if mode == "Screen":
        s = b * g
        return s + a * (1.0 - s)
    if mode == "Overlay":
        f = np.where(a < 0.5, 2.0 * a * b, 1.0 - 2.0 * (1.0 - a) * (1.0 - b))
        return f * g + a * (1.0 - g)
    sys.exit(f"no reference for the blend mode {mode}")


def main():
    project, grab_path, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    layers = []
    with open(f"{project}/example_layers.txt") as table:
        for line in table:
            if line.strip():
                picture, mode, opacity = line.split()
                layers.append((picture, mode, float(opacity)))
    grab = np.fromfile(grab_path, dtype=np.uint8)
    if grab.size != width * height * 3:
        print(f"max_error 255 the grab holds {grab.size} values, not {width}x{height} RGB")
        return 0
    grab = grab.reshape(height, width, 3).astype(np.int32)

    target = np.zeros((height, width, 3))
    errors = []
    for picture, mode, opacity in layers:
        target = np.round(np.clip(blend(mode, target, load(f"{project}/content/{picture}", width, height), opacity),
                                  0.0, 1.0) * 255.0) / 255.0
        errors.append(np.abs(grab - np.round(target * 255.0).astype(np.int32)))
    error = errors[-1]
    y, x, c = np.unravel_index(np.argmax(error), error.shape)
    prefixes = ", ".join(f"{k + 1} layer{'s' if k else ''}: {int(e.max())}" for k, e in enumerate(errors))
    print(f"max_error {int(error.max())} at x {x} y {y} channel {c} (window {grab[y, x].tolist()}, "
          f"reference {np.round(target[y, x] * 255).astype(int).tolist()}); mean {error.mean():.3f}; "
          f"against the first {prefixes}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
