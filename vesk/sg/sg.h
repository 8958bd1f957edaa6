#pragma once

// The scene component: the scene graph and its primitives, animation keys and view controls, the model
// library with its meshes and importers.
//
// One vocabulary (binding for every file of the scene and for the scene renderer)
// - Names stored in files win: an animation key list has `current_id` and `auto_save_locked` (not
//   "current_key_id", not "locked"); a projector key `cur_vc`, `cur_fd`, `fix_id`; the scene graph's counter
//   is `next_primitive_id`.
// - Otherwise the names of the primitive and renderer side: `preset_transition` (a running key transition),
//   `sg_renderer::shadow_mode` (the renderer's update-all flag), `scene_graph::per_projector_content_ids`
//   (the ids of the displays this server's outputs show), `scene_graph::mask_blending_pending` (the coverage
//   step must run again).
// - Type numbers and the is-of test: 0 object, 1 virtual camera, 2 volumetric model, 3 Corvax, 4 projector,
//   5 camera, 6 LED processor, 7 null, 8 particle system, 9 automation, 10 moving light, 11 measurement,
//   12 curve, 13 depth sensor, 14 depth-sensor mesher; 4, 5, 10 and 13 are also of 1; 8 and 14 also of 0.
//   "Plan 3D" reads as "Plane".
// - View matrices are computed in double by the view control and loaded with glLoadMatrixd; the captured
//   copies are those doubles. Frames are row-major 3x4 [R | t]; matrices handed to GL are column-major.
// - XML: every reader takes tags in any order, skips unknown tokens and reports a wrong closing tag with
//   VESK_ASSERT (real file and line) and goes on; the writer's order is the contract; texts are escaped on
//   writing and unescaped on reading; a non-finite number is written as 0; stream failures reach the caller.
// - Locks: the model library's mutex before the loading mutex; nothing else in the scene locks except the
//   stage automation's own mutex.
//
// Index (one header per class)
//   scene_graph.h ................ scene_graph: the tree under the root, ids, queries, post_update, render;
//                                  project_to_screen, unproject_from_screen
//   primitive_tree.h ............. composite<T>: children, parent, the pre-order and id caches
//   primitive.h .................. primitive: the base of every node (type, is-of, id, parent, children),
//                                  transformation chain, opacity, automation entries, tracker points
//   primitive_data.h ............. the primitive's data records (tracking hub, automation, projector array)
//   primitive_xml.h .............. read_primitive / write_primitive: the base element and its children
//   primitive_factory.h .......... primitives by kind code, display name or copy; the registration hook
//   null_primitive.h ............. null_primitive (type 7): the root and group nodes
//   volumetric_model.h ........... volumetric_model (type 2)
//   object.h ..................... object (type 0): a model with its textures, picking and quick render
//   virtual_camera.h ............. virtual_camera (type 1): a view of its own
//   projector.h .................. projector (types 4, 5, 10): device model, lens, fixture pan and tilt,
//                                  tracking fades
//   led_processor.h .............. led_processor (type 6) and its quads, <lpq>, <lpak>
//   corvax_primitive.h, automation_primitive.h, measurement_primitive.h, curve_primitive.h,
//   particle_system_primitive.h, depth_sensor_primitive.h, depth_sensor_mesher.h: the kinds whose behaviour
//                                  comes later, with their fields and elements
//   value_ramp.h ................. value_ramp: a value moving to a target over a time, after a delay
//   display_frustum.h ............ a display's frame matrix, frustum points and mesh
//   primitive_render_parameters.h  render_parameters: what a pass asks of a primitive's render
//   object_render.h .............. object drawing, the box overlay, the vertex tracking program
//   projector_render.h ........... camera and projector volumes, beams, logo stamps
//   primitive_render.h ........... the other kinds' drawing and the Corvax coverage grid's cells
//   point_overlay.h .............. rigid point and vertex overlays with their labels
//   mesher_render.h, model_drawing.h  the depth-sensor mesher's buffer; a model's triangles and points
//   deformation.h ................ tracked deformation, vertex drag, rigid point operations
//   corvax_grid.h ................ the coverage grid's worker and the tracking automation data sizes
//   primitive_properties.h, transform_ops.h, mesh_ops.h: screens, render sizes, scale, surface points
//   animation_key.h .............. primitive/projector/LED-processor keys, animation_key_list, vertex_info
//   view_control.h ............... view_control: pose, lens, projection, navigation, <view_control>
//   fixture_preset.h ............. fixture_preset, visibility_item: <fix_data>
//   sg_animation_key_interface.h . scene presets manager: the list, recall, store, <spi>, blending lookup
//   scene_preset.h ............... scene_preset, sg_animation_key_data: <ssk>, <sakd>
//   preset_transition.h .......... preset_transition_list: display fades, key switches, eased transforms
//   scene_graph_edit.h ........... duplicate, move, group, delete; display keys forget deleted ids
//   model_primitives.h ........... models to primitives: sub-model trees, .blend scenes, output displays
//   calibration_clipboard.h ...... a display's calibration copied and pasted as a "calibration preset"
//   scene_graph_xml.h ............ the scene's text form <sg>
//   scene_graph_update.h ......... update_scene: the per-frame step; automation mapping
//   tracking_hub.h ............... varnix_interface, varnix_corvax_device: the tracking hub as the scene reads it
//   camera_interop_utils.h ....... camera data records, latency, equivalent angles, quaternions
//   sg_ui.h, sg_renderer.h, object_manipulator.h, automation.h: the scene graph's by-value members
//   sg_renderer_programs.h ....... the renderer's programs (one set per drawing thread), parameter ids, uniform
//                                  bounds fitted to the driver
//   depth_map.h .................. projector depth maps, depth records and the study's projector pictures
//   projection_study.h ........... what the projection study takes (sg_renderer::render_projection)
//   calibration_patterns.h ....... test_pattern_generator: calibration test patterns, one per resolution
//   streamed_vertex_array.h ...... per-frame vertex arrays, one mapping flag per drawing thread
//   gl_support.h ................. a 3x4 frame multiplied onto the GL matrix; a rectangle texture's size
//   mask_blending.h .............. the real-time blending cache and dynamic blending
//   coverage.h ................... the mask-blending and coverage step after a change (update_mask_blending)
//   model_library.h .............. model_library: loads, names, replaces, finds and reloads models
//   mesh.h, mesh_connectivity.h .. model_3d: the halfedge mesh and its walks
//   bounding_box.h ............... boxes and the vertex hierarchy; bounding_box_queries.h: extents, nearest
//   builtin_models.h ............. the built-in shapes
//   display_device_models.h ...... the display device model database (.bmi files)
//   model_import.h, obj_reader.h . the import dispatch by file kind and the OBJ reader
//   fbx_loader.h, xsi_text.h ..... FBX and 3DS through Assimp; XSI text read and written
//   blend_file.h, blend_models.h . the .blend reader and its meshes as models; obj_export.h: the OBJ writer
//
// The blending data (blending_parameters_data, blending_options, blending_interface) is vesk/blending. The
// preset panels (scene_preset_panel) are the library vesk/sg/ui above this one, seen here only through
// sg_animation_key_interface's preset_panel_view.

#include "vesk/sg/animation_key.h"
#include "vesk/sg/automation.h"
#include "vesk/sg/camera_interop_utils.h"
#include "vesk/sg/display_frustum.h"
#include "vesk/sg/fixture_preset.h"
#include "vesk/sg/model_library.h"
#include "vesk/sg/null_primitive.h"
#include "vesk/sg/object.h"
#include "vesk/sg/object_manipulator.h"
#include "vesk/sg/preset_transition.h"
#include "vesk/sg/primitive.h"
#include "vesk/sg/primitive_factory.h"
#include "vesk/sg/projector.h"
#include "vesk/sg/scene_graph.h"
#include "vesk/sg/scene_graph_edit.h"
#include "vesk/sg/scene_graph_update.h"
#include "vesk/sg/scene_graph_xml.h"
#include "vesk/sg/scene_preset.h"
#include "vesk/sg/sg_animation_key_interface.h"
#include "vesk/sg/sg_renderer.h"
#include "vesk/sg/sg_ui.h"
#include "vesk/sg/tracking_hub.h"
#include "vesk/sg/value_ramp.h"
#include "vesk/sg/view_control.h"
#include "vesk/sg/virtual_camera.h"
