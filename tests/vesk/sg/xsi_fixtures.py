#!/usr/bin/env python3
"""Writes XSI 3.6 text fixtures into a folder: xsi_fixtures.py FOLDER

  mesh.xsi      a quad of four vertices (positions, normals, UVs) as a triangle list of three triangles,
                the third naming vertex 9 of 4; the per-face normal and texture lines name entries 0..3 and,
                for the second face, normal 7 of 4
  polygon.xsi   the same vertices as one four-corner polygon list entry and one naming vertex 4
  strip.xsi     five vertices as one triangle strip of five
  stations.xsi  a model block holding two SI_Transform sections (two points) and a mesh block with a
                transform (read as a mesh)
  version.xsi   the 3.0 header "xsi 0300txt 0032"
  cut.xsi       a station block cut off before its closing brace
"""
import os
import sys

HEADER = "xsi 0360txt 0032\n\n"
QUAD = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]


def shape(vertices):
    lines = ["      %d," % len(vertices), '      "POSITION",']
    lines += ["      %g,%g,%g," % v for v in vertices]
    lines += ["      %d," % len(vertices), '      "NORMAL",']
    lines += ["      0.0,0.0,1.0," for _ in vertices]
    lines += ["      %d," % len(vertices), '      "TEX_COORD_UV0",']
    lines += ["      %g,%g," % (v[0], v[1]) for v in vertices]
    return lines


def model(name, body):
    return "\n".join(["SI_Model MDL-%s {" % name, "  SI_Mesh MSH-%s {" % name, "    SI_Shape SHP-%s {" % name]
                     + shape(QUAD if name != "strip" else QUAD + [(2, 0, 0)]) + ["    }"] + body + ["  }", "}", ""])


def transform(name, t):
    return ["  SI_Transform SRT-%s {" % name] + ["     1.000000,"] * 3 + ["     0.000000,"] * 3 + \
        ["     %f," % c for c in t] + ["  }"]


def main(folder):
    files = {}
    triangles = ["    SI_TriangleList {", "      3,", '      "NORMAL|TEX_COORD_UV0",', '      "",', "",
                 "      0,1,2,", "      0,2,3,", "      0,1,9,", "",
                 "      0,1,2,", "      0,2,7,", "", "      0,1,2,", "      0,2,3,", "    }"]
    files["mesh.xsi"] = HEADER + model("quad", triangles)
    polygons = ["    SI_PolygonList {", "      2,", '      "NORMAL|TEX_COORD_UV0",', '      "",', "",
                "      4,", "      3,", "", "      0,1,2,3,", "      0,1,4,", "",
                "      0,1,2,3,", "", "      3,2,1,0,", "    }"]
    files["polygon.xsi"] = HEADER + model("poly", polygons)
    strip = ["    SI_TriStripList {", "      1,", '      "NORMAL|TEX_COORD_UV0",', "      SI_TriStrip {",
             "        5,", "        0,1,3,2,", "        4,", "        0,0,0,0,0,", "        1,1,1,1,1,", "      }",
             "    }"]
    files["strip.xsi"] = HEADER + model("strip", strip)
    files["stations.xsi"] = HEADER + "\n".join(
        ["SI_Model MDL-pair {"] + transform("a", (1, 2, 3)) + transform("b", (-4.5, 5, 6.25)) + ["}", ""]) + \
        "\n" + model("quad", triangles).replace("  SI_Mesh", "\n".join(transform("q", (9, 9, 9))) + "\n  SI_Mesh", 1)
    files["version.xsi"] = "xsi 0300txt 0032\n\n" + "\n".join(["SI_Model MDL-a {"] + transform("a", (1, 2, 3)) +
                                                              ["}", ""])
    files["cut.xsi"] = HEADER + "\n".join(["SI_Model MDL-a {"] + transform("a", (1, 2, 3)))
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
