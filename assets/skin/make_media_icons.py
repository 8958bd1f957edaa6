#!/usr/bin/env python3
"""Writes the SVG sources of the media library's type icons into the skin's svg folder.

The media set-up reads one picture per media type from the skins folder and scales it to 64 x 64 (RGB, the
alpha dropped): "image.png", "movie.png" (videos and image sequences), "audio.png", "3d.png", "fx.png" and
"plugin.png"; "not_valid.png" (unknown media) is a skin picture already. They are drawn in the skin's look
(make_skin_svgs.py): a rounded dark tile with a light symbol, at 64 x 64 so that no scaling is needed.
Because the alpha is dropped, the tile fills the whole square.

Usage: make_media_icons.py [output folder]   (default: the svg folder beside this script)
The build renders each SVG to a PNG of the same name (vesk/gl/ui/vglui/skin_assets.cmake).
"""

import os
import sys

GLYPH = "#dcdcdc"
TILE_TOP, TILE_BOTTOM = "#505050", "#2c2c2c"
AMBER = "#f2a93b"


def tile(symbol):
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
<defs><linearGradient id="t" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="{TILE_TOP}"/><stop offset="1" stop-color="{TILE_BOTTOM}"/></linearGradient></defs>
<rect width="64" height="64" fill="{TILE_BOTTOM}"/>
<rect x="2" y="2" width="60" height="60" rx="9" fill="url(#t)"/>
{symbol}
</svg>
"""


def stroke(d, width=3.5, colour=GLYPH):
    return (f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="{width}" '
            'stroke-linecap="round" stroke-linejoin="round"/>')


def fill(d, colour=GLYPH):
    return f'<path d="{d}" fill="{colour}"/>'


def pictures():
    p = {}
    # A framed landscape: sun and two hills.
    p["image.png"] = tile(stroke("M14 16 H50 V48 H14 Z") + f'<circle cx="40" cy="25" r="4.5" fill="{AMBER}"/>'
                          + fill("M16 46 L28 30 L36 40 L42 34 L48 46 Z"))
    # A film strip with a play triangle.
    holes = "".join(f'<rect x="{x}" y="{y}" width="4" height="4" fill="{TILE_BOTTOM}"/>'
                    for x in (15, 45) for y in (18, 26, 34, 42))
    p["movie.png"] = tile(fill("M12 14 H52 V50 H12 Z") + holes + fill("M27 23 L40 32 L27 41 Z", TILE_BOTTOM))
    # A loudspeaker with two waves.
    p["audio.png"] = tile(fill("M14 26 H22 L33 17 V47 L22 38 H14 Z")
                          + stroke("M39 25 Q44 32 39 39") + stroke("M44 19 Q53 32 44 45"))
    # A wire cube.
    p["3d.png"] = tile(stroke("M18 24 L32 16 L46 24 V40 L32 48 L18 40 Z M18 24 L32 32 L46 24 M32 32 V48"))
    # A magic wand with a spark.
    p["fx.png"] = tile(stroke("M16 48 L40 24", 5) + fill("M44 10 L47 18 L55 20 L47 23 L44 31 L41 23 L33 20 L41 18 Z",
                                                           AMBER))
    # A plug.
    p["plugin.png"] = tile(fill("M22 24 H42 V34 Q42 44 32 44 Q22 44 22 34 Z") + stroke("M27 14 V24 M37 14 V24")
                           + stroke("M32 44 V52"))
    return p


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "svg")
    os.makedirs(out_dir, exist_ok=True)
    for name, text in sorted(pictures().items()):
        with open(os.path.join(out_dir, name[:-4] + ".svg"), "w", encoding="utf-8") as f:
            f.write(text)
    print("%d media icons written to %s" % (len(pictures()), out_dir))


if __name__ == "__main__":
    main()
