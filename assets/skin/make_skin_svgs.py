#!/usr/bin/env python3
"""Writes the SVG sources of the UI skin, one file per picture of the skin folder.

The skin is the project's own: every picture is drawn here from simple shapes on a 16-unit grid, in one
look:
  - button-like pictures (elements with a free and a selected picture) are a rounded dark tile with a light
    symbol; the selected picture is an amber tile with a white symbol, the mouse-over picture a lighter tile;
  - status and file icons (one picture) are the symbol alone, light grey with a dark outline so that it
    reads on any background, or in its meaning's colour (error red, warning amber, valid green);
  - frames (button, combo, window bars) are plain gradients that the toolkit stretches.
The toolkit tints the dark parts of a picture with the interface colour and keeps its light parts, so the
tiles are dark greys and the symbols near white.

Usage: make_skin_svgs.py [output folder]   (default: the svg folder beside this script)
The build renders each SVG to a PNG of the same name at the size written in the SVG (rsvg-convert).
"""

import math
import os
import sys

# --- Colours --------------------------------------------------------------------------------------------
GLYPH = "#dcdcdc"
GLYPH_HOT = "#ffffff"
OUTLINE = "#161616"
TILE_TOP, TILE_BOTTOM, TILE_EDGE = "#505050", "#2c2c2c", "#151515"
HOT_TOP, HOT_BOTTOM = "#6a6a6a", "#404040"
SEL_TOP, SEL_BOTTOM, SEL_EDGE = "#f0b04a", "#c87a14", "#6e3f05"
RED, AMBER, GREEN, BLUE = "#e0443a", "#f2a93b", "#4cbb5a", "#4a90d9"

# --- Symbols --------------------------------------------------------------------------------------------
# A symbol is a list of parts on the 16 x 16 grid: ("f", element) filled, ("s", element, width) stroked,
# optionally with a colour of its own as last member.


def poly(*points):
    return '<polygon points="%s"/>' % " ".join("%g,%g" % p for p in points)


def rect(x, y, w, h, r=0):
    return '<rect x="%g" y="%g" width="%g" height="%g" rx="%g"/>' % (x, y, w, h, r)


def circle(cx, cy, r):
    return '<circle cx="%g" cy="%g" r="%g"/>' % (cx, cy, r)


def path(d):
    return '<path d="%s"/>' % d


def arc_path(cx, cy, r, start_deg, end_deg):
    a0, a1 = math.radians(start_deg), math.radians(end_deg)
    x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
    x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
    large = 1 if (end_deg - start_deg) % 360 > 180 else 0
    return "M%.3f %.3f A%g %g 0 %d 1 %.3f %.3f" % (x0, y0, r, r, large, x1, y1)


def arrow_head(x, y, angle_deg, size=2.6):
    a = math.radians(angle_deg)
    back = math.radians(angle_deg + 180)
    left = (x + size * math.cos(back + 0.6), y + size * math.sin(back + 0.6))
    right = (x + size * math.cos(back - 0.6), y + size * math.sin(back - 0.6))
    tip = (x + 0.6 * math.cos(a), y + 0.6 * math.sin(a))
    return poly(tip, left, right)


def F(element, colour=None):
    return ("f", element, colour)


def S(element, width=1.6, colour=None):
    return ("s", element, width, colour)


def play():
    return [F(poly((5, 3.2), (12.6, 8), (5, 12.8)))]


def pause():
    return [F(rect(4.2, 3.5, 2.8, 9, 0.5)), F(rect(9, 3.5, 2.8, 9, 0.5))]


def triangle(direction, cx=8, cy=8, s=4.5):
    if direction == "right":
        return poly((cx - s * 0.6, cy - s), (cx + s * 0.8, cy), (cx - s * 0.6, cy + s))
    if direction == "left":
        return poly((cx + s * 0.6, cy - s), (cx - s * 0.8, cy), (cx + s * 0.6, cy + s))
    if direction == "up":
        return poly((cx - s, cy + s * 0.6), (cx, cy - s * 0.8), (cx + s, cy + s * 0.6))
    return poly((cx - s, cy - s * 0.6), (cx, cy + s * 0.8), (cx + s, cy - s * 0.6))


def chevron(direction):
    d = {"up": "M3.5 10.5 L8 6 L12.5 10.5", "down": "M3.5 5.5 L8 10 L12.5 5.5",
         "left": "M10.5 3.5 L6 8 L10.5 12.5", "right": "M5.5 3.5 L10 8 L5.5 12.5"}[direction]
    return [S(path(d), 2.2)]


def arrow(direction):
    shafts = {"right": ("M3 8 H10", 10.6, 8, 0), "left": ("M13 8 H6", 5.4, 8, 180),
              "up": ("M8 13 V6", 8, 5.4, 270), "down": ("M8 3 V10", 8, 10.6, 90)}
    d, x, y, angle = shafts[direction]
    return [S(path(d), 2), F(arrow_head(x, y, angle, 4.2))]


def plus(size=4.5, width=2.2):
    return [S(path("M8 %g V%g M%g 8 H%g" % (8 - size, 8 + size, 8 - size, 8 + size)), width)]


def minus(size=4.5, width=2.2):
    return [S(path("M%g 8 H%g" % (8 - size, 8 + size)), width)]


def cross(size=4, width=2.2):
    return [S(path("M%g %g L%g %g M%g %g L%g %g" % (8 - size, 8 - size, 8 + size, 8 + size,
                                                     8 + size, 8 - size, 8 - size, 8 + size)), width)]


def check(width=2.3):
    return [S(path("M3.5 8.5 L6.8 11.8 L12.6 4.6"), width)]


def gear(teeth=8, outer=6.6, inner=4.9, hole=2.1):
    points = []
    for i in range(teeth * 2):
        angle = math.pi * 2 * i / (teeth * 2)
        for k, shift in enumerate((-0.18, 0.18)):
            r = outer if i % 2 == 0 else inner
            a = angle + shift
            points.append((8 + r * math.cos(a), 8 + r * math.sin(a)))
    d = "M" + " L".join("%.3f %.3f" % p for p in points) + " Z"
    d += " M%g 8 A%g %g 0 1 0 %g 8 A%g %g 0 1 0 %g 8 Z" % (8 + hole, hole, hole, 8 - hole, hole, hole, 8 + hole)
    return [F('<path fill-rule="evenodd" d="%s"/>' % d)]


def star(outer=6.8, inner=2.9, cx=8, cy=8.4):
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / 5
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return [F(poly(*points))]


