#!/usr/bin/env python3
"""numpy reference of a calibration test pattern at given pixels (labels and mark pictures left out).

Arguments: width height spacing line_width subdivision_width subdivisions(0/1), then points x y ... with y
growing downwards. Prints r g b per point.
"""
import sys

import numpy as np


def cell_colour(row, column, columns):
    e = 1.0 - abs(2.0 * column / columns - 1.0) if columns > 0 else 1.0
    f = (e + 1.0) / 2.0
    return [(e, e, 1), (e, 1, 1), (e, 1, e), (1, 1, e), (1, f, e), (f, e, 1)][row % 6]


def bars(width, height, spacing, line, fine, subdivisions):
    out = []
    for y in np.arange(0, height, spacing):
        out.append((0, y - line / 2, width, line))
        if subdivisions:
            out += [(0, y + spacing * k - fine / 2, width, fine) for k in (0.25, 0.5, 0.75)]
    out.append((0, height - line / 2, width, line))
    for x in np.arange(0, width, spacing):
        out.append((x - line / 2, 0, line, height))
        if subdivisions:
            out += [(x + spacing * k - fine / 2, 0, fine, height) for k in (0.25, 0.5, 0.75)]
    out.append((width - line, 0, line, height))
    return out


def main():
    a = [float(v) for v in sys.argv[1:]]
    width, height, spacing, line, fine, subdivisions = int(a[0]), int(a[1]), int(a[2]), a[3], a[4], a[5] > 0.5
    columns = width // spacing
    grid = bars(width, height, spacing, line, fine, subdivisions)
    rest = a[6:]
    for i in range(0, len(rest), 2):
        x, y = rest[i] + 0.5, rest[i + 1] + 0.5  # pixel centres
        if any(bx <= x < bx + bw and by <= y < by + bh for bx, by, bw, bh in grid):
            print(0, 0, 0)
        else:
            print(*cell_colour(int(y // spacing), int(x // spacing), columns))


if __name__ == "__main__":
    main()
