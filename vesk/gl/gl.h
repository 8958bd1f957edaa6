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
// gl_debug_output      the GL settings record (version, profile, debug context, debug-message filters)
// gl_options           the GL start-up switches and the driver debug-message callback
// gl_extensions        extension queries and the one-time loading of GL entry points (GLEW)
// manager              the shader record of the programs (profiles of vertex and fragment programs)
//
// The Linux window layer lives in vesk/gl/linux (GLFW on X11, GLX, the software swap group); the G-Sync and
// genlock controller (no sync board here: "not available") is platform/nvidia's nvapi_gsync.

#include "vesk/gl/gl_context.h"
#include "vesk/gl/gl_debug_output.h"
#include "vesk/gl/gl_extensions.h"
#include "vesk/gl/gl_manager.h"
#include "vesk/gl/gl_options.h"
#include "vesk/gl/gl_window.h"
#include "vesk/gl/gl_window_manager.h"
#include "vesk/gl/gl_window_messages.h"