def circular_arrow(start=-60, end=220, r=5):
    a = math.radians(end)
    x, y = 8 + r * math.cos(a), 8 + r * math.sin(a)
    return [S(path(arc_path(8, 8, r, start, end)), 1.9), F(arrow_head(x, y, end + 90, 4))]


def document(x=4, y=2, w=8, h=12, fold=3):
    return path("M%g %g H%g L%g %g V%g H%g Z" % (x, y, x + w - fold, x + w, y + fold, y + h, x))


def folder():
    return [F(path("M1.5 4 H6 L7.5 5.5 H14.5 V13 H1.5 Z"))]


def padlock(open_shackle=False):
    # An open lock lifts its shackle out of the body on the left.
    shackle = "M5.3 4.8 V4.2 A2.7 2.7 0 0 1 10.7 4.2 V7.5" if open_shackle else \
        "M5.3 7.5 V5.5 A2.7 2.7 0 0 1 10.7 5.5 V7.5"
    return [S(path(shackle), 1.7), F(rect(3.8, 7.3, 8.4, 6.5, 1))]


def eye(open_eye=True):
    parts = [S(path("M1.5 8 Q8 1.5 14.5 8 Q8 14.5 1.5 8 Z"), 1.5)]
    if open_eye:
        parts.append(F(circle(8, 8, 2.4)))
    else:
        parts.append(S(path("M3 13 L13 3"), 1.6))
    return parts


def speaker():
    return [F(poly((2, 6), (4.8, 6), (8.5, 2.8), (8.5, 13.2), (4.8, 10), (2, 10)))]


def magnifier(cx=6.8, cy=6.8, r=3.9):
    return [S(circle(cx, cy, r), 1.9), S(path("M%g %g L14 14" % (cx + r * 0.72, cy + r * 0.72)), 2.6)]


def camera():
    return [F(path("M1.5 5 H4.5 L6 3 H10 L11.5 5 H14.5 V13 H1.5 Z")), F(circle(8, 8.8, 2.6), OUTLINE)]


def link_chain(broken=False):
    if broken:
        return [S(path("M6.5 4.5 L4.8 2.8 A2.5 2.5 0 0 0 1.3 6.3 L3.5 8.5"), 1.6),
                S(path("M9.5 11.5 L11.2 13.2 A2.5 2.5 0 0 0 14.7 9.7 L12.5 7.5"), 1.6),
                S(path("M9.5 2.5 V4 M12.5 5 H11 M3.5 11 H5 M6.5 13.5 V12"), 1.2)]
    return [S(path("M7 5 L5.3 3.3 A2.6 2.6 0 0 0 1.6 7 L4.5 9.9 A2.6 2.6 0 0 0 8.2 9.9"), 1.6),
            S(path("M9 11 L10.7 12.7 A2.6 2.6 0 0 0 14.4 9 L11.5 6.1 A2.6 2.6 0 0 0 7.8 6.1"), 1.6)]


def house():
    return [F(poly((8, 2), (14.5, 8), (12.5, 8), (12.5, 14), (9.5, 14), (9.5, 10), (6.5, 10), (6.5, 14),
                   (3.5, 14), (3.5, 8), (1.5, 8)))]


def back_arrow():
    return [S(path("M5 6 H10.5 A3.5 3.5 0 0 1 10.5 13 H6"), 1.9), F(arrow_head(3.2, 6, 180, 4))]


def waveform():
    return [S(path("M1 8 L3 8 L4 4 L5.5 12 L7 2.5 L8.5 13.5 L10 5 L11.5 11 L12.5 7 L13.5 9 L15 8"), 1.3)]


def film():
    parts = [F(rect(2, 2.5, 12, 11, 1))]
    for y in (3.6, 6.2, 8.8, 11.4):
        parts.append(F(rect(2.8, y, 1.6, 1.2), OUTLINE))
        parts.append(F(rect(11.6, y, 1.6, 1.2), OUTLINE))
    parts.append(F(rect(5.3, 4, 5.4, 8), OUTLINE))
    return parts


def frame(inner):
    return [S(rect(1.8, 2.8, 12.4, 10.4, 1), 1.3)] + inner


def node_graph():
    return [S(path("M4 4.5 L11.5 8 M4 11.5 L11.5 8"), 1.3), F(circle(4, 4.5, 2.2)), F(circle(4, 11.5, 2.2)),
            F(rect(9.5, 5.8, 5, 4.4, 1))]


def snowflake():
    d = ""
    for i in range(3):
        a = math.pi * i / 3
        dx, dy = 6.2 * math.cos(a), 6.2 * math.sin(a)
        d += "M%.3f %.3f L%.3f %.3f " % (8 - dx, 8 - dy, 8 + dx, 8 + dy)
        for sgn in (1, -1):
            bx, by = 8 + sgn * 4 * math.cos(a), 8 + sgn * 4 * math.sin(a)
            for t in (0.7, -0.7):
                ea = a + (0 if sgn > 0 else math.pi) + t
                d += "M%.3f %.3f L%.3f %.3f " % (bx, by, bx + 1.8 * math.cos(ea), by + 1.8 * math.sin(ea))
    return [S(path(d), 1.3)]


def stopwatch():
    return [S(circle(8, 9, 5.3), 1.7), F(rect(6.5, 1.2, 3, 1.6, 0.4)), S(path("M8 9 V5.8 M8 9 L10.4 10.4"), 1.5)]


def clock():
    return [S(circle(8, 8, 5.8), 1.6), S(path("M8 4.5 V8 L10.8 9.6"), 1.5)]


def alignment(kind):
    # Two bars aligned on an edge or a centre line, with the line itself.
    if kind in ("left", "center_horizontal", "right"):
        line_x = {"left": 2.5, "center_horizontal": 8, "right": 13.5}[kind]
        if kind == "left":
            bars = [rect(3.8, 3.5, 9, 3, 0.5), rect(3.8, 9.5, 5.5, 3, 0.5)]
        elif kind == "right":
            bars = [rect(3.2, 3.5, 9, 3, 0.5), rect(6.7, 9.5, 5.5, 3, 0.5)]
        else:
            bars = [rect(3.5, 3.5, 9, 3, 0.5), rect(5.25, 9.5, 5.5, 3, 0.5)]
        return [S(path("M%g 1.5 V14.5" % line_x), 1.3)] + [F(b) for b in bars]
    line_y = {"top": 2.5, "center_vertical": 8, "bottom": 13.5}[kind]
    if kind == "top":
        bars = [rect(3.5, 3.8, 3, 9, 0.5), rect(9.5, 3.8, 3, 5.5, 0.5)]
    elif kind == "bottom":
        bars = [rect(3.5, 3.2, 3, 9, 0.5), rect(9.5, 6.7, 3, 5.5, 0.5)]
    else:
        bars = [rect(3.5, 3.5, 3, 9, 0.5), rect(9.5, 5.25, 3, 5.5, 0.5)]
    return [S(path("M1.5 %g H14.5" % line_y), 1.3)] + [F(b) for b in bars]


