#!/usr/bin/env python3
"""Writes the program's own pictures as SVG, in the skin's look (dark tiles, light symbols, amber accents):

- background.svg: the start-up splash, 800 x 800. The splash draws three texts over it (products/sorvel/app/
  start_up.cpp): "build_type" in (660, 681) 54 x 32, "version" in (619, 744) 59 x 34 and "progress" in
  (310, 760) 200 x 32; the picture leaves those places plain so the white texts read.
- sorvel_icon.svg: the program icon, 256 x 256.

Run it again after editing: python3 assets/sorvel/make_pictures.py. The build renders each SVG to a PNG of the
same name with rsvg-convert (products/sorvel/CMakeLists.txt).
"""

import math
from pathlib import Path

HERE = Path(__file__).resolve().parent
AMBER = "#f0a020"
LIGHT = "#e8ecf0"
DARK = "#1c2026"
DARKER = "#0e1014"


def spiral_marks(cx, cy, inner, outer, turns, count, colour, width):
    """The mark: arcs of a widening spiral, as a potter's wheel (the name) seen from above."""
    parts = []
    for k in range(count):
        start = 2 * math.pi * k / count
        points = []
        for step in range(0, 41):
            t = step / 40
            angle = start + t * turns * 2 * math.pi / count
            radius = inner + (outer - inner) * t
            points.append(f"{cx + radius * math.cos(angle):.1f},{cy + radius * math.sin(angle):.1f}")
        parts.append(
            f'<polyline points="{" ".join(points)}" fill="none" stroke="{colour}" '
            f'stroke-width="{width}" stroke-linecap="round"/>'
        )
    return "\n  ".join(parts)


def background():
    marks = spiral_marks(400, 330, 40, 210, 3.0, 7, AMBER, 10)
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="800" height="800" viewBox="0 0 800 800">
  <defs>
    <radialGradient id="glow" cx="50%" cy="42%" r="60%">
      <stop offset="0" stop-color="#2c323b"/>
      <stop offset="1" stop-color="{DARKER}"/>
    </radialGradient>
  </defs>
  <rect width="800" height="800" fill="url(#glow)"/>
  <circle cx="400" cy="330" r="232" fill="none" stroke="{LIGHT}" stroke-opacity="0.18" stroke-width="3"/>
  <circle cx="400" cy="330" r="28" fill="{LIGHT}"/>
  {marks}
  <text x="400" y="628" text-anchor="middle" font-family="Liberation Sans, DejaVu Sans, sans-serif"
        font-size="64" font-weight="bold" letter-spacing="14" fill="{LIGHT}">SORVEL</text>
  <text x="400" y="662" text-anchor="middle" font-family="Liberation Sans, DejaVu Sans, sans-serif"
        font-size="18" letter-spacing="4" fill="{LIGHT}" fill-opacity="0.6">MEDIA SERVER</text>
  <rect x="300" y="756" width="220" height="40" rx="8" fill="{DARK}" stroke="{LIGHT}" stroke-opacity="0.2"/>
  <rect x="652" y="677" width="70" height="40" rx="8" fill="{AMBER}"/>
  <rect x="612" y="740" width="73" height="42" rx="8" fill="{DARK}" stroke="{LIGHT}" stroke-opacity="0.2"/>
</svg>
"""


def icon():
    marks = spiral_marks(128, 128, 14, 92, 3.0, 7, AMBER, 9)
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <rect x="8" y="8" width="240" height="240" rx="40" fill="{DARK}" stroke="{DARKER}" stroke-width="6"/>
  <circle cx="128" cy="128" r="12" fill="{LIGHT}"/>
  {marks}
</svg>
"""


def main():
    (HERE / "background.svg").write_text(background())
    (HERE / "sorvel_icon.svg").write_text(icon())


if __name__ == "__main__":
    main()
