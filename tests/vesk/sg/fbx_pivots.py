#!/usr/bin/env python3
"""Adds pivots, a geometric offset and a child to a text FBX that `assimp export` wrote from the grid OBJ:
fbx_pivots.py SOURCE.fbx OUT.fbx

The grid's model gets a rotation of 90 degrees about Z around the pivot (1, 0, 0) and a geometric
translation (0, 0, 5); a new model "Child", moved by (0, 3, 0), hangs below it and uses the same geometry.
So a grid vertex (x, y, 0) lands at (1 - y, x - 1, 5), and the child's copy at (-2 - y, x - 1, 0): the
geometric offset is the grid's own, not its child's.
"""
import re
import sys

text = open(sys.argv[1]).read()
model = re.search(r'Model: (\d+), "Model::grid", "Mesh" \{', text)
grid_id = model.group(1)
geometry_id = re.search(r'Geometry: (\d+),', text).group(1)
props = text.index("Properties70:  {", model.end()) + len("Properties70:  {")
text = text[:props] + """
			P: "Lcl Rotation", "Lcl Rotation", "", "A", 0, 0, 90
			P: "RotationPivot", "Vector3D", "Vector", "", 1, 0, 0
			P: "GeometricTranslation", "Vector3D", "Vector", "", 0, 0, 5""" + text[props:]
child = """	Model: 2000001, "Model::Child", "Mesh" {
		Version: 232
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A", 0, 3, 0
		}
		Shading: T
		Culling: "CullingOff"
	}
"""
end_of_objects = text.index("\n}\n", model.end())
text = text[:end_of_objects + 1] + child + text[end_of_objects + 1:]
text = text.replace('C: "OO", %s, 0' % grid_id,
                    'C: "OO", %s, 0\n\tC: "OO", 2000001, %s\n\tC: "OO", %s, 2000001' % (grid_id, grid_id, geometry_id))
open(sys.argv[2], "w").write(text)