def double_arrow(vertical=False):
    if vertical:
        return [S(path("M8 4.5 V11.5"), 1.8), F(arrow_head(8, 2.4, 270, 3.6)), F(arrow_head(8, 13.6, 90, 3.6))]
    return [S(path("M4.5 8 H11.5"), 1.8), F(arrow_head(2.4, 8, 180, 3.6)), F(arrow_head(13.6, 8, 0, 3.6))]


def bar_and_triangle(direction, small=False):
    s = 3.2 if small else 4.3
    if direction == "left":
        return [F(rect(3, 3.5, 2, 9, 0.4)), F(triangle("left", 9.5, 8, s))]
    return [F(rect(11, 3.5, 2, 9, 0.4)), F(triangle("right", 6.5, 8, s))]


def double_triangle(direction):
    if direction == "left":
        return [F(triangle("left", 5.5, 8, 3.8)), F(triangle("left", 11, 8, 3.8))]
    return [F(triangle("right", 5, 8, 3.8)), F(triangle("right", 10.5, 8, 3.8))]


def region(direction):
    if direction == "left":
        return [S(path("M5 3.5 H3 V12.5 H5"), 1.4), F(triangle("left", 10, 8, 3.8))]
    return [S(path("M11 3.5 H13 V12.5 H11"), 1.4), F(triangle("right", 6, 8, 3.8))]


def crosshair():
    return [S(circle(8, 8, 4.5), 1.4), S(path("M8 1.5 V5 M8 11 V14.5 M1.5 8 H5 M11 8 H14.5"), 1.4),
            F(circle(8, 8, 1.1))]


def pin(inserted=True):
    if inserted:
        return [F(poly((5.5, 2), (10.5, 2), (9.6, 3.2), (9.6, 7), (11.5, 9), (4.5, 9), (6.4, 7), (6.4, 3.2))),
                S(path("M8 9 V14.5"), 1.4)]
    return [F(poly((9.5, 1.5), (14.5, 6.5), (13, 6.8), (10.4, 9.4), (10.6, 12.2), (3.8, 5.4), (6.6, 5.6),
                   (9.2, 3))), S(path("M7 9 L2 14"), 1.4)]


def flip(horizontal=True):
    if horizontal:
        return [S(path("M8 1.5 V14.5"), 1.2), F(poly((6.5, 4), (6.5, 12), (1.8, 12))),
                F(poly((9.5, 4), (9.5, 12), (14.2, 12)))]
    return [S(path("M1.5 8 H14.5"), 1.2), F(poly((4, 6.5), (12, 6.5), (12, 1.8))),
            F(poly((4, 9.5), (12, 9.5), (12, 14.2)))]


def fit(kind):
    parts = [S(rect(3.5, 4.5, 9, 7, 0.6), 1.2)]
    if kind == "screen":
        for (x, y, a) in ((1.8, 2.8, 225), (14.2, 2.8, 315), (1.8, 13.2, 135), (14.2, 13.2, 45)):
            parts.append(F(arrow_head(x, y, a, 3)))
    elif kind == "width":
        parts += [F(arrow_head(1.4, 8, 180, 3)), F(arrow_head(14.6, 8, 0, 3)), S(path("M5 8 H11"), 1.2)]
    else:
        parts += [F(arrow_head(8, 2.2, 270, 3)), F(arrow_head(8, 13.8, 90, 3)), S(path("M8 6.2 V9.8"), 1.2)]
    return parts


def trash(embossed=False):
    parts = [F(rect(3, 3, 10, 1.8, 0.4)), F(rect(6.3, 1.6, 3.4, 1.6, 0.4)),
             F(path("M4 5.5 H12 L11.2 14.5 H4.8 Z"))]
    parts += [S(path("M6.5 7.2 V12.8 M9.5 7.2 V12.8"), 1, OUTLINE)]
    if embossed:
        parts.insert(0, F(rect(1, 1, 14, 14, 2.5), "#2a2a2a"))
    return parts


def floppy():
    return [F(path("M2 2 H11.5 L14 4.5 V14 H2 Z")), F(rect(4.5, 2.5, 6, 3.6), OUTLINE), F(rect(4, 9, 8, 4.5, 0.5),
                                                                                          OUTLINE)]


def tray(into):
    parts = [S(path("M2 9.5 V13.5 H14 V9.5"), 1.7)]
    if into:
        parts += [S(path("M8 1.8 V8"), 2), F(arrow_head(8, 10.4, 90, 4.2))]
    else:
        parts += [S(path("M8 11 V4.5"), 2), F(arrow_head(8, 1.8, 270, 4.2))]
    return parts


def two_arrows_circle():
    return [S(path(arc_path(8, 8, 5, 200, 340)), 1.7), F(arrow_head(12.7, 6.3, 70, 3.6)),
            S(path(arc_path(8, 8, 5, 20, 160)), 1.7), F(arrow_head(3.3, 9.7, 250, 3.6))]


def swap_arrows():
    return [S(path("M2.5 5.5 H11"), 1.7), F(arrow_head(13.5, 5.5, 0, 3.8)), S(path("M13.5 10.5 H5"), 1.7),
            F(arrow_head(2.5, 10.5, 180, 3.8))]


def letter_a():
    return [F('<path fill-rule="evenodd" d="M6.6 2.5 H9.4 L13.6 13.5 H11 L10.1 11 H5.9 L5 13.5 H2.4 Z '
              'M6.7 8.8 H9.3 L8 5.2 Z"/>')]


def plug_off():
    return [S(circle(8, 8, 5.8), 1.7), S(path("M3.9 12.1 L12.1 3.9"), 1.7)]


def projector():
    return [F(rect(1.5, 5, 10, 7, 1.2)), F(circle(6.5, 8.5, 2.2), OUTLINE), F(poly((11.5, 6.5), (14.8, 4.5),
                                                                                  (14.8, 12.5), (11.5, 10.5)))]


