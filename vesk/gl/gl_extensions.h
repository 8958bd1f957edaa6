#pragma once

// Extension queries and the one-time loading of the GL entry points.
//
// Threads: any thread with a current context (init_glew: the first context's thread).

#include <string>

namespace vesk::gl {

// True when the window-system extension string (names beginning "WGL_" are looked up under the window
// system's own prefix, "GLX_") holds the name; otherwise, when there is no window-system string, when the
// GL extension list of the current context holds it.
bool gl_extension_supported(const std::string& name);

// True when the window system's extension string holds the name ("WGL_" read as "GLX_"); false without a
// window system.
bool has_wgl_extension(const std::string& name);

// Loads the GL entry points once per process with the calling thread's context current: true when this
// call initialised GLEW ("GLEW initialized successfully"); false on failure ("GLEW initialization failed",
// never retried) and on every later call.
bool init_glew();
// True once init_glew succeeded.
bool is_glew_initialized();

} // namespace vesk::gl
