# Run inside Blender: blender -b --factory-startup --python model_primitives_scene.py -- <folder>
# Writes <folder>/stage.blend: a mesh "Body" holding the empty "Lamp" (both also linked into the collection
# "Props", whose child collection "Cams" holds the camera "Cam", turned by 60, 10 and 30 degrees with a
# lens shift), and a hidden empty "Hidden". Prints what Blender reports for the camera as one JSON line
# starting with "REPORT ": its world rotation rows, vertical field of view and shift.
import bpy, json, math, sys

folder = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene

mesh = bpy.data.meshes.new("BodyMesh")
mesh.from_pydata([(0, 0, 0), (1, 0, 0), (0, 1, 0)], [], [(0, 1, 2)])
body = bpy.data.objects.new("Body", mesh)
body.location = (1.0, 2.0, 3.0)
lamp = bpy.data.objects.new("Lamp", None)
lamp.parent = body
cam_data = bpy.data.cameras.new("CamData")
cam_data.lens = 35.0
cam_data.sensor_fit = "VERTICAL"
cam_data.shift_x = 0.1
cam_data.shift_y = -0.2
cam = bpy.data.objects.new("Cam", cam_data)
cam.rotation_euler = (math.radians(60.0), math.radians(10.0), math.radians(30.0))
hidden = bpy.data.objects.new("Hidden", None)
hidden.hide_viewport = True

props = bpy.data.collections.new("Props")
cams = bpy.data.collections.new("Cams")
scene.collection.children.link(props)
props.children.link(cams)
props.objects.link(body)
props.objects.link(lamp)
cams.objects.link(cam)
scene.collection.objects.link(hidden)
bpy.context.view_layer.update()
bpy.ops.wm.save_as_mainfile(filepath=folder + "/stage.blend", compress=False)

m = cam.matrix_world
report = {"version": bpy.app.version_string,
          "rotation": [[m[r][c] for c in range(3)] for r in range(3)],
          "fov_y": math.degrees(cam_data.angle_y), "shift": [cam_data.shift_x, cam_data.shift_y]}
print("REPORT " + json.dumps(report), flush=True)