def power_symbol():
    return [S(path(arc_path(8, 8.6, 5.3, -50, 230)), 1.9), S(path("M8 1.5 V8"), 1.9)]


def grid2x2():
    return [F(rect(2, 2, 5.3, 5.3, 0.8)), F(rect(8.7, 2, 5.3, 5.3, 0.8)), F(rect(2, 8.7, 5.3, 5.3, 0.8)),
            F(rect(8.7, 8.7, 5.3, 5.3, 0.8))]


def ring(broken):
    if broken:
        return [S(path(arc_path(8, 8, 5.5, 30, 330)), 2), S(path("M12.5 6.4 L14.6 5.6 M12.5 9.6 L14.6 10.4"), 1.2)]
    return [S(circle(8, 8, 5.5), 2), S(path("M8 5.5 V10.5 M5.5 8 H10.5"), 1.5)]


def diamond(size=5.5):
    return [F(poly((8, 8 - size), (8 + size, 8), (8, 8 + size), (8 - size, 8)))]


def play_loop():
    return [S(path("M4 10.5 A3.5 3.5 0 0 1 4 3.5 H10"), 1.7), F(arrow_head(12.3, 3.5, 0, 3.6)),
            S(path("M12 5.5 A3.5 3.5 0 0 1 12 12.5 H6"), 1.7), F(arrow_head(3.7, 12.5, 180, 3.6))]


def play_once():
    return [S(path("M2 8 H9.5"), 1.8), F(arrow_head(12, 8, 0, 4)), F(rect(12.6, 3.5, 1.8, 9, 0.3))]


def pingpong():
    return double_arrow(False)


def documents(count):
    if count == 1:
        return [F(document()), S(path("M9 2 V5 H12"), 1, OUTLINE)]
    return [F(document(6, 1, 8, 11)), F(document(2, 4, 8, 11)), S(path("M7 4 V7 H10"), 1, OUTLINE)]


def window_out():
    return [S(rect(1.8, 4.2, 9.5, 9.5, 1), 1.4), S(path("M7 9 L14 2"), 1.6), F(poly((14.6, 1.4), (14.6, 6.4),
                                                                                      (9.6, 1.4)))]


def check_box(checked):
    parts = [S(rect(2.5, 2.5, 11, 11, 1.5), 1.5)]
    if checked:
        parts += [S(path("M4.8 8.2 L7.2 10.6 L11.4 5.2"), 2.1)]
    return parts


def clipboard_list():
    return [S(rect(2.5, 2.5, 11, 12, 1.2), 1.3), F(rect(5.5, 1.2, 5, 2.4, 0.6)),
            S(path("M4.5 6.5 L5.5 7.5 L7 5.8 M8.5 6.8 H11.5 M4.5 10.5 L5.5 11.5 L7 9.8 M8.5 10.8 H11.5"), 1.1)]


def magnifier_plus():
    return magnifier() + [S(path("M6.8 5 V8.6 M5 6.8 H8.6"), 1.2)]


def number_one():
    return [F(path("M7.4 4.8 L9.4 3.6 H10.2 V12.4 H8.6 V5.8 L7.4 6.5 Z"))]


def letter_i():
    return [F(circle(8, 4.6, 1.2)), F(rect(7, 6.6, 2, 6.2, 0.4))]


def sliders():
    return [S(path("M2 4.5 H14 M2 8 H14 M2 11.5 H14"), 1.1), F(rect(4, 3, 2.4, 3, 0.5)), F(rect(9.5, 6.5, 2.4, 3, 0.5)),
            F(rect(5.5, 10, 2.4, 3, 0.5))]


def display(kind):
    if kind == "cross":
        inner = [S(path("M2.5 3.5 L13.5 12.5 M13.5 3.5 L2.5 12.5"), 1.1)]
    elif kind == "grid":
        inner = [S(path("M5.9 2.8 V13.2 M10.1 2.8 V13.2 M1.8 6.3 H14.2 M1.8 9.7 H14.2"), 1.1)]
    else:
        inner = [S(path("M3.5 5.5 H12.5 M3.5 8 H12.5 M3.5 10.5 H12.5"), 1.1)]
    return frame(inner)


def push_together():
    return [S(path("M1.5 8 H5"), 1.6), F(arrow_head(7.2, 8, 0, 3.4)), S(path("M14.5 8 H11"), 1.6),
            F(arrow_head(8.8, 8, 180, 3.4)), S(path("M8 3 V13"), 1.2)]


def speaker_with(kind):
    parts = speaker()
    if kind == "on":
        parts += [S(path(arc_path(8.5, 8, 3, -50, 50)), 1.3), S(path(arc_path(8.5, 8, 5.5, -50, 50)), 1.3)]
    elif kind == "off":
        parts += [S(path("M10.5 5.5 L14.5 10.5 M14.5 5.5 L10.5 10.5"), 1.5, RED)]
    else:
        parts += [S(path("M1.5 14.5 L14.5 1.5"), 1.5, RED)]
    return parts


def checkerboard():
    parts = [S(rect(1.5, 1.5, 13, 13, 0.5), 1)]
    for row in range(4):
        for col in range(4):
            if (row + col) % 2 == 0:
                parts.append(F(rect(2 + col * 3, 2 + row * 3, 3, 3)))
    return parts


def colour_wheel():
    return [F(circle(8, 5.8, 3.6), "#e8514a"), F(circle(5.6, 10, 3.6), "#52c05e"), F(circle(10.4, 10, 3.6), "#4f8fe0")]


def crop_marks():
    return [S(path("M4.5 1.5 V11.5 H14.5 M1.5 4.5 H11.5 V14.5"), 1.8)]


def cube():
    return [S(path("M8 1.8 L13.8 5 V11.2 L8 14.4 L2.2 11.2 V5 Z M2.2 5 L8 8.2 L13.8 5 M8 8.2 V14.4"), 1.3)]


def four_way():
    return [S(path("M8 3.5 V12.5 M3.5 8 H12.5"), 1.5), F(arrow_head(8, 1.4, 270, 3.2)),
            F(arrow_head(8, 14.6, 90, 3.2)), F(arrow_head(1.4, 8, 180, 3.2)), F(arrow_head(14.6, 8, 0, 3.2))]


def scale_arrows():
    return [S(rect(2, 7, 7, 7, 0.5), 1.3), S(path("M7 9 L12.5 3.5"), 1.5), F(poly((14.5, 1.5), (14.5, 6.5),
                                                                                   (9.5, 1.5)))]


