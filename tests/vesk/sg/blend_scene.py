# Run inside Blender: blender -b --factory-startup --python blend_scene.py -- <folder>
# Writes <folder>/scene.blend (a UV-mapped cube, a triangle mesh parented to an empty, a camera with lens
# shift, a hidden empty, a nested collection) and <folder>/nested.fbx, <folder>/zup.fbx (three nested
# empties above a cube; the second with Z up) and <folder>/empty.fbx (one empty only), then prints what
# Blender reports for them as one JSON line starting with "REPORT ".
import bpy, json, math, sys

folder = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene

bpy.ops.mesh.primitive_cube_add(size=2.0, location=(1.0, 2.0, 3.0))
cube = bpy.context.object
cube.name = "Cube"
cube.data.name = "CubeMesh"
cube.rotation_euler = (math.pi / 2, 0.0, 0.0)

empty = bpy.data.objects.new("Holder", None)
scene.collection.objects.link(empty)
empty.location = (0.0, 0.0, 5.0)
tri_mesh = bpy.data.meshes.new("TriMesh")
tri_mesh.from_pydata([(0, 0, 0), (1, 0, 0), (0, 1, 0)], [], [(0, 1, 2)])
tri = bpy.data.objects.new("Tri", tri_mesh)
scene.collection.objects.link(tri)
tri.parent = empty

cam_data = bpy.data.cameras.new("CamData")
cam_data.lens = 50.0
cam_data.sensor_width = 36.0
cam_data.sensor_height = 24.0
cam_data.shift_x = 0.1
cam_data.shift_y = -0.2
cam = bpy.data.objects.new("Cam", cam_data)
scene.collection.objects.link(cam)

hidden = bpy.data.objects.new("Hidden", None)
scene.collection.objects.link(hidden)
hidden.hide_viewport = True

outer = bpy.data.collections.new("Outer")
inner = bpy.data.collections.new("Inner")
scene.collection.children.link(outer)
outer.children.link(inner)
outer.objects.link(tri)
inner.objects.link(cam)

bpy.ops.wm.save_as_mainfile(filepath=folder + "/scene.blend", compress=False)

report = {"version": bpy.app.version_string, "objects": {}, "collections": {}}
for ob in bpy.data.objects:
    entry = {"type": ob.type, "parent": ob.parent.name if ob.parent else "",
             "loc": list(ob.location), "rot": [math.degrees(a) for a in ob.rotation_euler],
             "visible": not ob.hide_viewport}
    if ob.type == "MESH":
        me = ob.data
        entry["mesh"] = me.name
        entry["vertices"] = [list(v.co) for v in me.vertices]
        entry["loops"] = [l.vertex_index for l in me.loops]
        entry["polygons"] = [[p.loop_start, p.loop_total] for p in me.polygons]
        entry["uvs"] = [list(d.uv) for d in me.uv_layers[0].data] if me.uv_layers else []
    if ob.type == "CAMERA":
        entry["fov_x"] = math.degrees(ob.data.angle_x)
        entry["fov_y"] = math.degrees(ob.data.angle_y)
        entry["shift"] = [ob.data.shift_x, ob.data.shift_y]
    report["objects"][ob.name] = entry
for c in bpy.data.collections:
    report["collections"][c.name] = {"objects": [o.name for o in c.objects], "children": [k.name for k in c.children]}

# FBX: a cube under three nested empties, A > B > C, each moved.
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene
parent = None
for name, offset in (("A", (1.0, 0.0, 0.0)), ("B", (0.0, 2.0, 0.0)), ("C", (0.0, 0.0, 3.0))):
    node = bpy.data.objects.new(name, None)
    scene.collection.objects.link(node)
    node.location = offset
    node.parent = parent
    parent = node
bpy.ops.mesh.primitive_cube_add(size=1.0)
box = bpy.context.object
box.name = "Box"
box.parent = parent
bpy.context.view_layer.update()
report["box_world"] = [list(box.matrix_world @ v.co) for v in box.data.vertices]
bpy.ops.export_scene.fbx(filepath=folder + "/nested.fbx", object_types={"EMPTY", "MESH"}, bake_space_transform=False)
bpy.ops.export_scene.fbx(filepath=folder + "/zup.fbx", object_types={"EMPTY", "MESH"}, axis_up="Z", axis_forward="Y")
# FBX: one empty and nothing else.
bpy.ops.wm.read_factory_settings(use_empty=True)
lone = bpy.data.objects.new("Lone", None)
bpy.context.scene.collection.objects.link(lone)
bpy.ops.export_scene.fbx(filepath=folder + "/empty.fbx", object_types={"EMPTY"})
print("REPORT " + json.dumps(report))
