#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vesk::gl {

// The OpenGL context and debug-output settings: which context version and profile to ask for, and which
// debug messages the driver reports. The configuration holds one (config_singleton::get_gl_options); the
// command line and the Advanced Options panel change it, the GL layer reads it when it creates contexts.
// The record is plain data, below the GL layer, so that the configuration can keep it; programming the
// driver's filter is the GL layer's, which installs that step with its first context (before any context
// exists, apply has nothing to program).
//
// Mask bits: sources API 1, window system 2, shader compiler 4, third party 8, application 16, other 32;
// types error 1, deprecated behaviour 2, undefined behaviour 4, portability 8, performance 16, marker 32,
// push group 64, pop group 128, other 256; severities high 1, medium 2, low 4, notification 8.
//
// Threads: a plain value; the copy inside the configuration belongs to the main thread.
struct gl_debug_output {
    bool debug_context = false;
    bool debug_output_enabled = false;
    int32_t source_mask = 63;  // all six sources
    int32_t type_mask = 319;   // everything but push and pop group
    int32_t severity_mask = 3; // high and medium
    // OpenGL 4.5 is the most Mesa offers; "-gl_version" asks for another.
    int32_t context_version_major = 4;
    int32_t context_version_minor = 5;
    bool use_core_paths = false;
    bool verbose = false;
    bool use_debug_groups = false;

    // Programs the debug-message filter of the calling thread's current context through the step the GL
    // layer installed (vesk/gl/gl_options.h): nothing without a debug context or before the GL entry points
    // are loaded; with debug output off every message is switched off; otherwise a message passes when its
    // source, type and severity bits are all set.
    void apply() const
    {
        if (const filter_step step = driver_filter().load())
            step(*this);
    }
    // Each setter changes the record, then calls apply(). The bit setters set (on) or clear (off) the given
    // bits of their mask.
    void set_enabled(bool on)
    {
        debug_output_enabled = on;
        apply();
    }
    void set_source(int32_t bits, bool on)
    {
        source_mask = changed(source_mask, bits, on);
        apply();
    }
    void set_type(int32_t bits, bool on)
    {
        type_mask = changed(type_mask, bits, on);
        apply();
    }
    void set_severity(int32_t bits, bool on)
    {
        severity_mask = changed(severity_mask, bits, on);
        apply();
    }

    // "OpenGL (4.5)", or "OpenGL (4.5 debug)" with a debug context.
    std::string title() const
    {
        return "OpenGL (" + std::to_string(context_version_major) + "." + std::to_string(context_version_minor) +
               (debug_context ? " debug" : "") + ")";
    }

    // The GL layer's step that programs the driver; stored once by it, read by apply on any thread.
    using filter_step = void (*)(const gl_debug_output&);
    static std::atomic<filter_step>& driver_filter()
    {
        static std::atomic<filter_step> step{nullptr};
        return step;
    }
    static int32_t changed(int32_t mask, int32_t bits, bool on) { return on ? (mask | bits) : (mask & ~bits); }
};

} // namespace vesk::gl
