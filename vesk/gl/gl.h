#pragma once

// The OpenGL rendering layer: windows with their GL contexts, the GL settings, extension loading and
// debug output, swap groups.
//
// gl_window_messages   handles, window messages, virtual-key codes, show commands and styles of the window layer
// gl_window            a native window owning one GL context; its window procedure turns input into UI events
// gl_window_manager    the window classes, the registry of windows (its first entry: the shared window), the
//                      class window procedure, the message pump and the input lock
// gl_context           a GL context on a window or a worker's hidden surface; current-context registry,
//                      swapping, vertical sync, swap groups and barriers, frame counter
// gl_debug_output      the GL settings record (version, profile, debug context, debug-message filters): plain
//                      data in vesk/core, so the configuration can keep it; gl_options installs its driver step
// gl_options           the GL start-up switches and the driver debug-message callback
// gl_extensions        extension queries and the one-time loading of GL entry points (GLEW)
// manager              the shader record of the programs (profiles of vertex and fragment programs)
//
// The Linux window layer lives in vesk/gl/linux (GLFW on X11, GLX, the software swap group); the G-Sync and
// genlock controller (no sync board here: "not available") is platform/nvidia's nvapi_gsync.

#include "vesk/core/gl_debug_output.h"
#include "vesk/gl/gl_context.h"
#include "vesk/gl/gl_extensions.h"
#include "vesk/gl/gl_manager.h"
#include "vesk/gl/gl_options.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/gl_window_messages.h"

// Textures, pixel buffers and framebuffers:
// texture, texture_2d, texture_3d, texture_rectangle   texture handles sharing one storage; uploads, draws,
//                      texture matrices, copies (texture_formats, texture_read_back: formats, read-backs)
// shared_texture       one GL texture storage and the release rule of its name
// tex_manager          recycle pool, deletion list (gc_release once per frame on the main thread), pixel-buffer
//                      pool, per-context framebuffer tables, the texture list
// pbo_buffers, texture_pbo, gl_pbo   pixel-buffer sets, the decoders' upload ring, the read-back ring
// framebuffer, framebuffer_record, texture_render_target   render to textures, one record per GL context
#include "vesk/gl/framebuffer.h"
#include "vesk/gl/pixel_buffer_ring.h"
#include "vesk/gl/render_target.h"
#include "vesk/gl/tex_manager.h"
#include "vesk/gl/texture_2d.h"
#include "vesk/gl/texture_3d.h"
#include "vesk/gl/texture_pbo.h"
#include "vesk/gl/texture_read_back.h"
#include "vesk/gl/texture_rectangle.h"

// Splines (vesk/gl/splines, namespace vesk::gl::splines): curves, mask shapes, the warp grid, the curve
// editor's model.
// control_point         a Bezier point of a curve (absolute handles) or shape (offset handles), 2D or 3D
// curve_interface       a curve of control points: ids, picking, drawing, its text form
// spline_functions      vector geometry, next free point id, the bounded Bezier parameter search
// smooth_control_points a smooth curve through sampled points
// shape                 mask shapes: bezier_shape, rectangle_shape, square_shape, create_shape;
//                       shape_drawing_options, shape_drawing, shape_xml (their text form)
// warp                  the Catmull-Rom grid warp with its mesh, keystone homography and editing
// curve_editor_interface, curve_editor_widget, curve_entry: the curve editor's model, .crv files,
//                       hit-testing, editing and drawing
#include "vesk/gl/splines/bezier_shape.h"
#include "vesk/gl/splines/curve_editor_interface.h"
#include "vesk/gl/splines/curve_editor_widget.h"
#include "vesk/gl/splines/curve_interface.h"
#include "vesk/gl/splines/rectangle_shape.h"
#include "vesk/gl/splines/shape_xml.h"
#include "vesk/gl/splines/smooth_control_points.h"
#include "vesk/gl/splines/square_shape.h"
#include "vesk/gl/splines/warp.h"

// Vertex data, the engine's state layer and shader programs:
// gl_vertex_layouts / gl_vertex_array / gl_vbo   interleaved layouts, client or VBO vertex arrays, the shared array buffer
// gfx_draw_vertex_array / quad_drawing          the streamed draw of small batches; draw_quad and draw_segment
// buffer_deletion_list                          buffer names released anywhere, deleted on the GL thread (locked)
// engine / engine_enums                         state setters, translators, shapes, matrix stacks
// draw_sink                                     where a thread's shapes, flat vertex arrays and pictures go while
//                                               a caller collects them into batches (the UI draw pass)
// value_keeper / state_keeper / scissor_state   keeping and restoring GL state; the UI's clipping rectangle
// program / program_types / program_pipeline    two-stage programs (GLSL, or separable "Cg" stages), the default language
// shaders/cg_fragment_program, cg_vertex_program  per-stage programs with parameters by id
#include "vesk/gl/buffer_deletion_list.h"
#include "vesk/gl/draw_sink.h"
#include "vesk/gl/engine.h"
#include "vesk/gl/gl_vertex_array.h"
#include "vesk/gl/program.h"
#include "vesk/gl/quad_drawing.h"
#include "vesk/gl/scissor_state.h"
#include "vesk/gl/shaders/cg_fragment_program.h"
#include "vesk/gl/shaders/cg_vertex_program.h"
#include "vesk/gl/state_keeper.h"

// Text, diagnostics, voxels and the clipboard:
// font                 GL bitmap fonts: display lists over a glyph atlas (gl_font.h; glyphs from bitmap_font_source)
// dump_state           the report of texture units, client arrays and buffer bindings (gl_state_dump.h)
// voxel_box            a voxel grid in one tiled texture: splatting, erosion, feedback, blur, ray marching
// draw_label           the UI label's drawing over the toolkit's label_painter (label_drawing.h)
// clipboard            the engine clipboard, plain text mirrored to the window system's (clipboard.h)
#include "vesk/gl/clipboard.h"
#include "vesk/gl/gl_font.h"
#include "vesk/gl/gl_state_dump.h"
#include "vesk/gl/label_drawing.h"
#include "vesk/gl/voxel_box.h"

// Libraries of their own in sub-folders, above vesk_gl:
//   ui/vglui ............ vesk_vglui: the engine's UI toolkit (its table of contents is ui/vglui/vglui.h)
//   splines/panel ....... vesk_curve_editor_panel: the curve editor's panel in the UI toolkit