def ruler():
    d = "M1.5 10.5 L10.5 1.5 L14.5 5.5 L5.5 14.5 Z"
    ticks = "M4 9.5 L5.3 10.8 M5.8 7.7 L6.6 8.5 M7.6 5.9 L8.9 7.2 M9.4 4.1 L10.2 4.9"
    return [F(path(d)), S(path(ticks), 0.9, OUTLINE)]


def colour_grid():
    colours = ["#e8514a", "#f2a93b", "#f1e05a", "#52c05e", "#4fc0c0", "#4f8fe0", "#8f63d9", "#e063b5", "#f0f0f0"]
    parts = []
    for i, colour in enumerate(colours):
        parts.append(F(rect(1.6 + (i % 3) * 4.4, 1.6 + (i // 3) * 4.4, 4, 4, 0.6), colour))
    return parts


def auto_run(boot):
    parts = [S(circle(8, 8, 6), 1.5), F(triangle("right", 8.5, 8, 3.2))]
    if boot:
        parts = [S(path(arc_path(8, 8.5, 5.6, -55, 235)), 1.6), S(path("M8 1.3 V5"), 1.6),
                 F(triangle("right", 8.6, 9.4, 2.6))]
    return parts


def usb():
    return [S(path("M8 14 V3 M8 11 L4.5 8 V6.5 M8 9.5 L11.5 7 V5.5"), 1.4), F(poly((8, 1), (6.3, 3.4), (9.7, 3.4))),
            F(circle(8, 13.6, 1.6)), F(circle(4.5, 6, 1.3)), F(rect(10.4, 4, 2.2, 2.2))]


def antenna():
    return [S(path("M8 8 V14.5"), 1.5), F(circle(8, 7, 1.5)), S(path(arc_path(8, 7, 3.6, 145, 215)), 1.2),
            S(path(arc_path(8, 7, 3.6, -35, 35)), 1.2), S(path(arc_path(8, 7, 6.2, 145, 215)), 1.2),
            S(path(arc_path(8, 7, 6.2, -35, 35)), 1.2)]


def network_nodes():
    return [S(path("M8 4 V8 M3.5 12 V8 H12.5 V12"), 1.3), F(rect(5.8, 1.3, 4.4, 3.4, 0.6)),
            F(rect(1.3, 11.3, 4.4, 3.4, 0.6)), F(rect(10.3, 11.3, 4.4, 3.4, 0.6))]


def matrix_switch():
    parts = [S(path("M2 4 H14 M2 8 H14 M2 12 H14 M4 2 V14 M8 2 V14 M12 2 V14"), 0.9)]
    for (x, y) in ((4, 4), (8, 12), (12, 8)):
        parts.append(F(circle(x, y, 1.7)))
    return parts


def hamburger():
    return [F(rect(2, 3, 12, 2, 0.8)), F(rect(2, 7, 12, 2, 0.8)), F(rect(2, 11, 12, 2, 0.8))]


def grip():
    return [S(path("M14 5 L5 14 M14 9 L9 14 M14 13 L13 14"), 1.4)]


def overlapping_circles():
    return [S(circle(6, 8, 4.3), 1.5), S(circle(10, 8, 4.3), 1.5)]


def window_minimize():
    return [F(rect(3.5, 10.5, 9, 2.2, 0.5))]


def window_maximize():
    return [S(rect(3.5, 3.5, 9, 9, 0.8), 1.6), F(rect(3.5, 3.5, 9, 2.5))]


def folder_plus():
    return folder() + [S(path("M8 6.8 V12 M5.4 9.4 H10.6"), 1.4, OUTLINE)]


def node_plus():
    return [F(rect(1.5, 4, 9, 8, 1.2)), S(path("M12.8 2.5 V7.5 M10.3 5 H15.3"), 1.5)]


def tab_plus():
    return [S(path("M1.5 13.5 V5.5 H7 L8.5 3 H12 V8"), 1.3), S(path("M12 9.5 V15 M9.25 12.25 H14.75"), 1.6)]


def up_square(direction):
    return [S(rect(2, 2, 12, 12, 1.5), 1.3)] + \
        [F(triangle(direction, 8, 8.3 if direction == "up" else 7.7, 3.6))]


def top_bar_up():
    return [F(rect(2.5, 2, 11, 2, 0.5)), S(path("M8 14 V8"), 2), F(arrow_head(8, 5.6, 270, 4.2))]


def eye_in_node(on):
    parts = [S(rect(1.5, 3, 13, 10, 1.5), 1.2)]
    parts += [S(path("M3.5 8 Q8 3.8 12.5 8 Q8 12.2 3.5 8 Z"), 1.1), F(circle(8, 8, 1.6))]
    if not on:
        parts.append(S(path("M3 13 L13 3"), 1.3))
    return parts


def speaker_wave_warning():
    return [F(poly((1.5, 6.5), (3.5, 6.5), (6, 4.4), (6, 11.6), (3.5, 9.5), (1.5, 9.5))),
            S(path(arc_path(6.3, 8, 2.4, -50, 50)), 1.1)]


def clapper():
    return [F(rect(2, 6.5, 12, 8, 1)), F(poly((2, 3.8), (13.2, 1.6), (13.7, 4), (2.5, 6.2)))]


def snapshot():
    return camera()


def stop_square():
    return [F(rect(3.5, 3.5, 9, 9, 1))]


def warning_triangle(size=16):
    return [F(path("M8 1.3 L15.2 14.2 H0.8 Z"), AMBER), F(rect(7.1, 5.3, 1.8, 5, 0.5), "#2a1a00"),
            F(circle(8, 12.2, 1.05), "#2a1a00")]


def error_circle():
    return [F(circle(8, 8, 7), RED), S(path("M5.2 5.2 L10.8 10.8 M10.8 5.2 L5.2 10.8"), 2.1, "#ffffff")]


def valid_mark():
    return [F(circle(8, 8, 7), GREEN), S(path("M4.4 8.3 L7 10.9 L11.8 5.4"), 2.1, "#ffffff")]


def stop_octagon():
    pts = [(8 + 7 * math.cos(math.pi / 8 + i * math.pi / 4), 8 + 7 * math.sin(math.pi / 8 + i * math.pi / 4))
           for i in range(8)]
    return [F(poly(*pts), RED), F(rect(4, 6.9, 8, 2.2, 0.4), "#ffffff")]


# --- Looks ------------------------------------------------------------------------------------------------

def style_parts(parts, colour, outline):
    """Returns the SVG elements of a symbol: an outline pass (when asked) and the colour pass."""
    out = []
    passes = ([True] if outline else []) + [False]
    for is_outline in passes:
        for part in parts:
            if part[0] == "f":
                element, own = part[1], part[2]
                if is_outline:
                    attrs = 'fill="%s" stroke="%s" stroke-width="1.5" stroke-linejoin="round"' % (OUTLINE, OUTLINE)
                else:
                    attrs = 'fill="%s"' % (own or colour)
            else:
                element, width, own = part[1], part[2], part[3]
                stroke = OUTLINE if is_outline else (own or colour)
                w = width + 1.5 if is_outline else width
                attrs = 'fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round" stroke-linejoin="round"' % (
                    stroke, w)
            out.append(element.replace("/>", " %s/>" % attrs, 1))
    return out


def svg(width, height, body, view=(16, 16), defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %g %g">\n%s%s\n</svg>\n'
            % (width, height, view[0], view[1], defs, "\n".join(body)))


def gradient(name, top, bottom):
    return ('<defs><linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient></defs>\n' % (name, top, bottom))


def tile(parts, look, size=16):
    """A rounded tile with the symbol: look is free, over or selected."""
    top, bottom, edge, colour = {
        "free": (TILE_TOP, TILE_BOTTOM, TILE_EDGE, GLYPH),
        "over": (HOT_TOP, HOT_BOTTOM, TILE_EDGE, GLYPH_HOT),
        "selected": (SEL_TOP, SEL_BOTTOM, SEL_EDGE, GLYPH_HOT),
    }[look]
    body = ['<rect x="0.5" y="0.5" width="15" height="15" rx="3" fill="url(#g)" stroke="%s"/>' % edge,
            '<rect x="1.5" y="1.5" width="13" height="6" rx="2" fill="#ffffff" fill-opacity="0.08"/>',
            '<g transform="translate(8 8) scale(0.78) translate(-8 -8)">']
    body += style_parts(parts, colour, look == "selected")
    body.append("</g>")
    return svg(size, size, body, defs=gradient("g", top, bottom))


def icon(parts, look="free", size=16, outline=True):
    colour = GLYPH_HOT if look in ("over", "selected") else GLYPH
    if look == "dim":
        colour = "#9a9a9a"
    return svg(size, size, style_parts(parts, colour, outline))


def bar(width, height, look, rounded, invalid=False):
    top, bottom = ("#5a5a5a", "#343434") if look == "free" else ("#f0b04a", "#c87a14")
    if invalid:
        top, bottom = ("#b8443c", "#7a211b") if look == "free" else ("#e0645a", "#a8322a")
    r = height / 2 if rounded else 2
    body = ['<rect x="0.5" y="0.5" width="%g" height="%g" rx="%g" fill="url(#g)" stroke="#141414"/>' % (
        width - 1, height - 1, r),
        '<rect x="2" y="1.5" width="%g" height="%g" rx="%g" fill="#ffffff" fill-opacity="0.10"/>' % (
            width - 4, height / 2 - 1.5, max(r - 1, 1))]
    return svg(width, height, body, view=(width, height), defs=gradient("g", top, bottom))


def button_frame(width, height, look):
    # The toolkit draws the button in three parts (10-pixel caps, stretched middle); pressed pictures are
    # drawn upside down, so the selected picture is the free one with its light reversed.
    top, bottom = ("#626262", "#383838") if look == "free" else ("#303030", "#4c4c4c")
    body = ['<rect x="0.5" y="0.5" width="%g" height="%g" rx="4" fill="url(#g)" stroke="#121212"/>' % (
        width - 1, height - 1),
        '<rect x="1.5" y="1.2" width="%g" height="%g" rx="3" fill="#ffffff" fill-opacity="%g"/>' % (
            width - 3, height / 2 - 1.2, 0.12 if look == "free" else 0.04)]
    return svg(width, height, body, view=(width, height), defs=gradient("g", top, bottom))


def scroll_picture(look):
    top, bottom = ("#4a4a4a", "#303030") if look == "free" else ("#f0b04a", "#c87a14")
    body = ['<rect x="0.5" y="0.5" width="15" height="15" rx="4" fill="url(#g)" stroke="#141414"/>',
            '<path d="M5 6 H11 M5 8 H11 M5 10 H11" stroke="#d0d0d0" stroke-width="1" stroke-linecap="round"/>']
    return svg(16, 16, body, defs=gradient("g", top, bottom))


def big_round(parts, size, fill, fill_opacity, glyph=GLYPH_HOT):
    body = ['<circle cx="8" cy="8" r="7.5" fill="%s" fill-opacity="%g" stroke="#ffffff" stroke-opacity="0.5" '
            'stroke-width="0.4"/>' % (fill, fill_opacity), '<g transform="translate(8 8) scale(0.62) translate(-8 -8)">']
    body += style_parts(parts, glyph, False)
    body.append("</g>")
    return svg(size, size, body)


def record_dot(on, size=32):
    colour = "#ff3b30" if on else "#7a2a26"
    body = ['<circle cx="8" cy="8" r="7.2" fill="#1e1e1e" stroke="#0c0c0c" stroke-width="0.5"/>',
            '<circle cx="8" cy="8" r="4.6" fill="%s"/>' % colour]
    if on:
        body.append('<circle cx="6.6" cy="6.6" r="1.4" fill="#ffffff" fill-opacity="0.45"/>')
    return svg(size, size, body)


def combo_frame(width=40, height=16):
    body = ['<rect x="0.5" y="0.5" width="%g" height="%g" rx="2" fill="url(#g)" stroke="#121212"/>' % (
        width - 1, height - 1)]
    return svg(width, height, body, view=(width, height), defs=gradient("g", "#3a3a3a", "#262626"))


def transparent(size=16):
    # Element 57: the picture of "no visible background", a fully transparent square.
    return svg(size, size, ['<rect x="0" y="0" width="16" height="16" fill="#000000" fill-opacity="0"/>'])


# --- The picture list --------------------------------------------------------------------------------------

def tile_pair(stem, parts, free_name=None):
    """Elements with a free and a selected picture."""
    return {(free_name or stem + "_free.png"): tile(parts, "free"), stem + "_selected.png": tile(parts, "selected")}


def pictures():
    p = {}
    # Frames the toolkit stretches.
    p["button_free.png"] = button_frame(40, 16, "free")
    p["button_selected.png"] = button_frame(40, 16, "selected")
    p["button_clip_free.png"] = button_frame(40, 16, "free")
    p["button_clip_selected.png"] = button_frame(40, 16, "selected")
    p["widget_bar_rectangle_free.png"] = bar(64, 16, "free", False)
    p["widget_bar_rectangle_selected.png"] = bar(64, 16, "selected", False)
    p["widget_bar_round_free.png"] = bar(64, 16, "free", True)
    p["widget_bar_round_selected.png"] = bar(64, 16, "selected", True)
    p["widget_invalid_bar_rectangle_free.png"] = bar(64, 16, "free", False, True)
    p["widget_invalid_bar_rectangle_selected.png"] = bar(64, 16, "selected", False, True)
    p["widget_scroll.png"] = scroll_picture("free")
    p["widget_scroll_selected.png"] = scroll_picture("selected")
    p["combo_free.png"] = combo_frame()

    # Elements with a free and a selected picture: tiles.
    pairs = {
        "widget_minimize": window_minimize(), "widget_maximize": window_maximize(), "widget_close": cross(4.2),
        "widget_pin": pin(True), "widget_info": letter_i(), "play": play(), "pause": pause(),
        "previous": bar_and_triangle("left"), "next": bar_and_triangle("right"), "refresh": circular_arrow(),
        "go": arrow("right"), "up": chevron("up"), "down": chevron("down"), "left": chevron("left"),
        "right": chevron("right"), "resize": grip(), "new": plus(), "export": tray(False), "import": tray(True),
        "delete": trash(), "synch": two_arrows_circle(), "scroll_left": [F(triangle("left", 8, 8, 3.8))],
        "scroll_right": [F(triangle("right", 8, 8, 3.8))], "new_tab": tab_plus(), "save": floppy(),
        "convert": swap_arrows(), "minus": minus(), "up_square": up_square("up"),
        "down_square": up_square("down"), "auto": letter_a(), "offline": plug_off(), "configure": gear(),
        "blending": overlapping_circles(), "dravo": projector(), "power": power_symbol(),
        "thumbnail_view": grid2x2(), "break_ring": ring(True), "create_ring": ring(False),
        "previous_frame": bar_and_triangle("left", True), "next_frame": bar_and_triangle("right", True),
        "previous_strobe": double_triangle("left"), "next_strobe": double_triangle("right"),
        "previous_region": region("left"), "next_region": region("right"), "align_left": alignment("left"),
        "align_center_horizontal": alignment("center_horizontal"), "align_right": alignment("right"),
        "align_top": alignment("top"), "align_center_vertical": alignment("center_vertical"),
        "align_bottom": alignment("bottom"), "go_to_top": top_bar_up(), "skin_flip": flip(True),
        "skin_flop": flip(False), "skin_fit_screen": fit("screen"), "skin_fit_width": fit("width"),
        "skin_fit_height": fit("height"),
    }
    for stem, parts in pairs.items():
        p.update(tile_pair(stem, parts))
    p["cancelbig_free.png"] = svg(24, 24, style_parts(error_circle(), GLYPH, False))
    p["cancelbig_selected.png"] = big_round(cross(4.5, 2.6), 24, "#ff5a4f", 1.0)
    p["cancelsmall_free.png"] = svg(12, 12, style_parts(error_circle(), GLYPH, False))
    p["cancelsmall_selected.png"] = big_round(cross(4.5, 2.6), 12, "#ff5a4f", 1.0)

    # STEM.png and STEM_selected.png: tiles (the check box and the keyframe marks as plain icons).
    plain_pairs = {
        "delete_emboss": trash(True), "skin_play_once": play_once(), "skin_play_loop": play_loop(),
        "skin_play_pingpong": pingpong(), "single_file": documents(1), "multiple_file": documents(2),
        "close_pin": pin(True), "free_pin": pin(False), "skin_pop_up": window_out(),
        "skin_calibration": crosshair(), "skin_lock_square": padlock(), "new_folder": folder_plus(), "star": star(),
        "skin_task": clipboard_list(), "new_node": node_plus(), "skin_advanced_search": magnifier_plus(),
        "skin_display_ident": frame(number_one()),
        "skin_display_info": frame(letter_i()), "skin_freeze": snowflake(), "skin_preview": eye(True),
        "skin_settings": sliders(), "skin_display_cross": display("cross"), "skin_display_grid": display("grid"),
        "skin_display_lines": display("lines"), "skin_silent_calibration": crosshair() + [S(path("M2 14 L14 2"), 1.3)],
        "skin_push_agglu": push_together(), "skin_audio_wave": waveform(), "skin_graph_assets": node_graph(),
    }
    for stem, parts in plain_pairs.items():
        p[stem + ".png"] = tile(parts, "free")
        p[stem + "_selected.png"] = tile(parts, "selected")
    p["skin_check.png"] = icon(check_box(False))
    p["skin_check_selected.png"] = icon(check_box(True), "selected")
    p["button_keyframe.png"] = icon(diamond(5), "dim")
    p["button_keyframe_selected.png"] = svg(16, 16, style_parts(diamond(5.5), AMBER, True))
    p["skin_keyframe.png"] = icon(diamond(5), "dim")
    p["skin_keyframe_selected.png"] = svg(16, 16, style_parts(diamond(5.5), AMBER, True))

    # Single pictures: icons.
    p["error.png"] = svg(16, 16, style_parts(error_circle(), GLYPH, False))
    p["play_big_transparent.png"] = big_round(play(), 64, "#000000", 0.45)
    p["pause_big_transparent.png"] = big_round(pause(), 64, "#000000", 0.45)
    p["valid.png"] = svg(16, 16, style_parts(valid_mark(), GLYPH, False))
    p["not_valid.png"] = svg(16, 16, style_parts(error_circle(), GLYPH, False))
    for stem, direction in (("right_arrow", "right"), ("left_arrow", "left"), ("up_arrow", "up"),
                            ("down_arrow", "down")):
        p[stem + ".png"] = icon([F(triangle(direction, 8, 8, 3.6))])
    single_icons = {
        "skin_translate": four_way(), "skin_scale": scale_arrows(), "skin_rotate": circular_arrow(-20, 250),
        "skin_camera": camera(), "skin_measurement": ruler(), "file": documents(1), "folder": folder(),
        "auto_run_boot": auto_run(True), "auto_run": auto_run(False), "loopmode": play_loop(),
        "playonce": play_once(), "pingpong": pingpong(), "alpha": checkerboard(), "crop": crop_marks(),
        "geometry": cube(), "rotation": circular_arrow(-20, 250), "volumeoff": speaker_with("off"),
        "volumeon": speaker_with("on"), "nosound": speaker_with("none"), "freerun": clock(),
        "preferred_clip": film() + [F(star(3.6, 1.5, 11.6, 11.8)[0][1], AMBER)],
        "snowflake": snowflake(), "stopwatch": stopwatch(),
        "preferred_filemanager": folder() + [F(star(3.6, 1.5, 11.6, 11.2)[0][1], AMBER)],
        "lock_widget_tab": padlock(), "connection_order": network_nodes(), "usb_order": usb(),
        "radio_order": antenna(),
    }
    for stem, parts in single_icons.items():
        p[stem + ".png"] = icon(parts)
    p["grid_color.png"] = svg(16, 16, style_parts(colour_grid(), GLYPH, False))
    p["colorcorrection.png"] = svg(16, 16, style_parts(colour_wheel(), GLYPH, False))
    p["stopcancel.png"] = svg(24, 24, style_parts(stop_octagon(), GLYPH, False))
    p["stopcancel_16.png"] = svg(16, 16, style_parts(stop_octagon(), GLYPH, False))
    p["unfold_on.png"] = icon([F(triangle("down", 8, 8, 4.2))], size=12)
    p["unfold_off.png"] = icon([F(triangle("right", 8, 8, 4.2))], size=12)
    p["skin_minus_8.png"] = icon(minus(5, 3), size=8)
    p["skin_plus_8.png"] = icon(plus(5, 3), size=8)

    # Elements listed one by one.
    p["warning.png"] = svg(16, 16, style_parts(warning_triangle(), GLYPH, False))
    p["warning_14.png"] = svg(14, 14, style_parts(warning_triangle(), GLYPH, False))
    p["warning_soundonly.png"] = svg(16, 16, style_parts(
        [F(path("M8 1.3 L15.2 14.2 H0.8 Z"), GREEN)] +
        [("f", e[1], "#0e2a12") if e[0] == "f" else ("s", e[1], e[2], "#0e2a12")
         for e in [F(poly((4.2, 9), (5.6, 9), (7.6, 7.2), (7.6, 12.8), (5.6, 11), (4.2, 11))),
                   S(path(arc_path(7.8, 10, 2.2, -50, 50)), 1)]], GLYPH, False))
    # The lock and the eye show their "_selected" picture while the toggle is off and their "_free" picture
    # while it is on (locked, shown).
    p["lock_selected.png"] = icon(padlock(True), "dim")
    p["lock_free.png"] = icon(padlock(False))
    p["eye_selected.png"] = icon(eye(False), "dim")
    p["eye_free.png"] = icon(eye(True))
    p["transparent.png"] = transparent()
    p["new_selected_small.png"] = tile(plus(4.2, 2.6), "selected", 12)
    p["minus_selected_small.png"] = tile(minus(4.2, 2.6), "selected", 12)
    p["link.png"] = icon(link_chain(False))
    p["unlink.png"] = icon(link_chain(True))
    p["browse_off.png"] = icon(folder() + [F(circle(5, 9.5, 0.9), OUTLINE), F(circle(8, 9.5, 0.9), OUTLINE),
                                           F(circle(11, 9.5, 0.9), OUTLINE)], "dim")
    p["browse_on.png"] = icon(folder() + [F(circle(5, 9.5, 0.9), OUTLINE), F(circle(8, 9.5, 0.9), OUTLINE),
                                          F(circle(11, 9.5, 0.9), OUTLINE)], "over")
    p["rec_big_off.png"] = record_dot(False)
    p["rec_big_on.png"] = record_dot(True)
    p["stoprec_off.png"] = icon(stop_square(), "dim")
    p["stoprec_on.png"] = svg(16, 16, style_parts(stop_square(), "#ff3b30", True))
    p["triangle_closed.png"] = icon([F(triangle("right", 8, 8, 4.6))], size=10)
    p["triangle_opened.png"] = icon([F(triangle("down", 8, 8, 4.6))], size=10)
    p["home_hover.png"] = icon(house(), "over")
    p["home_off.png"] = icon(house(), "dim")
    p["back_hover.png"] = icon(back_arrow(), "over")
    p["back_off.png"] = icon(back_arrow(), "dim")
    p["menu_bars.png"] = icon(hamburger())
    p["mediaicon.png"] = icon(clapper())
    p["audio_icon_16.png"] = icon(speaker_with("on"))
    p["audio_mute_icon_16.png"] = icon(speaker_with("off"))
    p["snapshot_off.png"] = icon(snapshot(), "dim")
    p["snapshot_on.png"] = icon(snapshot(), "over")
    p["matrix_selected_sorvel.png"] = icon(matrix_switch(), "over")
    p["matrix_hover_sorvel.png"] = svg(16, 16, style_parts(matrix_switch(), AMBER, True))
    p["blending.png"] = svg(16, 16, [gradient("b", "#ffffff", "#000000").replace('x2="0" y2="1"', 'x2="1" y2="0"'),
                                     '<rect x="1" y="3" width="9" height="10" rx="1" fill="#dcdcdc" stroke="#161616"/>',
                                     '<rect x="6" y="3" width="9" height="10" rx="1" fill="url(#b)" '
                                     'fill-opacity="0.85" stroke="#161616"/>'])
    p["cancel_search_free.png"] = icon(cross(3.5, 1.8), "dim", 12)
    p["cancel_search_mouse_over.png"] = icon(cross(3.5, 1.8), "over", 12)
    p["search_free.png"] = icon(magnifier(), "dim")
    p["search_mouse_over.png"] = icon(magnifier(), "over")
    p["search_selected.png"] = svg(16, 16, style_parts(magnifier(), AMBER, True))
    p["skin_link_ratio.png"] = icon(link_chain(False), "dim")
    p["skin_link_ratio_mouse_over.png"] = icon(link_chain(False), "over")
    p["skin_link_ratio_selected.png"] = svg(16, 16, style_parts(link_chain(False), AMBER, True))
    p["skin_graph_enablepreview_off.png"] = icon(eye_in_node(False), "dim")
    p["skin_graph_enablepreview_on.png"] = icon(eye_in_node(True), "over")
    return p


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "svg")
    os.makedirs(out_dir, exist_ok=True)
    written = 0
    for name, text in sorted(pictures().items()):
        target = os.path.join(out_dir, name[:-4] + ".svg")
        old = None
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(target, "w", encoding="utf-8") as f:
                f.write(text)
            written += 1
    print("%d skin pictures, %d written to %s" % (len(pictures()), written, out_dir))


if __name__ == "__main__":
    main()
