#!/usr/bin/python3
"""The example project's picture as numpy composes it, compared with a grab of the server's output window.

usage: compose_reference.py PROJECT GRAB WIDTH HEIGHT

PROJECT holds content/ and example_layers.txt (picture, blend mode, opacity; first drawn first); GRAB is the
window's pixels as raw 8-bit RGB rows, top row first (ImageMagick's "import -window ID rgb:GRAB"). Prints
"max_error N" (the largest channel difference in 1/255 steps), "above_2 P" (the per cent of channel values
more than 2/255 off), where the largest lies, and the error against the compositions of fewer layers (so a
missing or extra layer shows by name). Exit status 0 when it could compare.

The composition follows the screen's compose pass: the target starts cleared, every layer is drawn in list
order at full canvas with its opacity g (master factor 1) into the screen's 8-bit RGB texture, so each layer's
blend is written into 8 bits before the next one. The steps, as GL takes them on an 8-bit target:
  - a texel c of an 8-bit picture (or of the Overlay's background copy) reads as the float c * (1/255);
  - the fragment program computes in single precision;
  - its colour and alpha are stored as 8-bit values, round(x * 255) with ties to even;
  - the blend unit multiplies two 8-bit values a, b as (ab + (ab >> 8) + 128) >> 8 (ab/255 rounded) and adds
    with saturation at 255.
Per blend mode (a the target, b the picture's texel, s the fragment's colour, 8-bit values):
  Mix      s*g + a*(255-g)                  (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA; g the fragment's alpha)
  Add      a + s*g                          (GL_SRC_ALPHA, GL_ONE)
  Screen   s + a*(255-s), s = b*g           (colour (g, g, g, g); GL_ONE, GL_ONE_MINUS_SRC_COLOR)
  Overlay  s*g + a*(255-g), s = 2ab if a < 0.5 else 1 - 2(1-a)(1-b), a read from the 8-bit background copy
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
    return picture.reshape(height, width, 3).astype(np.int64)


f32 = np.float32


def texel(c):
    """8-bit values as a texture fetch gives them to the fragment program."""
    return np.asarray(c).astype(f32) * f32(1.0 / 255.0)


def unorm8(x):
    """A fragment value as the 8-bit target stores it: round(x * 255), ties to even, in single precision."""
    x = np.clip(np.asarray(x, dtype=f32), f32(0.0), f32(1.0))
    return np.rint(x * f32(255.0)).astype(np.int64)


def blend_product(a, b):
    """Two 8-bit values multiplied as the blend unit does: ab/255 rounded."""
    ab = a * b
    return (ab + (ab >> 8) + 128) >> 8


def blend(mode, a, b, g):
    if mode == "Screen":
        # The opacity scales the fragment's colour, which then is the blend's source factor.
        s = unorm8(texel(b) * f32(g))
        return np.minimum(s + blend_product(a, 255 - s), 255)
    # The opacity is the fragment's alpha, the blend's source factor.
    alpha = unorm8(g)
    if mode == "Mix":
        return np.minimum(blend_product(unorm8(texel(b)), alpha) + blend_product(a, 255 - alpha), 255)
    if mode == "Add":
        return np.minimum(a + blend_product(unorm8(texel(b)), alpha), 255)
    if mode == "Overlay":
        x, y = texel(a), texel(b)
        s = unorm8(np.where(x < f32(0.5), f32(2.0) * x * y, f32(1.0) - f32(2.0) * (f32(1.0) - x) * (f32(1.0) - y)))
        return np.minimum(blend_product(s, alpha) + blend_product(a, 255 - alpha), 255)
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

    target = np.zeros((height, width, 3), dtype=np.int64)
    errors = []
    for picture, mode, opacity in layers:
        target = blend(mode, target, load(f"{project}/content/{picture}", width, height), opacity)
        errors.append(np.abs(grab - target))
    error = errors[-1]
    y, x, c = np.unravel_index(np.argmax(error), error.shape)
    prefixes = ", ".join(f"{k + 1} layer{'s' if k else ''}: {int(e.max())}" for k, e in enumerate(errors))
    print(f"max_error {int(error.max())} above_2 {100.0 * (error > 2).mean():.4f} at x {x} y {y} channel {c} "
          f"(window {grab[y, x].tolist()}, "
          f"reference {target[y, x].tolist()}); mean {error.mean():.3f}; "
          f"against the first {prefixes}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
