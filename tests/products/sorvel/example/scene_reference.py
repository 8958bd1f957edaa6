#!/usr/bin/python3
"""The projected example (scripts/make_example.sh --scene) as numpy sees it, against a grab of the server's window.

usage: scene_reference.py PROJECT GRAB

PROJECT holds content/, example_layers.txt (the show's layers) and example_scene.txt (one chosen projection a
line: name, eye x y z, vertical field of view in degrees, aspect, output width, height). GRAB is the window's
pixels as raw 8-bit RGB rows, top row first, the outputs side by side in the order of example_scene.txt.

The reference: the master screen composed as compose_reference.py composes it; for every output pixel the ray
of its projector meets the screen mesh (z = 0, 4 x 2.25 units, texture coordinates (x / 4 + 0.5, y / 2.25 +
0.5), v = 0 the picture's bottom row) and takes the screen's colour there (bilinear); the projector's blend
weight at that world point is its closeness to its own image border, min(1 - |x|, 1 - |y|) in normalised
device coordinates, over the sum of every projector's; the output is the colour times the mask curve of the
weight (exponent 1, gain 1, gamma 2.2: w ** (1 / 2.2)).

Prints, over the pixels at least MARGIN pixels from the output's border and from the edge of the other
projector's image:
  blend_max_error N      the largest channel difference (1/255 steps) where both projectors light the screen
  outside_max_error N    the same where only the output's own projector does (content unattenuated)
  outside_attenuation N  the largest amount by which the window is darker than the unblended content there
  sum_error E            at the world point (0, 0.2, 0) of the overlap: |sum over the outputs of
                         (output / content) ** 2.2 - 1|, the outputs added back through the mask curve
Exit status 0 when it could compare.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compose_reference import blend, load  # noqa: E402

MARGIN = 4
SCREEN_W = 4.0
SCREEN_H = 2.25
GAMMA = 2.2
f32 = np.float32


def read_scene(project):
    projectors = []
    with open(f"{project}/example_scene.txt") as table:
        for line in table:
            if line.strip():
                name, ex, ey, ez, fovy, aspect, width, height = line.split()
                projectors.append(dict(name=name, eye=np.array([float(ex), float(ey), float(ez)]),
                                       tan_y=np.tan(np.radians(float(fovy)) / 2.0), aspect=float(aspect),
                                       width=int(width), height=int(height)))
    return projectors


def master_screen(project, width, height):
    target = np.zeros((height, width, 3), dtype=np.int64)
    with open(f"{project}/example_layers.txt") as table:
        for line in table:
            if line.strip():
                picture, mode, opacity = line.split()
                target = blend(mode, target, load(f"{project}/content/{picture}", width, height), float(opacity))
    return target


def ndc(p, points):
    """Normalised device x, y of world points (..., 3) through a projector looking down -z."""
    depth = p["eye"][2] - points[..., 2]
    x = (points[..., 0] - p["eye"][0]) / depth / (p["tan_y"] * p["aspect"])
    y = (points[..., 1] - p["eye"][1]) / depth / p["tan_y"]
    return x, y


def closeness(p, points):
    x, y = ndc(p, points)
    inside = (np.abs(x) < 1.0) & (np.abs(y) < 1.0)
    return np.where(inside, np.minimum(1.0 - np.abs(x), 1.0 - np.abs(y)), 0.0)


def sample(master, u, v):
    """Bilinear texel fetch at texture coordinates (u, v), v = 0 the bottom row, in texel centres."""
    height, width, _ = master.shape
    gl_rows = master[::-1].astype(np.float64)  # GL row 0 = the picture's bottom row
    x = np.clip(u * width - 0.5, 0.0, width - 1.0)
    y = np.clip(v * height - 0.5, 0.0, height - 1.0)
    x0 = np.floor(x).astype(int)
    y0 = np.floor(y).astype(int)
    x1 = np.minimum(x0 + 1, width - 1)
    y1 = np.minimum(y0 + 1, height - 1)
    fx = (x - x0)[..., None]
    fy = (y - y0)[..., None]
    top = gl_rows[y0, x0] * (1 - fx) + gl_rows[y0, x1] * fx
    bottom = gl_rows[y1, x0] * (1 - fx) + gl_rows[y1, x1] * fx
    return top * (1 - fy) + bottom * fy


def world_points(p):
    """The screen point seen by every pixel of the projector's output (rows top first)."""
    w, h = p["width"], p["height"]
    xs = (np.arange(w) + 0.5) / w
    ys = (np.arange(h) + 0.5) / h
    nx, ny = np.meshgrid(2.0 * xs - 1.0, 1.0 - 2.0 * ys)
    dx = nx * p["tan_y"] * p["aspect"]
    dy = ny * p["tan_y"]
    t = p["eye"][2]
    return np.stack([p["eye"][0] + t * dx, p["eye"][1] + t * dy, np.zeros_like(dx)], axis=-1)


def main():
    project, grab_path = sys.argv[1], sys.argv[2]
    projectors = read_scene(project)
    width, height = projectors[0]["width"], projectors[0]["height"]
    master = master_screen(project, width, height)
    grab = np.fromfile(grab_path, dtype=np.uint8)
    count = len(projectors)
    if grab.size != count * width * height * 3:
        print(f"blend_max_error 255 outside_max_error 255 the grab holds {grab.size} values, "
              f"not {count * width}x{height} RGB")
        return 0
    grab = grab.reshape(height, count * width, 3).astype(np.int64)

    blend_error = 0
    outside_error = 0
    attenuation = 0
    worst = ""
    for k, p in enumerate(projectors):
        points = world_points(p)
        own = closeness(p, points)
        others = [closeness(q, points) for j, q in enumerate(projectors) if j != k]
        total = own + sum(others)
        weight = np.where(total > 0, own / np.where(total > 0, total, 1.0), 0.0)
        alpha = np.power(weight.astype(f32), f32(1.0 / GAMMA))
        content = sample(master, points[..., 0] / SCREEN_W + 0.5, points[..., 1] / SCREEN_H + 0.5)
        expected = np.rint(np.clip(content / 255.0 * alpha[..., None], 0.0, 1.0) * 255.0).astype(np.int64)
        window = grab[:, k * width:(k + 1) * width]
        error = np.abs(window - expected).max(axis=-1)

        # Away from the output's border and from the edge of any other projector's image.
        keep = np.zeros((height, width), dtype=bool)
        keep[MARGIN:height - MARGIN, MARGIN:width - MARGIN] = True
        pixel = 2.0 / width  # one pixel in normalised device units
        for q in [q for j, q in enumerate(projectors) if j != k]:
            x, y = ndc(q, points)
            edge = np.minimum(np.abs(np.abs(x) - 1.0), np.abs(np.abs(y) - 1.0))
            keep &= edge > MARGIN * pixel
        overlap = keep & (sum(others) > 0)
        alone = keep & (sum(others) == 0)
        if overlap.any():
            e = int(error[overlap].max())
            if e > blend_error:
                y, x = np.unravel_index(np.argmax(np.where(overlap, error, -1)), error.shape)
                worst += (f" {p['name']} blend worst at x {x} y {y}: window {window[y, x].tolist()} "
                          f"reference {expected[y, x].tolist()};")
            blend_error = max(blend_error, e)
        if alone.any():
            outside_error = max(outside_error, int(error[alone].max()))
            unblended = np.rint(content).astype(np.int64)
            attenuation = max(attenuation, int((unblended - window)[alone].max()))

    # The two outputs added back through the mask curve at a world point of the overlap.
    point = np.array([0.0, 0.2, 0.0])
    content = sample(master, np.array(point[0] / SCREEN_W + 0.5), np.array(point[1] / SCREEN_H + 0.5))
    total = 0.0
    for k, p in enumerate(projectors):
        x, y = ndc(p, point)
        column = int((x + 1.0) / 2.0 * width)
        row = int((1.0 - y) / 2.0 * height)
        shown = grab[row, k * width + column].astype(np.float64)
        channel = int(np.argmax(content))
        total += (shown[channel] / content[channel]) ** GAMMA
    print(f"blend_max_error {blend_error} outside_max_error {outside_error} outside_attenuation {attenuation} "
          f"sum_error {abs(total - 1.0):.4f};{worst}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
